#pragma once

#include <optional>
#include <string>
#include <typeinfo>

namespace corvane {

// The type's name as the source spells it ("corvane::DatabaseError"), or nothing when the
// run time cannot demangle it.
std::optional<std::string> demangledName(const std::type_info& type);

// The name without the namespaces and classes that enclose it: "DatabaseError" for
// corvane::DatabaseError, "runtime_error" for std::runtime_error; nothing when the run time cannot
// demangle it.
std::optional<std::string> bareTypeName(const std::type_info& type);

// The type of the exception being handled right now, inside a catch (...); nothing outside one.
const std::type_info* currentExceptionType() noexcept;

}  // namespace corvane
