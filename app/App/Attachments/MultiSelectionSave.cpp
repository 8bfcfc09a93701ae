/*
 * Builds the save button's text and a note on unfetched messages from two counts; when neither is
 * positive, both stay at their defaults.
 */
#include "App/Attachments/MultiSelectionSave.h"

#include "App/LocaleNumber.h"

#include <QLocale>

namespace corvane {

MultiSelectionSave MultiSelectionSave::of(std::int64_t attachments, std::int64_t unfetched)
{
    MultiSelectionSave save;
    if (attachments <= 0 && unfetched <= 0) {
        return save;
    }
    const QLocale locale;
    // One attachment with two unfetched messages takes the numbered text, not the singular.
    save.button = attachments == 1 && unfetched == 0
        ? qtTrId("attachments.saveAll.menuOne")
        : qtTrId("attachments.saveAll.known ").arg(locale.toString(static_cast<qlonglong>(attachments)));
    if (unfetched > 0) {
        save.unfetchedNote = qtTrId("multi.unfetched ", pluralCount(unfetched)).arg(locale.toString(static_cast<qlonglong>(unfetched)));
    }
    return save;
}

}  // namespace corvane
