/*
 * Turns run-time type information into readable names through the C++ ABI library. The bare name
 * is cut out of the full demangled one, so it is missing in the same cases.
 */
#include "Platform/Demangle.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string_view>

namespace corvane {

std::optional<std::string> demangledName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates the text with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled) {
        return std::nullopt;
    }
    return std::string(demangled.get());
}

std::optional<std::string> bareTypeName(const std::type_info& type)
{
    const std::optional<std::string> demangled = demangledName(type);
    if (!demangled) {
        return std::nullopt;
    }
    const std::string_view name = *demangled;
    // The last "::" outside template arguments ends the enclosing scopes.
    std::size_t start = 0;
    // Counts open brackets: "std::vector<a::B>" gives "vector<a::B>", and "corvane::(anonymous
    // namespace)::Task" gives "Task".
    int depth = 0;
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (name[index] == '<' || name[index] == '(') {
            ++depth;
        } else if (name[index] == '>' || name[index] == ')') {
            --depth;
        } else if (depth == 0 && name.compare(index, 2, "::") == 0) {
            start = index + 2;
            ++index;
        }
    }
    return std::string(name.substr(start));
}

const std::type_info* currentExceptionType() noexcept
{
    return abi::__cxa_current_exception_type();
}

}  // namespace corvane
