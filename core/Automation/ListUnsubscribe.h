#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The ways a mailing list offers to be left, read from a message's List-Unsubscribe header
// (RFC 2369) and its List-Unsubscribe-Post companion (RFC 8058). URLs are kept as the header wrote
// them, with folding white space taken out.
struct ListUnsubscribe {
    // The raw values are also the log's "method" column.
    enum class Method { post, mailto, url };

    // The mail to send. Decoded from an untrusted header, so the address is one plain local@domain address,
    // and neither it nor the subject holds a control character (no header can be smuggled in).
    struct Mailto {
        std::string address;
        std::optional<std::string> subject;
        std::optional<std::string> body;

        friend bool operator==(const Mailto&, const Mailto&) = default;
    };

    // Longer candidates, addresses, subjects and bodies are refused, not cut.
    static constexpr std::size_t maximumURLLength = 2048;
    static constexpr std::size_t maximumAddressLength = 254;
    static constexpr std::size_t maximumSubjectLength = 255;
    static constexpr std::size_t maximumBodyLength = 1024;

    // An https URL that may be posted to: set only when the Post value allows one-click.
    std::optional<std::string> oneClick;
    std::optional<Mailto> mailto;
    // An http or https page to open in the browser.
    std::optional<std::string> web;

    // Never fails: anything unusable is skipped, and no header gives an empty value.
    static ListUnsubscribe parse(const std::optional<std::string>& header, const std::optional<std::string>& post);
    // One cleaned candidate whose scheme is mailto, in any case; nothing when it is unusable.
    static std::optional<Mailto> parseMailto(std::string_view candidate);

    // post before mailto before url; nothing when no method is available.
    std::optional<Method> preferred() const;
    bool isAvailable() const { return oneClick || mailto || web; }

    friend bool operator==(const ListUnsubscribe&, const ListUnsubscribe&) = default;
};

std::string_view toString(ListUnsubscribe::Method method);

}  // namespace corvane
