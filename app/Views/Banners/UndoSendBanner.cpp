/*
 * Builds the banner for one pending send and keeps its headline up to date. The constructor
 * chooses between two forms: a send with a scheduled time gets a fixed headline and a mode line,
 * while any other goes through tick(), which rewrites the headline and re-arms the timer until the
 * deadline has passed. Undo hands the pending send back to the model, and a callback opens the
 * draft if it receives an id.
 */
#include "Views/Banners/UndoSendBanner.h"

#include "App/AppModel.h"
#include "App/Compose/UndoCountdown.h"
#include "Views/Banners/BannerStyle.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

using namespace std::chrono_literals;

UndoSendBanner::UndoSendBanner(AppModel& model, PendingSend pending, QWidget* parent)
    : RoundedPanel(BannerStyle::fill(), CVRadius::md, parent)
    , model_(model)
    , pending_(std::move(pending))
    , headline_(new PlainLabel(this))
    , mode_(new PlainLabel(this))
    , subject_(new PlainLabel(this))
    , undo_(new QPushButton(qtTrId("compose.undo"), this))
    , ticks_(model.context().clock())
{
    setObjectName(QStringLiteral("undoSendBanner"));
    BannerStyle::apply(*this);
    auto* row = new QHBoxLayout(this);
    const int inset = static_cast<int>(CVSpace::s3);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(inset);
    auto* symbol = new PlainLabel(this);
    symbol->setPixmap(Icons::tinted(QStringLiteral("paperplane"), DesignTokens::color(CVColor::textSecondary))
                          .pixmap(16, 16));
    row->addWidget(symbol);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QFont medium = headline_->font();
    medium.setWeight(QFont::Medium);
    headline_->setFont(medium);
    headline_->setObjectName(QStringLiteral("undoHeadline"));
    texts->addWidget(headline_);
    texts->addWidget(mode_);
    BannerStyle::caption(*mode_, pending_.mode == ScheduledSendMode::local ? CVColor::statusWarning
                                                                           : CVColor::textSecondary);
    texts->addWidget(subject_);
    BannerStyle::caption(*subject_, CVColor::textSecondary);
    subject_->setText(pending_.subject);
    // An empty subject hides its label, so the layout gives it no room.
    subject_->setVisible(!pending_.subject.isEmpty());
    subject_->setWordWrap(false);
    row->addLayout(texts, 1);

    undo_->setObjectName(QStringLiteral("undoSend"));
    undo_->setDefault(true);
    row->addWidget(undo_);
    connect(undo_, &QPushButton::clicked, this, &UndoSendBanner::undo);

    // The scheduled branch never calls tick(), so no timer runs for it and its text stays as set
    // here.
    if (pending_.scheduledAt) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(pending_.scheduledAt->time_since_epoch()).count());
        headline_->setText(qtTrId("scheduled.banner ").arg(QLocale().toString(at, QLocale::ShortFormat)));
        mode_->setText(pending_.mode == ScheduledSendMode::local ? qtTrId("scheduled.mode.local")
                                                                 : qtTrId("scheduled.mode.provider"));
        mode_->show();
    } else {
        mode_->hide();
        tick();
    }
}

void UndoSendBanner::setUndoKey(bool carries)
{
    undo_->setShortcut(carries ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) : QKeySequence());
}

// Each call arms at most one further call. The seconds are worked out afresh from the deadline
// rather than counted down, so a late tick does not add up to a wrong figure. With 2.5 s left it
// runs again at about 1.5 s, 0.5 s and then 0.5 s past the deadline, where it stops.
void UndoSendBanner::tick()
{
    const auto now = ticks_.clock().now();
    headline_->setText(qtTrId("compose.undo.sending ").arg(QLocale().toString(undoSecondsLeft(pending_.deadline, now))));
    if (now < pending_.deadline) {
        ticks_.start(now + 1s, [this] { tick(); });
    }
}

// The callback captures the starter and not this banner. Without a draft id it does nothing.
void UndoSendBanner::undo()
{
    DraftStarter* starter = &model_.draftStarter();
    // The banner goes with its entry; the reopening must not depend on it.
    model_.pendingSends().undoSend(pending_, starter, [starter](std::optional<std::int64_t> draftId) {
        if (draftId) {
            starter->openWindow(*draftId);
        }
    });
}

}  // namespace corvane
