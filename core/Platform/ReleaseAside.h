#pragma once

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace corvane {

// Destroys `object` on a detached thread of its own, for a structure whose freeing takes long
// enough to matter to a caller that waits; where no thread can be had, here. The destructor must
// use nothing but the object itself.
template <class T>
void releaseAside(std::unique_ptr<T> object)
{
    try {
        std::thread([object = std::move(object)]() mutable { object.reset(); }).detach();
    } catch (const std::system_error&) {
        // The thread's copy of the task, and the object with it, went with the failed start.
    }
}

}  // namespace corvane
