#pragma once

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <string_view>
#include <vector>

struct GumboInternalOutput;

namespace corvane {

// The memory of one gumbo parse, with a budget. Gumbo's own teardown recurses on the depth of
// the tree, so every block comes from here and is freed with the arena; gumbo_destroy_output is
// never called. The budget stops a parse that would build far more tree than its input
// warrants, for instance by copying dozens of open formatting elements into every paragraph.
class GumboArena {
public:
    explicit GumboArena(std::size_t budget);
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena();

    // Parses a whole document (NUL-free, valid UTF-8). The output lives as long as the arena.
    // Null when the parse needed more than the budget (overran() then says so), was stopped or
    // gave nothing.
    const GumboInternalOutput* parse(std::string_view html);
    bool overran() const noexcept { return overran_; }
    // From any thread: a parse under way ends at its next allocation, a later one at its first.
    void stop() noexcept { stopped_.store(true, std::memory_order_relaxed); }

private:
    static void* allocate(void* userdata, std::size_t size);
    // Blocks are released with the arena; gumbo's many small frees during the parse cost nothing.
    static void deallocate(void*, void*) { }
    void* take(std::size_t size);
    void* newBlock(std::size_t size);

    std::size_t budget_;
    std::size_t used_ = 0;
    bool overran_ = false;
    std::atomic<bool> stopped_ = false;
    // Gumbo cannot take a failed allocation and an exception cannot cross its C frames, so an
    // overrun or a stop jumps back to parse(); no frame in between has anything to destroy.
    std::jmp_buf overrun_;
    std::vector<void*> blocks_;
    char* next_ = nullptr;
    std::size_t remaining_ = 0;
};

}  // namespace corvane
