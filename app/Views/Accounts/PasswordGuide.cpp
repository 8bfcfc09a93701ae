/*
 * Shows how to make an app-specific password, as a titled box of numbered steps with a note and a
 * button. The provider is turned into a set of localised texts and a page address first, and the
 * constructor lays out whatever that set holds, so the layout has no branch for a provider. A
 * click passes the page to the caller's function or to the desktop.
 */
#include "Views/Accounts/PasswordGuide.h"

#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The pages where the providers make app-specific passwords.
constexpr const char* applePasswordPage = "https://account.apple.com/account/manage";
constexpr const char* googlePasswordPage = "https://myaccount.google.com/apppasswords";

// Word-wrapped text in the secondary colour, used for both the note and the step numbers.
QLabel* noteLabel(const QString& text, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    label->setPalette(palette);
    return label;
}

}  // namespace

// Any guide other than Gmail gets the iCloud texts, so a new provider needs its own branch here.
// The number of steps may differ: Gmail has three and iCloud four.
PasswordGuide::Texts PasswordGuide::texts(AccountSetupTarget::Guide guide)
{
    if (guide == AccountSetupTarget::Guide::gmail) {
        return Texts{.intro = qtTrId("account.guide.gmail.intro"),
            .title = qtTrId("account.guide.gmail.title"),
            .steps = {qtTrId("account.guide.gmail.stepA"), qtTrId("account.guide.gmail.stepB"),
                qtTrId("account.guide.gmail.stepC")},
            .note = qtTrId("account.guide.gmail.note"),
            .open = qtTrId("account.guide.gmail.open"),
            .page = QUrl(QString::fromLatin1(googlePasswordPage))};
    }
    return Texts{.intro = qtTrId("account.guide.icloud.intro"),
        .title = qtTrId("account.guide.icloud.title"),
        .steps = {qtTrId("account.guide.icloud.stepA"), qtTrId("account.guide.icloud.stepB"),
            qtTrId("account.guide.icloud.stepC"), qtTrId("account.guide.icloud.stepD")},
        .note = qtTrId("account.guide.icloud.note"),
        .open = qtTrId("account.guide.icloud.open"),
        .page = QUrl(QString::fromLatin1(applePasswordPage))};
}

// `texts.intro` is not drawn in the box; it is available only through texts().
PasswordGuide::PasswordGuide(AccountSetupTarget::Guide guide, OpenURL openURL, QWidget* parent)
    : QGroupBox(parent)
    , guide_(guide)
    , openURL_(std::move(openURL))
{
    const Texts texts = PasswordGuide::texts(guide);
    setObjectName(QStringLiteral("passwordGuide"));
    setTitle(texts.title);
    // The headline is the box's own font, which its children would inherit.
    QFont plain = font();
    // Both fonts are taken before setFont below, since font() would return the semi-bold one
    // afterwards. The children then get `plain`, or a font made from it, explicitly.
    plain.setWeight(QFont::Normal);
    QFont headline = font();
    headline.setWeight(QFont::DemiBold);
    setFont(headline);

    auto* content = new QVBoxLayout(this);
    content->setSpacing(static_cast<int>(CVSpace::s2));
    content->setContentsMargins(QMargins() + static_cast<int>(CVSpace::s1));

    // Numbers in their own column, on the first line of their step however it wraps.
    auto* steps = new QGridLayout();
    steps->setHorizontalSpacing(static_cast<int>(CVSpace::s2));
    steps->setVerticalSpacing(static_cast<int>(CVSpace::s2));
    // Positions count from 0 and also serve as grid rows, so row 0 is labelled "1.".
    for (int position = 0; position < texts.steps.size(); ++position) {
        auto* number = noteLabel(QString::number(position + 1) + u'.', this);
        number->setObjectName(QStringLiteral("stepNumber"));
        // noteLabel turns wrapping on, which could break a number in its narrow column.
        number->setWordWrap(false);
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system's fixed-width font comes with its own size, so it is matched to the step text
        // beside it.
        digits.setPointSizeF(plain.pointSizeF());
        digits.setWeight(QFont::Normal);
        number->setFont(digits);
        auto* step = new PlainLabel(texts.steps[position], this);
        step->setObjectName(QStringLiteral("step"));
        step->setWordWrap(true);
        step->setFont(plain);
        steps->addWidget(number, position, 0, Qt::AlignTop | Qt::AlignRight);
        steps->addWidget(step, position, 1, Qt::AlignTop);
    }
    // All spare width goes to the step text, which keeps the number column as narrow as its
    // content.
    steps->setColumnStretch(1, 1);
    content->addLayout(steps);

    auto* note = noteLabel(texts.note, this);
    note->setObjectName(QStringLiteral("note"));
    QFont caption = plain;
    caption.setPointSizeF(plain.pointSizeF() * 0.85);
    note->setFont(caption);
    content->addWidget(note);

    auto* open = new QPushButton(texts.open, this);
    open->setObjectName(QStringLiteral("openPage"));
    open->setFont(plain);
    // Copied for the click handler, because `texts` is gone once the constructor returns.
    const QUrl page = texts.page;
    connect(open, &QPushButton::clicked, this, [this, page] {
        if (openURL_) {
            openURL_(page);
        } else {
            QDesktopServices::openUrl(page);
        }
    });
    content->addWidget(open, 0, Qt::AlignLeft);
}

}  // namespace corvane
