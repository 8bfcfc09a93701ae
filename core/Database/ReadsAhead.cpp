#include "Database/ReadsAhead.h"

#include "Database/DatabasePool.h"

#include <sys/resource.h>

#include <system_error>

namespace corvane {

namespace {

// What the calling thread has read from the disk so far, in the kernel's blocks of 512 bytes;
// pages found in the cache count nothing.
std::int64_t blocksReadOnThisThread()
{
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
}

}  // namespace

ReadsAhead::ReadsAhead(DatabasePool* pool)
    : pool_(pool)
    , blocksBefore_(blocksReadOnThisThread())
{
}

ReadsAhead::~ReadsAhead()
{
    // All asked first, so that none waits for the join of another.
    for (std::jthread& read : reads_) {
        read.request_stop();
    }
}

void ReadsAhead::start(Read read)
{
    // With every page in the cache, reading ahead would only cost the caller.
    if (!pool_ || blocksReadOnThisThread() == blocksBefore_) {
        return;
    }
    try {
        reads_.emplace_back([pool = pool_, read = std::move(read)](std::stop_token stop) {
            try {
                pool->readAside([&](Connection& reader) { read(reader, stop); }, stop);
            } catch (...) {
                // The caller's own read meets the same failure, if it is one, and reports it.
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the caller reads the pages itself.
    }
}

}  // namespace corvane
