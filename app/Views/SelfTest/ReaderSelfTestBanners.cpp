/*
 * Builds the reader's banners from real sanitiser results and draws them as one panel per
 * language. renderBanners() sanitises two fixtures once, then switches the installed language for
 * each round and calls drawBanners(), which creates the widgets anew. The widgets have to be built
 * while the language override is alive, as their texts come from the installed catalogue.
 */
#include "Views/PlainLabel.h"
#include "Views/SelfTest/ReaderSelfTest.h"

#include "App/Reader/ReaderTexts.h"
#include "App/SelfTest/ReaderSelfTestFixtures.h"
#include "App/Translations.h"
#include "Privacy/HTMLSanitizer.h"
#include "Views/Reader/AttachmentStrip.h"
#include "Views/Reader/LinkWarningBanner.h"
#include "Views/Reader/PrivacyBanner.h"
#include "Views/Reader/ReaderStyle.h"
#include "Views/SelfTest/SnapshotImage.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace corvane::ReaderSelfTest {

namespace {

constexpr int width = 640;
constexpr int inset = 20;
constexpr int bannerSpacing = 12;
const QString sampleSender = QStringLiteral("nyheter@butiken.example");

// Sanitises with remote content blocked, the state in which there is blocked content for the
// banners to tell of. A refusal by the sanitiser becomes an empty result, so the caller needs no
// exception handling.
std::optional<SanitizedHTML> sanitizedFixture(const QString& fixtures, const QString& name, const QString& probe)
{
    QString text = ReaderSelfTestFixtures::read(QDir(fixtures).filePath(name));
    // Only "{{PROBE}}": the banners need no host of their own.
    text.replace(QLatin1String("{{PROBE}}"), probe);
    try {
        return HTMLSanitizer::sanitize(text.toStdString(), false);
    } catch (const HTMLSanitizer::Failure&) {
        return std::nullopt;
    }
}

// Made-up entries with no files behind them; the second has a name with two suffixes, ".pdf"
// followed by ".app".
std::vector<Attachment> sampleAttachments()
{
    return {
        Attachment{.id = 1,
            .messageId = 1,
            .partId = "2",
            .filename = "Offert 2027.pdf",
            .mimeType = "application/pdf",
            .size = 182400,
            .quarantined = true},
        Attachment{.id = 2,
            .messageId = 1,
            .partId = "3",
            .filename = "faktura.pdf.app",
            .mimeType = "application/octet-stream",
            .size = 2400000,
            .quarantined = true},
    };
}

// The banners as the reader shows them, in the language whose catalogue is installed.
std::optional<DiagnosticOutput::Unwritten> drawBanners(const SanitizedHTML& tracking, const SanitizedHTML& phishing,
    const std::optional<QString>& caption, const QString& language, const QString& file)
{
    // Handed to the widgets explicitly, because the language override in the caller is a separate
    // thing from this locale. Both must name the same language, or texts and formats would differ.
    const QLocale locale(language);
    // Parent of every widget below, so they are destroyed with it when the function returns, after
    // the image has been taken.
    QWidget panel;
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(bannerSpacing);
    // The drawing clicks nothing, so each action has an empty body.
    const PrivacyBanner::Actions nothing{.showImages = [] {}, .allow = [](RemoteContentScope) {}, .revoke = [] {}};
    // The same counts are shown twice: first with no permission for images, then with one granted
    // to the sender.
    column->addWidget(new PrivacyBanner(tracking, {}, sampleSender, nothing, locale, &panel));
    column->addWidget(new PrivacyBanner(tracking, ImagePermission{.allowed = true, .bySender = true, .domain = {}},
        sampleSender, nothing, locale, &panel));
    column->addWidget(new LinkWarningBanner(phishing.linkWarnings, locale, &panel));
    column->addWidget(new AttachmentStrip(sampleAttachments(),
        {.preview = [](const Attachment&) {}, .save = [](const Attachment&) {}}, std::nullopt, std::nullopt, locale,
        &panel));
    if (caption) {
        auto* line = new PlainLabel(*caption, &panel);
        line->setWordWrap(true);
        line->setFont(ReaderStyle::caption(line->font()));
        column->addWidget(line);
    }
    return SnapshotImage::savePNG(SnapshotImage::draw(panel, width), file);
}

}  // namespace

std::optional<DiagnosticOutput::Unwritten> renderBanners(
    const QString& fixtures, const QString& probe, const QString& output)
{
    const std::optional<SanitizedHTML> tracking
        = sanitizedFixture(fixtures, QStringLiteral("12-tracking-pixels.html"), probe);
    const std::optional<SanitizedHTML> phishing
        = sanitizedFixture(fixtures, QStringLiteral("14-phishing-links.html"), probe);
    if (!tracking || !phishing) {
        return std::nullopt;
    }
    // In the process's language, so both drawings carry the same line.
    std::optional<QString> caption;
    // front() needs at least one warning; without any, the panel is drawn without its last line.
    if (!phishing->linkWarnings.empty()) {
        caption = ReaderTexts::warningMessage(phishing->linkWarnings.front());
    }
    // Lives across all languages, and the earlier palette comes back on every return, including
    // the early one below.
    const SnapshotImage::LightPalette light;
    for (const QString& language : Translations::languages()) {
        // Scoped to one round, so each language is undone before the next is installed.
        const Translations::LanguageOverride override(language);
        if (auto unwritten = drawBanners(*tracking, *phishing, caption, language,
                QDir(output).filePath(QStringLiteral("banners-%1.png").arg(language)))) {
            // The first failure ends the drawing, and the remaining languages are skipped.
            return unwritten;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::ReaderSelfTest
