#pragma once

namespace corvane {

// The state of a body download of the shown message.
enum class BodyLoad {
    idle,     // none running: at the start, and after a download that succeeded
    loading,  // the body is being fetched
    failed,   // the last fetch failed; the reader offers to retry
};

}  // namespace corvane
