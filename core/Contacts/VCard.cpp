/*
 * Picks a card's label by falling through its name fields; a family name alone gets no leading
 * space.
 */
#include "Contacts/VCard.h"

namespace corvane {

std::string VCard::displayName() const
{
    std::string name = givenName;
    if (!familyName.empty()) {
        name += name.empty() ? familyName : " " + familyName;
    }
    if (name.empty()) {
        name = formattedName.empty() ? organization : formattedName;
    }
    return name;
}

}  // namespace corvane
