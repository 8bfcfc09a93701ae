#pragma once

#include <QString>
#include <QVariant>

#include <span>

namespace corvane {

// A user default that holds one of a few strings, as a settings picker offers it: the key, the
// picker's title, and each value with its option's title (localisation keys). Readers compare the
// stored strings themselves. Any thread.
struct ChoicePreference {
    struct Option {
        const char* value;
        const char* title;
    };

    const char* key;
    const char* title;
    // The first option is the value while the key is absent.
    std::span<const Option> options;

    // The option the picker shows: the stored value when it is one of the options (exactly), else
    // the first. Nothing is written back: a value the picker does not know stays stored.
    int shownIndex(const QVariant& stored) const;
    QString value(int index) const { return QString::fromLatin1(options[static_cast<std::size_t>(index)].value); }
};

// The mail pane's pickers: how rows show their account, when the reader marks a message read,
// what is selected after a message leaves the list, and where a search looks.
namespace MailPreferences {

const ChoicePreference& accountOnRows();
const ChoicePreference& markRead();
const ChoicePreference& afterMove();
const ChoicePreference& searchScope();

// Whether deleting an empty folder asks first; false while absent.
inline constexpr const char* confirmEmptyDeleteKey = "confirmEmptyFolderDelete";
// A stored Boolean, or its text "true"/"false"; false for anything else.
bool flag(const QVariant& stored);

}  // namespace MailPreferences

// The shortcut style: the default one with modifier keys, or the single-key one.
const ChoicePreference& shortcutStylePreference();

}  // namespace corvane
