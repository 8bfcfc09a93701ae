/*
 * Checks, converts, case-maps, normalizes and trims UTF-8 text, with ICU supplying the character
 * data. Upper-casing, caseFolded and the normalization forms go to UTF-16, through an ICU call
 * made once to measure and once to fill, and back; lower-casing stays in UTF-8. Functions that
 * return an optional give nothing for invalid UTF-8, while searchFolded, lowercasedRepairing and
 * the trimming functions rely on scalars, which puts U+FFFD in place of bad sequences. The only
 * state kept between calls is one case map for each thread, so no order of calls is needed.
 */
#include "Platform/Unicode.h"

#include "Platform/Ascii.h"
#include "Platform/TextSegments.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace corvane::Unicode {

namespace {

constexpr UChar32 replacementCharacter = 0xFFFD;

// Validity is settled before ICU is called, because the status of the measuring call is thrown
// away. Lengths differ between the forms: é is two bytes but one code unit.
std::optional<std::u16string> toUtf16(std::string_view utf8)
{
    if (!isValidUtf8(utf8)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16Length = 0;
    u_strFromUTF8(nullptr, 0, &utf16Length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    std::u16string utf16(static_cast<size_t>(utf16Length), u'\0');
    // Measuring with no room leaves U_BUFFER_OVERFLOW_ERROR behind, and ICU functions return at
    // once when entered with a failure, so the status must be cleared before the filling call.
    status = U_ZERO_ERROR;
    // The string's own terminator gives ICU room for its NUL.
    u_strFromUTF8(utf16.data(), utf16Length + 1, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return utf16;
}

// Gives nothing when the text holds an unpaired surrogate, which has no UTF-8 form and which ICU
// reports as an error.
std::optional<std::string> toUtf8(const std::u16string& utf16)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t resultLength = 0;
    u_strToUTF8(nullptr, 0, &resultLength, utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    std::string result(static_cast<size_t>(resultLength), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), resultLength + 1, nullptr, utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return result;
}

// Runs one of ICU's measure-then-fill UTF-16 transformations; case mapping can grow the text
// (İ becomes two code units), so the first call only measures.
template <class Transform>
std::optional<std::string> transformed(std::string_view utf8, Transform&& transform)
{
    const auto utf16 = toUtf16(utf8);
    if (!utf16) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = transform(nullptr, 0, *utf16, status);
    // Overflow is the expected answer to a call without a buffer and still comes with the needed
    // length; only other failures end here.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::u16string result(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    transform(result.data(), length + 1, *utf16, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return toUtf8(result);
}

// Takes ICU's getter as a parameter so that nfc and nfd share one path. The normalizer is a
// singleton that belongs to ICU and must not be closed here.
std::optional<std::string> normalized(std::string_view utf8, const UNormalizer2* (*instance)(UErrorCode*))
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = instance(&status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return transformed(utf8, [normalizer](UChar* dest, int32_t capacity, const std::u16string& src, UErrorCode& st) {
        return unorm2_normalize(normalizer, src.data(), static_cast<int32_t>(src.size()), dest, capacity, &st);
    });
}

}  // namespace

// Empty text is valid. U8_NEXT moves the offset forward even over a bad sequence and then yields a
// negative value, which also covers overlong forms, encoded surrogates and a sequence cut off at
// the end.
bool isValidUtf8(std::string_view bytes)
{
    const auto* text = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t offset = 0;
    while (offset < length) {
        // Runs of ASCII, most of most text, are passed eight bytes at a time.
        if (length - offset >= 8) {
            // Copied with memcpy because the offset need not be aligned for a 64-bit read. The
            // mask tests the top bit of each byte, so byte order does not matter: "abcdefgh"
            // passes in one step, while a word holding the 0xC3 of é goes on to U8_NEXT, which
            // moves by one character before the next word is tried.
            std::uint64_t word = 0;
            std::memcpy(&word, text + offset, sizeof word);
            if ((word & 0x8080'8080'8080'8080ULL) == 0) {
                offset += 8;
                continue;
            }
        }
        UChar32 c;
        U8_NEXT(text, offset, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::u32string scalars(std::string_view utf8)
{
    const auto* text = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    std::u32string result;
    // A scalar takes at least one byte, so the byte count is always enough room.
    result.reserve(utf8.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        U8_NEXT(text, offset, length, c);
        result.push_back(static_cast<char32_t>(c < 0 ? replacementCharacter : c));
    }
    return result;
}

std::string utf8(std::u32string_view scalars)
{
    std::string result;
    result.reserve(scalars.size());
    for (char32_t scalar : scalars) {
        UChar32 c = static_cast<UChar32>(scalar);
        // U8_APPEND_UNSAFE checks nothing, so values without a UTF-8 form are replaced first. The
        // range is tested on the unsigned scalar, since the signed c could be negative for a huge
        // value.
        if (scalar > 0x10FFFF || U_IS_SURROGATE(c)) {
            c = replacementCharacter;
        }
        uint8_t bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        result.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    return result;
}

namespace {

// Full lower case through a case map of the root locale kept for each thread, in UTF-8.
std::optional<std::string> lowercasedByICU(std::string_view utf8)
{
    // lowercased hands over at the first character that needs ICU, so the bytes after it have not
    // been checked yet.
    if (!isValidUtf8(utf8)) {
        return std::nullopt;
    }
    // Opened on a thread's first call and closed when the thread ends. The initializer runs once,
    // so if opening gives null, later calls on that thread return nothing too.
    thread_local const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> caseMap = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>(ucasemap_open("", 0, &status), &ucasemap_close);
    }();
    if (!caseMap) {
        return std::nullopt;
    }
    // Uses the current size of the string as capacity and returns the full length needed, even
    // when the text did not fit.
    const auto lower = [&](std::string& result) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucasemap_utf8ToLower(caseMap.get(), result.data(), static_cast<int32_t>(result.size()),
            utf8.data(), static_cast<int32_t>(utf8.size()), &status);
        return std::pair{length, status};
    };
    // Lowering can lengthen the text (İ becomes i̇), so the first try leaves room and a second
    // one is sized exactly.
    std::string result(utf8.size() + utf8.size() / 2 + 8, '\0');
    auto [length, status] = lower(result);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // The extra byte is for ICU's NUL; the resize below cuts it off again.
        result.assign(static_cast<size_t>(length) + 1, '\0');
        std::tie(length, status) = lower(result);
    }
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    result.resize(static_cast<size_t>(length));
    return result;
}

}  // namespace

// Searches lower every row they read, so most text takes a shortcut: when lowering changes no
// character beyond the ASCII letters, the characters map one by one. Any other that changes
// (Ä, Σ, İ) sends the whole text to ICU, which also knows the rules that look at neighbours.
std::optional<std::string> lowercased(std::string_view utf8)
{
    const auto* text = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    std::string result;
    result.reserve(utf8.size());
    int32_t offset = 0;
    while (offset < length) {
        const int32_t start = offset;
        UChar32 c;
        U8_NEXT(text, offset, length, c);
        if (c < 0) {
            return std::nullopt;
        }
        if (c < 0x80) {
            result += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED)) {
            // What was built so far is dropped and ICU starts from the beginning, because Σ
            // becomes σ or ς depending on the letters around it.
            return lowercasedByICU(utf8);
        } else {
            result.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
        }
    }
    return result;
}

// The empty locale name selects ICU's root locale, where i becomes I; a null pointer would select
// the default locale and could give the Turkish İ.
std::optional<std::string> uppercased(std::string_view utf8)
{
    return transformed(utf8, [](UChar* dest, int32_t capacity, const std::u16string& src, UErrorCode& status) {
        return u_strToUpper(dest, capacity, src.data(), static_cast<int32_t>(src.size()), "", &status);
    });
}

std::string lowercasedOrAscii(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return Ascii::lowercased(text);
    }
    if (auto lower = lowercased(text)) {
        return std::move(*lower);
    }
    // Reached only when lowercased gave nothing, as it does for invalid UTF-8.
    return Ascii::lowercased(text);
}

std::string lowercasedRepairing(std::string_view text)
{
    if (auto lower = lowercased(text)) {
        return std::move(*lower);
    }
    // Decoding and encoding again replaces the bad sequences, so this second try gets valid UTF-8.
    // Only a failure inside ICU still leads to the empty string.
    return lowercased(utf8(scalars(text))).value_or(std::string());
}

std::optional<std::string> caseFolded(std::string_view utf8)
{
    return transformed(utf8, [](UChar* dest, int32_t capacity, const std::u16string& src, UErrorCode& status) {
        return u_strFoldCase(
            dest, capacity, src.data(), static_cast<int32_t>(src.size()), U_FOLD_CASE_DEFAULT, &status);
    });
}

// Folds width, then case, then decomposes, drops the marks and recomposes. É folds to é, splits
// into e and U+0301 and ends as e; half-width ｶﾞ and ordinary ガ both end as カ.
std::string searchFolded(std::string_view text)
{
    // ASCII has no marks and no width variants, and its case folding is plain lower-casing, so the
    // long path would give the same text.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return Ascii::lowercased(text);
    }
    // One status serves all three getters: after a failure the later ones do nothing, and a single
    // check is enough. The NFKC instance is only asked for single mappings, since NFC data lack
    // the wide and narrow ones.
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* compatibility = unorm2_getNFKCInstance(&status);
    const UNormalizer2* decomposing = unorm2_getNFDInstance(&status);
    const UNormalizer2* composing = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) {
        return lowercasedRepairing(text);
    }
    // Width first: only the wide and narrow compatibility forms, so that ligatures, superscripts
    // and circled digits keep their own identity.
    std::u16string widthFolded;
    widthFolded.reserve(text.size());
    for (const char32_t scalar : scalars(text)) {
        const auto c = static_cast<UChar32>(scalar);
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        UChar decomposition[8];
        // The -1 sends every other character to the branch that copies it: Ａ is of the wide type
        // and becomes A, while ² is a superscript and stays.
        const int32_t length = type == U_DT_WIDE || type == U_DT_NARROW
            ? unorm2_getRawDecomposition(compatibility, c, decomposition, 8, &status)
            : -1;
        if (length > 0 && U_SUCCESS(status)) {
            widthFolded.append(decomposition, static_cast<std::size_t>(length));
        } else {
            // A failure left in the status would make the next lookup return at once, and the
            // remaining wide forms would go unfolded.
            status = U_ZERO_ERROR;
            UChar units[U16_MAX_LENGTH];
            int32_t count = 0;
            // Needs no check, because scalars yields neither surrogates nor values above U+10FFFF.
            // A character beyond U+FFFF takes two units.
            U16_APPEND_UNSAFE(units, count, c);
            widthFolded.append(units, static_cast<std::size_t>(count));
        }
    }
    // Each step runs once into room for the usual growth, and again only when that was short.
    const auto apply = [](const std::u16string& source, auto&& transform) {
        std::u16string result(source.size() * 2 + 8, u'\0');
        UErrorCode st = U_ZERO_ERROR;
        int32_t length = transform(source, result.data(), static_cast<int32_t>(result.size()), st);
        if (st == U_BUFFER_OVERFLOW_ERROR) {
            // Sized without room for a NUL: ICU then only sets a warning, which U_FAILURE does not
            // count as a failure.
            result.assign(static_cast<std::size_t>(length), u'\0');
            st = U_ZERO_ERROR;
            length = transform(source, result.data(), length, st);
        }
        if (U_FAILURE(st)) {
            // A step that fails passes its input on unchanged, so the later steps still run.
            return source;
        }
        result.resize(static_cast<std::size_t>(length));
        return result;
    };
    const std::u16string folded
        = apply(widthFolded, [](const std::u16string& source, UChar* dest, int32_t capacity, UErrorCode& st) {
              return u_strFoldCase(
                  dest, capacity, source.data(), static_cast<int32_t>(source.size()), U_FOLD_CASE_DEFAULT, &st);
          });
    const auto normalizeBy = [&apply](const UNormalizer2* normalizer, const std::u16string& source) {
        return apply(source, [normalizer](const std::u16string& src, UChar* dest, int32_t capacity, UErrorCode& st) {
            return unorm2_normalize(normalizer, src.data(), static_cast<int32_t>(src.size()), dest, capacity, &st);
        });
    };
    // Decomposition follows folding because folding can itself produce marks: İ becomes i and
    // U+0307, and the mark is then dropped below.
    const std::u16string decomposed = normalizeBy(decomposing, folded);
    std::u16string bare;
    bare.reserve(decomposed.size());
    for (std::size_t offset = 0; offset < decomposed.size();) {
        const std::size_t start = offset;
        UChar32 c;
        // Reads a surrogate pair as one character, so the category is that of the whole character
        // and both units are kept or dropped together.
        U16_NEXT(decomposed.data(), offset, decomposed.size(), c);
        // Only nonspacing marks go; spacing and enclosing marks stay.
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(decomposed, start, offset - start);
        }
    }
    // Recomposing also joins what decomposition split but the loop kept, such as Hangul syllables.
    return toUtf8(normalizeBy(composing, bare)).value_or(std::string());
}

