#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// What a server may send before the connection is dropped as misbehaving.
struct IMAPResponseLimits {
    std::uint64_t maximumLiteral = 128ull << 20;
    // Bytes of one response line outside its literals.
    std::uint64_t maximumLine = 16ull << 20;
    // Bytes the server sends in answer to one command, literals included: the largest literal
    // and room for the rest of its response, not twenty literals at once.
    std::uint64_t maximumResponse = 160ull << 20;
    // Parenthesised lists open at once in one response. The library's parser recurses once per
    // level; real body structures stay far below this.
    std::uint32_t maximumNesting = 100;
};

// Reads the bytes a server sends, beside the library's parser, to keep a misbehaving server from
// costing unbounded memory or stack (a literal that claims gigabytes, a line that never ends, a
// response of many large literals, lists nested thousands deep) and to note the facts that
// classify a failed command: the tagged status and its response code, and BYE. The library
// allocates a literal's announced size up front and parses a response only once its line is
// read, so what is refused here never reaches its parser.
class IMAPResponseWatch {
public:
    using Limits = IMAPResponseLimits;

    enum class Status { none, ok, no, bad };

    explicit IMAPResponseWatch(Limits limits = {})
        : limits_(limits)
    {
    }

    // False once the server broke a limit; everything after that is refused too.
    bool accept(std::string_view bytes);

    // Forgets the last tagged status and starts counting the response anew, before a command is sent.
    void beginCommand();
    Status lastTaggedStatus() const noexcept { return status_; }
    // Without brackets, upper case ("AUTHENTICATIONFAILED"); absent when the tagged line had none.
    const std::optional<std::string>& lastResponseCode() const noexcept { return responseCode_; }
    bool sawBye() const noexcept { return sawBye_; }
    std::uint64_t bytesSinceCommand() const noexcept { return bytesSinceCommand_; }

private:
    enum class State { line, quoted, quotedEscape, literalCount, literalCR, literalLF, literal };

    void endLine();

    Limits limits_;
    State state_ = State::line;
    std::uint64_t literalCount_ = 0;
    std::uint64_t literalRemaining_ = 0;
    std::uint64_t lineBytes_ = 0;
    // Lists open on the current response line; literals inside them do not close it.
    std::uint32_t nesting_ = 0;
    // The start of the current line outside literals, enough to read its status and code.
    std::string lineStart_;
    bool broken_ = false;
    Status status_ = Status::none;
    std::optional<std::string> responseCode_;
    bool sawBye_ = false;
    std::uint64_t bytesSinceCommand_ = 0;
};

}  // namespace corvane
