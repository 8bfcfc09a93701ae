#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace corvane {

// The raw strings of a model enumeration, one per case in declared order. Each enumeration
// specialises this next to its declaration; the strings are stored identifiers (database
// columns, JSON, CHECK lists) and never change.
template <class Enum>
struct EnumRawValues;

template <class Enum>
concept RawValueEnum = std::is_enum_v<Enum> && requires
{
    {
        EnumRawValues<Enum>::typeName
        } -> std::convertible_to<std::string_view>;
    EnumRawValues<Enum>::cases;
};

// Points into static storage; valid for the life of the program.
template <RawValueEnum Enum>
constexpr std::string_view toString(Enum value)
{
    for (const auto& [candidate, rawValue] : EnumRawValues<Enum>::cases) {
        if (candidate == value) {
            return rawValue;
        }
    }
    return {};
}

// Exact match only: letter case, spaces and case names that differ from their raw string
// ("undoWindow") name no case.
template <RawValueEnum Enum>
constexpr std::optional<Enum> enumFromString(std::string_view text)
{
    for (const auto& [candidate, rawValue] : EnumRawValues<Enum>::cases) {
        if (rawValue == text) {
            return candidate;
        }
    }
    return std::nullopt;
}

template <RawValueEnum Enum>
constexpr std::string_view enumTypeName()
{
    return EnumRawValues<Enum>::typeName;
}

namespace detail {

template <class Enum, std::size_t... Index>
constexpr auto casesOf(std::index_sequence<Index...>)
{
    return std::array<Enum, sizeof...(Index)>{EnumRawValues<Enum>::cases[Index].first...};
}

}  // namespace detail

// Every case in declared order, for the enumerations that offer the list.
template <RawValueEnum Enum>
requires EnumRawValues<Enum>::listsAllCases inline constexpr auto allCases
    = detail::casesOf<Enum>(std::make_index_sequence<EnumRawValues<Enum>::cases.size()>{});

}  // namespace corvane