// Both spellings of é, U+00E9 alone and e followed by U+0301, give the same bytes.
std::optional<std::string> nfc(std::string_view utf8)
{
    return normalized(utf8, unorm2_getNFCInstance);
}

// The text can grow: é as U+00E9 takes two bytes, its decomposed form three.
std::optional<std::string> nfd(std::string_view utf8)
{
    return normalized(utf8, unorm2_getNFDInstance);
}

std::optional<std::size_t> graphemeCount(std::string_view utf8)
{
    if (!isValidUtf8(utf8)) {
        return std::nullopt;
    }
    return TextSegments::graphemes(utf8).size();
}

bool isWhitespaceOrNewline(char32_t scalar)
{
    // These are control characters by category, so the category test below would miss them. The
    // no-break space U+00A0 is a space separator and does count; the zero-width space U+200B is a
    // format character and does not.
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85) {
        return true;
    }
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

namespace {

// Works on scalars rather than bytes, so that a space of several bytes is judged and removed
// whole.
template <class Trimmed>
std::string trimmedBy(std::string_view utf8, Trimmed isTrimmed)
{
    const std::u32string text = scalars(utf8);
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin])) {
        ++begin;
    }
    // Comparing with begin stops this loop on text that is all trimmed characters, where both ends
    // have met and the result is empty.
    while (end > begin && isTrimmed(text[end - 1])) {
        --end;
    }
    // The namespace is spelled out because the parameter utf8 hides the function of that name.
    return Unicode::utf8(std::u32string_view(text).substr(begin, end - begin));
}

}  // namespace

std::string trimmed(std::string_view utf8)
{
    return trimmedBy(utf8, isWhitespaceOrNewline);
}

// A line break stops the trimming even with spaces behind it: a space, a line feed, a space, "a"
// and a space lose only the first and the last character.
std::string trimmedSpacesAndTabs(std::string_view utf8)
{
    return trimmedBy(utf8, [](char32_t scalar) {
        return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
    });
}

// Tab and the line ends are control characters, so they count here as well as in
// isWhitespaceOrNewline.
bool isControlOrFormat(char32_t scalar)
{
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

bool isLetter(char32_t scalar)
{
    // U_GET_GC_MASK turns the category into a single bit, so one AND tests all letter categories
    // together.
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_L_MASK) != 0;
}

// Marks count so that a word in decomposed form stays whole, as with e followed by U+0301. The
// number categories include ² and ½ besides the decimal digits.
bool isAlphanumeric(char32_t scalar)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace corvane::Unicode
