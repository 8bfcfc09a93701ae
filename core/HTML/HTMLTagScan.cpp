#include "HTML/HTMLTagScan.h"

#include "Platform/Ascii.h"

#include <algorithm>
#include <array>
#include <bit>

namespace corvane::HTMLTagScan {

namespace {

// The tokenizer's states inside a tag.
enum State : std::size_t {
    tagOpen,
    endTagOpen,
    tagName,
    beforeAttributeName,
    attributeName,
    afterAttributeName,
    beforeAttributeValue,
    doubleQuotedValue,
    singleQuotedValue,
    unquotedValue,
    afterQuotedValue,
    selfClosingStartTag,
    stateCount,
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

struct Step {
    State next = stateCount;  // stateCount: the tag ended or was never one
    bool startsAttribute = false;
};

// One character in one state, as the HTML tokenizer takes it. Character references inside a
// value never end it, so they need no states of their own.
Step step(State state, char c)
{
    constexpr Step ended{};
    constexpr Step newAttribute{attributeName, true};
    switch (state) {
    case tagOpen:
        if (Ascii::isLetter(c)) {
            return {tagName};
        }
        return c == '/' ? Step{endTagOpen} : ended;
    case endTagOpen:
        return Ascii::isLetter(c) ? Step{tagName} : ended;
    case tagName:
        if (isSpace(c)) {
            return {beforeAttributeName};
        }
        if (c == '/') {
            return {selfClosingStartTag};
        }
        return c == '>' ? ended : Step{tagName};
    case beforeAttributeName:
        if (isSpace(c)) {
            return {beforeAttributeName};
        }
        if (c == '/') {
            return {selfClosingStartTag};
        }
        return c == '>' ? ended : newAttribute;
    case attributeName:
    case afterAttributeName:
        if (isSpace(c)) {
            return {afterAttributeName};
        }
        if (c == '/') {
            return {selfClosingStartTag};
        }
        if (c == '=') {
            return {beforeAttributeValue};
        }
        if (c == '>') {
            return ended;
        }
        // Another character goes on with the name, or after a space begins the next attribute.
        return state == attributeName ? Step{attributeName} : newAttribute;
    case beforeAttributeValue:
        if (isSpace(c)) {
            return {beforeAttributeValue};
        }
        if (c == '"') {
            return {doubleQuotedValue};
        }
        if (c == '\'') {
            return {singleQuotedValue};
        }
        return c == '>' ? ended : Step{unquotedValue};
    case doubleQuotedValue:
        return {c == '"' ? afterQuotedValue : doubleQuotedValue};
    case singleQuotedValue:
        return {c == '\'' ? afterQuotedValue : singleQuotedValue};
    case unquotedValue:
        if (isSpace(c)) {
            return {beforeAttributeName};
        }
        return c == '>' ? ended : Step{unquotedValue};
    case afterQuotedValue:
    case selfClosingStartTag:
        // Anything but the end of the tag is read again before an attribute name.
        return c == '>' ? ended : step(beforeAttributeName, c);
    case stateCount:
        break;
    }
    return ended;
}

}  // namespace

std::size_t mostAttributesInOneTag(std::string_view html)
{
    // Every reading of the text as tags at once: for each state, the most attributes of any
    // reading now in it. Readings that reach one state go on alike, so one count per state
    // keeps the maximum, and the pass stays linear. A count is read only while its state is live.
    std::array<std::size_t, stateCount> counts{};
    unsigned live = 0;  // a bit for each state some reading is in
    std::size_t most = 0;
    std::size_t index = 0;
    while (index < html.size()) {
        // Skip what changes nothing: text outside any tag, and the inside of a quoted value.
        if (live == 0) {
            index = html.find('<', index);
        } else if (live == 1U << doubleQuotedValue) {
            index = Ascii::findEither(html, index, '"', '<');
        } else if (live == 1U << singleQuotedValue) {
            index = Ascii::findEither(html, index, '\'', '<');
        }
        if (index == std::string_view::npos) {
            break;
        }
        const char c = html[index];
        // Not std::has_single_bit: without a popcount instruction it is a library call per byte.
        if (live != 0 && (live & (live - 1)) == 0) {
            // One reading, as in most tags: it steps alone, in place.
            const auto state = static_cast<State>(std::countr_zero(live));
            const Step taken = step(state, c);
            live = 0;
            if (taken.next != stateCount) {
                const std::size_t count = counts[state] + (taken.startsAttribute ? 1 : 0);
                counts[taken.next] = count;
                live = 1U << taken.next;
                most = std::max(most, count);
            }
        } else {
            std::array<std::size_t, stateCount> next{};
            unsigned nextLive = 0;
            for (unsigned remaining = live; remaining != 0; remaining &= remaining - 1) {
                const auto state = static_cast<State>(std::countr_zero(remaining));
                const Step taken = step(state, c);
                if (taken.next == stateCount) {
                    continue;
                }
                const std::size_t count = counts[state] + (taken.startsAttribute ? 1 : 0);
                next[taken.next]
                    = (nextLive & (1U << taken.next)) != 0 ? std::max(next[taken.next], count) : count;
                nextLive |= 1U << taken.next;
                most = std::max(most, count);
            }
            counts = next;
            live = nextLive;
        }
        // No step leads to tagOpen: a "<" starts the only reading there.
        if (c == '<') {
            counts[tagOpen] = 0;
            live |= 1U << tagOpen;
        }
        ++index;
    }
    return most;
}

}  // namespace corvane::HTMLTagScan
