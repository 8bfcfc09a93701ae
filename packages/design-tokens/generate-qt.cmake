# Writes the Qt form of the design tokens from tokens.json.
#   cmake -P generate-qt.cmake                     rewrites generated/qt/CVTokens.h
#   cmake -DCHECK=ON -DSCRATCH=DIR -P generate-qt.cmake
#                                                  fails when the committed file is not what tokens.json gives
cmake_minimum_required(VERSION 3.25)

set(package "${CMAKE_CURRENT_LIST_DIR}")
set(committed "${package}/generated/qt/CVTokens.h")
file(READ "${package}/tokens.json" json)

function(upper_first text result)
  string(SUBSTRING "${text}" 0 1 head)
  string(SUBSTRING "${text}" 1 -1 tail)
  string(TOUPPER "${head}" head)
  set(${result} "${head}${tail}" PARENT_SCOPE)
endfunction()

# "#RRGGBB" or "#RRGGBBAA" as 0xAARRGGBB.
function(argb text result)
  if(NOT text MATCHES "^#([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])([0-9A-Fa-f][0-9A-Fa-f])?$")
    message(FATAL_ERROR "design tokens: \"${text}\" is no #RRGGBB or #RRGGBBAA colour")
  endif()
  set(rgb "${CMAKE_MATCH_1}")
  set(alpha "${CMAKE_MATCH_2}")
  if(alpha STREQUAL "")
    set(alpha "FF")
  endif()
  string(TOUPPER "${alpha}${rgb}" value)
  set(${result} "0x${value}" PARENT_SCOPE)
endfunction()

function(check_name name)
  if(NOT name MATCHES "^[a-z][A-Za-z0-9_]*$")
    message(FATAL_ERROR "design tokens: \"${name}\" is no valid token name")
  endif()
endfunction()

set(out "// Generated from packages/design-tokens/tokens.json by packages/design-tokens/generate-qt.cmake.
// Do not edit: change tokens.json and run `cmake -P packages/design-tokens/generate-qt.cmake`.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

// One colour of the design: its name (\"CV\" and the token name with its first letter upper-cased)
// and its value for each appearance as 0xAARRGGBB.
struct ColorToken {
    std::string_view name;
    std::uint32_t light;
    std::uint32_t dark;
};

namespace CVColor {
")

string(JSON color_count LENGTH "${json}" color)
math(EXPR last "${color_count} - 1")
set(all_colors "")
foreach(index RANGE ${last})
  string(JSON name GET "${json}" color ${index} name)
  string(JSON light GET "${json}" color ${index} light)
  string(JSON dark GET "${json}" color ${index} dark)
  check_name("${name}")
  upper_first("${name}" asset)
  argb("${light}" light)
  argb("${dark}" dark)
  string(APPEND out "inline constexpr ColorToken ${name}{\"CV${asset}\", ${light}, ${dark}};\n")
  list(APPEND all_colors "${name}")
endforeach()
list(JOIN all_colors ",\n    " joined)
string(APPEND out "\n// In declared order.\ninline constexpr std::array<ColorToken, ${color_count}> all{\n    ${joined},\n};\n}  // namespace CVColor\n")

foreach(scale IN ITEMS space radius)
  if(scale STREQUAL "space")
    string(APPEND out "\n// The spacing scale in points: the suffix is the step on a 4-point grid, s0_5 the half step.\nnamespace CVSpace {\n")
  else()
    string(APPEND out "\n// Corner radii in points; `full` is larger than any control, so its corners make a capsule.\nnamespace CVRadius {\n")
  endif()
  string(JSON count LENGTH "${json}" ${scale})
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${json}" ${scale} ${index} name)
    string(JSON value GET "${json}" ${scale} ${index} value)
    check_name("${name}")
    if(NOT value MATCHES "^[0-9]+(\\.[0-9]+)?$")
      message(FATAL_ERROR "design tokens: ${scale} ${name} is no number of points")
    endif()
    if(NOT value MATCHES "\\.")
      set(value "${value}.0")
    endif()
    string(APPEND out "inline constexpr double ${name} = ${value};\n")
  endforeach()
  if(scale STREQUAL "space")
    string(APPEND out "}  // namespace CVSpace\n")
  else()
    string(APPEND out "}  // namespace CVRadius\n")
  endif()
endforeach()

string(JSON account_count LENGTH "${json}" accountColor)
math(EXPR last "${account_count} - 1")
set(cases "")
set(raw_values "")
foreach(index RANGE ${last})
  string(JSON raw GET "${json}" accountColor ${index})
  check_name("${raw}")
  upper_first("${raw}" asset)
  list(FIND all_colors "account${asset}" position)
  if(position EQUAL -1)
    message(FATAL_ERROR "design tokens: the account colour ${raw} has no colour account${asset}")
  endif()
  list(APPEND cases "${raw}")
  list(APPEND raw_values "\"${raw}\"")
endforeach()
list(JOIN cases ", " joined_cases)
list(JOIN raw_values ",\n    " joined_raw)
set(qualified "")
foreach(name IN LISTS cases)
  list(APPEND qualified "CVAccountColor::${name}")
endforeach()
list(JOIN qualified ",\n    " joined_qualified)
string(APPEND out "
// The palette an account's colour is chosen from; the raw value is what the account row stores.
enum class CVAccountColor { ${joined_cases} };

namespace CVAccountColors {
// In palette order: a new account takes the first colour no other account uses.
inline constexpr std::array<CVAccountColor, ${account_count}> allCases{
    ${joined_qualified},
};
// The stored raw value of each case, indexed by the case.
inline constexpr std::array<std::string_view, ${account_count}> rawValues{
    ${joined_raw},
};
}  // namespace CVAccountColors

}  // namespace corvane
")

if(CHECK)
  if(NOT SCRATCH)
    message(FATAL_ERROR "design tokens: CHECK needs SCRATCH, a folder for the fresh output")
  endif()
  file(WRITE "${SCRATCH}/CVTokens.h" "${out}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/CVTokens.h" "${committed}"
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "design tokens: ${committed} is not what tokens.json gives; "
      "run `cmake -P packages/design-tokens/generate-qt.cmake` and commit the result")
  endif()
  message(STATUS "design tokens: generated/qt/CVTokens.h is current")
else()
  file(WRITE "${committed}" "${out}")
endif()
