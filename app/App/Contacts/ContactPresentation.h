#pragma once

#include "Contacts/ContactDetails.h"

#include <QString>

#include <optional>

// How the contact header names a correspondent.
namespace corvane::ContactPresentation {

// The stored name when the details have a non-empty one, else the address.
QString displayName(const QString& email, const std::optional<ContactDetails>& details);

// The badge letters: the first character of each of the first two pieces of the name split at
// space, full stop, "@", "_" and "-", upper-cased in full ("ß" gives "SS"); empty when the name is
// only separators.
QString initials(const QString& name);

}  // namespace corvane::ContactPresentation
