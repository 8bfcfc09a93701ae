/*
 * Holds the option tables of the settings pickers and matches stored values against them. Each
 * accessor builds its preference on the first call and returns the same object from then on. A
 * preference only refers to its table, so the tables must live as long as the program. The order
 * of a table matters: its first entry is what the picker shows for an absent or unknown value.
 */
#include "App/Settings/ChoicePreference.h"

#include "App/ShortcutInfo.h"

#include <QtGlobal>

#include <array>

namespace corvane {

int ChoicePreference::shownIndex(const QVariant& stored) const
{
    // An absent key gives an invalid variant, which is no string, so it skips the search and ends
    // at index 0. A stored number does the same, even if its digits would match.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        for (std::size_t index = 0; index < options.size(); ++index) {
            // With the markRead() options, "delay" gives 1, while "Delay" matches nothing and
            // gives 0.
            if (text == QLatin1String(options[index].value)) {
                return static_cast<int>(index);
            }
        }
    }
    return 0;
}

namespace MailPreferences {

namespace {

// QT_TRID_NOOP only marks an id for translation and leaves the id itself in the table. Since no
// text is looked up here, the tables can be constants.
constexpr std::array<ChoicePreference::Option, 2> accountOnRowsOptions{{
    {"always", QT_TRID_NOOP("settings.mail.accountOnRows.always")},
    {"combined", QT_TRID_NOOP("settings.mail.accountOnRows.combined")},
}};
constexpr std::array<ChoicePreference::Option, 3> markReadOptions{{
    {"open", QT_TRID_NOOP("settings.mail.markRead.open")},
    {"delay", QT_TRID_NOOP("settings.mail.markRead.delay")},
    {"manual", QT_TRID_NOOP("settings.mail.markRead.manual")},
}};
constexpr std::array<ChoicePreference::Option, 3> afterMoveOptions{{
    {"next", QT_TRID_NOOP("settings.mail.afterMove.next")},
    {"previous", QT_TRID_NOOP("settings.mail.afterMove.previous")},
    {"none", QT_TRID_NOOP("settings.mail.afterMove.none")},
}};
constexpr std::array<ChoicePreference::Option, 2> searchScopeOptions{{
    {"all", QT_TRID_NOOP("settings.mail.searchScope.all")},
    {"mailbox", QT_TRID_NOOP("settings.mail.searchScope.mailbox")},
}};

}  // namespace

const ChoicePreference& accountOnRows()
{
    static const ChoicePreference preference{"accountOnRows", QT_TRID_NOOP("settings.mail.accountOnRows"),
        accountOnRowsOptions};
    return preference;
}

const ChoicePreference& markRead()
{
    // The key differs from the function's name. Values already stored are found only under this
    // exact key, so changing it would put users back on the first option.
    static const ChoicePreference preference{"markReadMode", QT_TRID_NOOP("settings.mail.markRead"), markReadOptions};
    return preference;
}

const ChoicePreference& afterMove()
{
    static const ChoicePreference preference{"afterMoveSelection", QT_TRID_NOOP("settings.mail.afterMove"),
        afterMoveOptions};
    return preference;
}

const ChoicePreference& searchScope()
{
    static const ChoicePreference preference{"searchScope", QT_TRID_NOOP("settings.mail.searchScope"),
        searchScopeOptions};
    return preference;
}

bool flag(const QVariant& stored)
{
    // The type is tested first because QVariant::toBool() accepts far more: it turns the number 1
    // and the text "yes" into true, and both must give false here.
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    return stored.typeId() == QMetaType::QString && stored.toString() == QLatin1String("true");
}

}  // namespace MailPreferences

const ChoicePreference& shortcutStylePreference()
{
    // Static because the preference keeps a span of this array after the function has returned; an
    // ordinary local would leave the span dangling.
    static constexpr std::array<ChoicePreference::Option, 2> options{{
        {"corvane", QT_TRID_NOOP("shortcuts.style.corvane")},
        {"gmail", QT_TRID_NOOP("shortcuts.style.gmail")},
    }};
    static const ChoicePreference preference{ShortcutInfo::styleKey, QT_TRID_NOOP("shortcuts.style"), options};
    return preference;
}

}  // namespace corvane
