/*
 * Builds the general pane once, from top to bottom: version, language note and, if the context has
 * a data directory, its path with a button. Apart from that button nothing in it reacts to later
 * changes. The button's handler asks the context for the directory again instead of keeping a
 * copy.
 */
#include "Views/Settings/GeneralSettingsView.h"

#include "App/AppContext.h"
#include "App/Settings/VersionText.h"
#include "Views/Accounts/FormField.h"
#include "Views/FileManager.h"
#include "Views/PlainLabel.h"
#include "Views/Settings/SettingsForm.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

GeneralSettingsView::GeneralSettingsView(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("generalSettings"));
    QVBoxLayout* page = SettingsForm::page(*this);

    QFormLayout* about = SettingsForm::section(*page, QString(), "version");
    auto* version = new PlainLabel(builtVersionText(), this);
    version->setObjectName(QStringLiteral("versionValue"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Equal-width digits.
    QFont digits = version->font();
    // Starting from the label's own font keeps its size and weight; just the family is swapped for
    // the desktop's fixed-width one. The hint guides the choice of a substitute if that family
    // cannot be found.
    digits.setStyleHint(QFont::Monospace);
    digits.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    version->setFont(digits);
    about->addRow(FormField::label(qtTrId("settings.general.versionLabel"), this), version);

    // The language follows the desktop's locale; there is no one settings page to open for it.
    QFormLayout* language = SettingsForm::section(*page, qtTrId("settings.general.language"), "language");
    language->addRow(SettingsForm::note(qtTrId("settings.general.languageInfo"), this));

    const std::optional<std::filesystem::path>& folder = context_.dataDirectory();
    // The directory is optional. Without one the whole section is left out, heading and button
    // included, so there is no empty path to show.
    if (folder) {
        QFormLayout* data = SettingsForm::section(*page, qtTrId("settings.general.dataLocation"), "dataLocation");
        auto* path = new PlainLabel(QString::fromStdString(folder->string()), this);
        path->setObjectName(QStringLiteral("dataPath"));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The order matters. setTextSize() first gives the label the callout size, which is then
        // copied into the fixed-width font, because setFont() replaces the label's font. Setting
        // mono straight away would show the path at the system's fixed-font size.
        SettingsForm::setTextSize(*path, SettingsForm::TextSize::callout);
        mono.setPointSizeF(path->font().pointSizeF());
        path->setFont(mono);
        data->addRow(path);
        auto* show = new QPushButton(qtTrId("settings.general.showInFinder"), this);
        show->setObjectName(QStringLiteral("showInFileManager"));
        connect(show, &QPushButton::clicked, this, &GeneralSettingsView::showDataFolder);
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addWidget(show);
        buttonRow->addStretch(1);
        data->addRow(buttonRow);
    }
    page->addStretch(1);
}

void GeneralSettingsView::showDataFolder()
{
    // A file manager that does not answer is not reported.
    if (const auto& folder = context_.dataDirectory()) {
        // The button exists only if there was a directory when the pane was built, but the value
        // is optional, so it is tested again before use.
        FileManager::showItem(*folder);
    }
}

}  // namespace corvane
