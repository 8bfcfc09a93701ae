/*
 * Fills a combo box with folders and translates between its current entry and an optional folder
 * id. The first entry carries no data, and that absence is what stands for "no folder".
 */
#include "Views/Automation/ScreenerFolderPicker.h"

#include "App/MailboxName.h"
#include "Views/Icons.h"

#include <QComboBox>

namespace corvane::ScreenerFolderPicker {

QComboBox* make(const std::vector<Mailbox>& folders, QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("screenerFolder"));
    picker->addItem(qtTrId("rules.target.choose"));
    for (const Mailbox& folder : folders) {
        // Each folder must already have an id, since it is dereferenced unchecked. The id is
        // stored as qlonglong, the type select() searches for.
        picker->addItem(Icons::icon(MailboxName::symbol(folder.role)), MailboxName::title(folder),
            QVariant::fromValue<qlonglong>(*folder.id));
    }
    return picker;
}

void select(QComboBox& picker, std::optional<std::int64_t> folderId)
{
    const int index = folderId ? picker.findData(QVariant::fromValue<qlonglong>(*folderId)) : -1;
    // findData gives -1 for an id that is not in the list, which falls back to entry 0.
    picker.setCurrentIndex(index < 0 ? 0 : index);
}

std::optional<std::int64_t> chosen(const QComboBox& picker)
{
    const QVariant data = picker.currentData();
    return data.isValid() ? std::optional(data.toLongLong()) : std::nullopt;
}

}  // namespace corvane::ScreenerFolderPicker
