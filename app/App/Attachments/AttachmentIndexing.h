#pragma once

namespace corvane {

// The attachment indexing run: none under way, running, or the last run failed for at least one
// account.
enum class AttachmentIndexing { idle, running, failed };

}  // namespace corvane
