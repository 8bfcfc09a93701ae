/*
 * Runs a gumbo parse with an allocator that hands out slices of large chunks and counts them
 * against a budget. parse sets the jump target before gumbo starts, because any allocation may
 * jump back to it from take.
 */
#include "HTML/GumboArena.h"

#include <gumbo.h>

#include <cstdlib>

namespace corvane {

namespace {

constexpr std::size_t chunkSize = 1 << 20;
constexpr std::size_t alignment = alignof(std::max_align_t);

}  // namespace

GumboArena::GumboArena(std::size_t budget)
    : budget_(budget)
{
}

GumboArena::~GumboArena()
{
    for (void* block : blocks_) {
        std::free(block);
    }
}

const GumboOutput* GumboArena::parse(std::string_view html)
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboArena::allocate;
    options.deallocator = &GumboArena::deallocate;
    options.userdata = this;
    // Errors are never read; recording them only costs memory.
    options.max_errors = 0;
    if (setjmp(overrun_) != 0) {
        return nullptr;
    }
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

void* GumboArena::allocate(void* userdata, std::size_t size)
{
    return static_cast<GumboArena*>(userdata)->take(size);
}

void* GumboArena::take(std::size_t size)
{
    // Tested before the budget, so a stop by itself does not set overran_.
    if (stopped_.load(std::memory_order_relaxed)) {
        std::longjmp(overrun_, 1);
    }
    size = (size + alignment - 1) & ~(alignment - 1);
    // used_ never exceeds budget_, so the subtraction cannot wrap, whereas adding size to used_
    // could.
    if (size > budget_ - used_) {
        overran_ = true;
        std::longjmp(overrun_, 1);
    }
    used_ += size;
    // Requests above 256 KiB get a block of their own, so the current chunk stays in use.
    if (size > chunkSize / 4) {
        return newBlock(size);
    }
    if (size > remaining_) {
        next_ = static_cast<char*>(newBlock(chunkSize));
        remaining_ = chunkSize;
    }
    void* result = next_;
    next_ += size;
    remaining_ -= size;
    return result;
}

void* GumboArena::newBlock(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        // Gumbo cannot take a failed allocation either.
        std::abort();
    }
    blocks_.push_back(block);
    return block;
}

}  // namespace corvane
