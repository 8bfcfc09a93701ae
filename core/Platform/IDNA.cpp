#include "Platform/IDNA.h"

#include "Platform/Unicode.h"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

namespace corvane::IDNA {

namespace {

struct IDNACloser {
    void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// Immutable after opening, so one instance serves every thread.
const UIDNA* processor()
{
    static const std::unique_ptr<UIDNA, IDNACloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UIDNA, IDNACloser> idna(
            uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status));
        return U_SUCCESS(status) ? std::move(idna) : nullptr;
    }();
    return instance.get();
}

// Errors that browsers do not hold against a name: they skip the hyphen and DNS length rules.
constexpr std::uint32_t ignoredErrors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN
    | UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

}  // namespace

std::optional<std::string> toASCII(std::string_view domain)
{
    const UIDNA* idna = processor();
    if (idna == nullptr || !Unicode::isValidUtf8(domain) || domain.size() > INT32_MAX / 4) {
        return std::nullopt;
    }
    // Mapping can lengthen a name (a ligature, an expanded compatibility character); one retry
    // with the size ICU asked for covers it.
    std::string result(domain.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
            result.data(), static_cast<int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            result.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~ignoredErrors) != 0) {
            return std::nullopt;
        }
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    return std::nullopt;
}

}  // namespace corvane::IDNA
