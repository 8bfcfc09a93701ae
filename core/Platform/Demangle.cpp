#include "Platform/Demangle.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace corvane {

std::optional<std::string> demangledName(const std::type_info& type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled) {
        return std::nullopt;
    }
    return std::string(demangled.get());
}

const std::type_info* currentExceptionType() noexcept
{
    return abi::__cxa_current_exception_type();
}

}  // namespace corvane
