#pragma once

#include <cstddef>
#include <stop_token>
#include <string_view>

// The shape of a message's MIME tree as the mail library's parser will build it, measured in
// one linear pass before that parser runs. The parser takes time in proportion to the depth of
// the tree times the size of the message, recurses once per level, and cannot be interrupted, so
// a message is refused rather than parsed when its tree is too deep or too wide.
//
// The pass follows the parser's own reading (a boundary line is recognised as the parser does,
// the outer multipart claims a line before an inner one, a close delimiter with parts after it is
// not an end, parts of a digest are messages) and errs on the side of counting more: where the
// two could read a structure differently, the message counts as unclear and is refused too.
// Pure; any thread.
namespace corvane::MIMEStructure {

struct Limits {
    // Multiparts and attached messages open at once, the outermost message not counted.
    std::size_t maximumDepth = 32;
    // Entities of the whole tree, every part and attached message.
    std::size_t maximumParts = 10'000;
};

enum class Verdict { acceptable, tooDeep, tooManyParts, unclear };

// Throws CancellationError when `stop` is requested during the pass.
Verdict check(std::string_view message, const Limits& limits = {}, std::stop_token stop = {});

}  // namespace corvane::MIMEStructure
