#include "Views/SelfTest/SnapshotSelfTest.h"

#include "App/AppModel.h"
#include "App/SelfTest/DiagnosticOutput.h"
#include "App/SelfTest/DiagnosticSwitches.h"
#include "App/Translations.h"
#include "Views/Accounts/AccountSetupView.h"
#include "Views/Accounts/FormField.h"
#include "Views/Accounts/PasswordGuide.h"
#include "Views/SelfTest/SnapshotImage.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace corvane::SnapshotSelfTest {

namespace {

using Guide = AccountSetupTarget::Guide;

// The width of the guides and of the form sample; the setup window has its own.
constexpr int frameWidth = 520;
const QString sampleHost = QStringLiteral("imap.example.com");
constexpr int samplePort = 993;

// The three kinds of row the setup forms use, filled as a person would find them.
std::unique_ptr<QWidget> formFieldSample()
{
    auto sample = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(sample.get());
    auto* group = new QGroupBox(sample.get());
    auto* form = FormField::form();
    group->setLayout(form);

    auto* password = new QLineEdit(group);
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(qtTrId("account.setup.password"));
    password->setPlaceholderText(qtTrId("account.setup.password.prompt"));
    auto* host = new QLineEdit(sampleHost, group);
    host->setAccessibleName(qtTrId("account.setup.server"));
    QSpinBox* port = FormField::port(group, "port");
    port->setAccessibleName(qtTrId("account.setup.port"));
    port->setValue(samplePort);

    form->addRow(FormField::label(qtTrId("account.setup.password"), group), password);
    form->addRow(FormField::label(qtTrId("account.setup.server"), group), host);
    form->addRow(FormField::label(qtTrId("account.setup.port"), group), port);
    column->addWidget(group);
    return sample;
}

// A guide inside the style's standard margins.
std::unique_ptr<QWidget> insetGuide(Guide guide)
{
    auto frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    const QStyle* style = frame->style();
    layout->setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin),
        style->pixelMetric(QStyle::PM_LayoutTopMargin), style->pixelMetric(QStyle::PM_LayoutRightMargin),
        style->pixelMetric(QStyle::PM_LayoutBottomMargin));
    layout->addWidget(new PasswordGuide(
        guide, [](const QUrl&) {}, frame.get()));
    return frame;
}

struct Snapshot {
    const char* stem;
    // Builds the view with the model it may use; the model outlives it.
    std::function<std::unique_ptr<QWidget>(AppModel& model)> view;
    // Nothing: the width the view's own layout asks for.
    std::optional<int> width;
};

std::unique_ptr<QWidget> setupView(AppModel& model, std::optional<Guide> guide)
{
    return std::make_unique<AccountSetupView>(AccountSetupTarget{.guide = guide, .accountId = std::nullopt},
        model.accountSetup().services(), PasswordGuide::OpenURL(), &model.context());
}

const std::vector<Snapshot>& snapshots()
{
    static const std::vector<Snapshot> table{
        {"address-icloud", [](AppModel& model) { return setupView(model, Guide::icloud); }, std::nullopt},
        {"address-other", [](AppModel& model) { return setupView(model, std::nullopt); }, std::nullopt},
        {"guide-icloud", [](AppModel&) { return insetGuide(Guide::icloud); }, frameWidth},
        {"guide-gmail", [](AppModel&) { return insetGuide(Guide::gmail); }, frameWidth},
        {"form-fields", [](AppModel&) { return formFieldSample(); }, frameWidth},
    };
    return table;
}

// The texts and number formats of one language for as long as it lives.
class LanguageScope {
public:
    explicit LanguageScope(const QString& language)
        : texts_(language)
        , previousLocale_(QLocale())
    {
        QLocale::setDefault(QLocale(language));
    }
    ~LanguageScope() { QLocale::setDefault(previousLocale_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    Translations::LanguageOverride texts_;
    QLocale previousLocale_;
};

// FOLDER/STEM-LANGUAGE.png, the folder as given (a trailing "/" doubles the separator, which the
// file system takes).
QString fileName(const QString& folder, const Snapshot& snapshot, const QString& language)
{
    return folder + QLatin1Char('/') + QLatin1String(snapshot.stem) + QLatin1Char('-') + language
        + QStringLiteral(".png");
}

// Draws one view with a model of its own into `path`; nothing when it was written.
std::optional<DiagnosticOutput::Unwritten> render(
    const Snapshot& snapshot, const ModelFactory& freshModel, const QString& path)
{
    const std::unique_ptr<AppModel> model = freshModel();
    const std::unique_ptr<QWidget> view = snapshot.view(*model);
    const int width = snapshot.width.value_or(std::max(view->minimumWidth(), view->sizeHint().width()));
    return SnapshotImage::savePNG(SnapshotImage::draw(*view, width), path);
}

}  // namespace

bool requested(const QStringList& arguments)
{
    return DiagnosticSwitches::value(arguments, QLatin1String(DiagnosticSwitches::accountSetupSnapshots)).has_value();
}

std::optional<int> runIfRequested(const QStringList& arguments, const ModelFactory& freshModel)
{
    const std::optional<QString> folder
        = DiagnosticSwitches::value(arguments, QLatin1String(DiagnosticSwitches::accountSetupSnapshots));
    if (!folder) {
        return std::nullopt;
    }
    // A folder that does not exist yet is made, as the reader self-test makes its own; one that
    // cannot be made fails with the first file's path.
    if (!folder->isEmpty()) {
        QDir().mkpath(*folder);
    }
    const SnapshotImage::LightPalette light;
    for (const QString& language : Translations::languages()) {
        const LanguageScope scope(language);
        for (const Snapshot& snapshot : snapshots()) {
            const QString path = fileName(*folder, snapshot, language);
            // Without a folder the files would land in the file system's root.
            const auto unwritten = folder->isEmpty() ? std::optional(DiagnosticOutput::Unwritten{
                                       .path = path, .reason = QStringLiteral("ingen mapp angiven")})
                                                     : render(snapshot, freshModel, path);
            if (unwritten) {
                DiagnosticOutput::report(*unwritten);
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace corvane::SnapshotSelfTest
