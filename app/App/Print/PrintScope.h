#pragma once

namespace corvane {

// What a print or PDF export covers: the message alone, or every message of its conversation by
// date.
enum class PrintScope { message, thread };

}  // namespace corvane
