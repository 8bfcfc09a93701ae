/*
 * Builds a fixed page about a failed database open from a DatabaseFailure, all of it in the
 * constructor. The reason picks an optional translated explanation, while the details string is
 * shown as it came. The texts and the button sit in one column of limited width, and outer layouts
 * centre that column in the window. A click on the button only emits quitRequested(); ending the
 * program is left to whoever connects to it.
 */
#include "Views/DatabaseErrorView.h"

#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Gives an empty string for the reasons that have no text of their own, and the constructor then
// leaves the label out. With no default case, a compiler can warn when a new reason is not handled
// here.
QString explanation(DatabaseFailure::Reason reason)
{
    switch (reason) {
    case DatabaseFailure::Reason::newerSchema:
        return qtTrId("error.database.newer");
    case DatabaseFailure::Reason::restoredFromBackup:
        return qtTrId("error.database.restored");
    case DatabaseFailure::Reason::corrupt:
        return qtTrId("error.database.corrupt");
    case DatabaseFailure::Reason::migrationFailed:
    case DatabaseFailure::Reason::other:
        break;
    }
    return {};
}

void setTextColor(QWidget* widget, const ColorToken& token)
{
    QPalette palette = widget->palette();
    // WindowText is the role a label draws its text with; changing a copy of the widget's palette
    // leaves its other roles as they were.
    palette.setColor(QPalette::WindowText, DesignTokens::color(token));
    widget->setPalette(palette);
}

}  // namespace

DatabaseErrorView::DatabaseErrorView(const DatabaseFailure& failure, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("databaseErrorView"));

    auto* column = new QWidget(this);
    column->setMaximumWidth(560);
    auto* stack = new QVBoxLayout(column);
    stack->setSpacing(static_cast<int>(CVSpace::s4));
    stack->setContentsMargins(QMargins() + static_cast<int>(CVSpace::s8));

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(static_cast<int>(CVSpace::s2));
    auto* icon = new PlainLabel(column);
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    auto* title = new PlainLabel(qtTrId("error.database.title"), column);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setWordWrap(true);
    setTextColor(title, CVColor::statusDanger);
    titleRow->addWidget(icon, 0, Qt::AlignTop);
    // The stretch gives the title the rest of the row, so it wraps beside the icon, which stays at
    // the top.
    titleRow->addWidget(title, 1);
    stack->addLayout(titleRow);

    if (const QString text = explanation(failure.reason); !text.isEmpty()) {
        auto* label = new PlainLabel(text, column);
        label->setObjectName(QStringLiteral("explanation"));
        label->setWordWrap(true);
        stack->addWidget(label);
    }

    auto* heading = new PlainLabel(qtTrId("error.database.details"), column);
    heading->setObjectName(QStringLiteral("detailsHeading"));
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    stack->addWidget(heading);

    // The error's own words, for whoever looks into the problem; never interpreted as markup.
    auto* details = new PlainLabel(QString::fromStdString(failure.details), column);
    details->setObjectName(QStringLiteral("details"));
    details->setWordWrap(true);
    // Selectable by mouse and keyboard, so the text can be copied into a report.
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTextColor(details, CVColor::textSecondary);
    stack->addWidget(details);

    auto* quit = new QPushButton(qtTrId("error.database.quit"), column);
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QPushButton::clicked, this, &DatabaseErrorView::quitRequested);
    stack->addWidget(quit, 0, Qt::AlignLeft);

    // Centred, as wide as the window allows up to its maximum; an alignment here would hold the
    // column to its size hint and cut off the wrapped text.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The large stretch gives the column nearly all the width until its maximum stops it: in a row
    // of 1000 the column gets 560 and each side about 220.
    row->addWidget(column, 1000);
    row->addStretch(1);
    auto* centred = new QVBoxLayout(this);
    centred->addStretch();
    centred->addLayout(row);
    centred->addStretch();
}

}  // namespace corvane
