/*
 * Stacks the undo banners, the notice and the save job in one column and keeps them in step with
 * the model. The notice and save banners live as long as the stack, while the undo banners are
 * matched against the pending sends on every change. The undo banners have a nested layout of
 * their own, so they can be taken out and put back without disturbing the two below.
 */
#include "Views/Banners/BannerStack.h"

#include "App/AppModel.h"
#include "Views/Attachments/SaveJobBanner.h"
#include "Views/Automation/NoticeBanner.h"
#include "Views/Banners/UndoSendBanner.h"

#include <QVBoxLayout>

#include <map>

namespace corvane {

BannerStack::BannerStack(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , column_(new QVBoxLayout(this))
    , undoColumn_(new QVBoxLayout)
    , notice_(new NoticeBanner(model.notices(), this))
    , saveJob_(new SaveJobBanner(model.attachmentSaving(), this))
{
    setObjectName(QStringLiteral("banners"));
    column_->setSpacing(spacing);
    undoColumn_->setSpacing(spacing);
    undoColumn_->setContentsMargins(QMargins());
    column_->addLayout(undoColumn_);
    column_->addWidget(notice_, 0, Qt::AlignHCenter);
    column_->addWidget(saveJob_);
    connect(&model.pendingSends(), &PendingSends::entriesChanged, this, &BannerStack::followPendingSends);
    connect(&model.notices(), &Notices::noticeChanged, this, &BannerStack::updateInset);
    followPendingSends();
}

std::vector<UndoSendBanner*> BannerStack::undoBanners() const
{
    std::vector<UndoSendBanner*> banners;
    for (int index = 0; index < undoColumn_->count(); ++index) {
        // The cast holds because followPendingSends() puts nothing but undo banners into this
        // layout.
        banners.push_back(static_cast<UndoSendBanner*>(undoColumn_->itemAt(index)->widget()));
    }
    return banners;
}

void BannerStack::followPendingSends()
{
    std::map<std::int64_t, UndoSendBanner*> shown;
    // Empties the layout but keeps the widgets, indexed by operation id. What is still in the map
    // after the next loop has no matching entry.
    for (UndoSendBanner* banner : undoBanners()) {
        undoColumn_->removeWidget(banner);
        shown.emplace(banner->pending().opId, banner);
    }
    for (const PendingSend& entry : model_.pendingSends().entries()) {
        UndoSendBanner* banner = nullptr;
        // Reuse needs an equal entry, not just the same id: if the entry's contents changed, a new
        // banner is made and the old one stays in the map to be dropped.
        if (auto found = shown.find(entry.opId); found != shown.end() && found->second->pending() == entry) {
            banner = found->second;
            shown.erase(found);
        } else {
            banner = new UndoSendBanner(model_, entry, this);
        }
        // The oldest send, the first to go out, takes the undo key.
        banner->setUndoKey(undoColumn_->count() == 0);
        undoColumn_->addWidget(banner, 0, Qt::AlignHCenter);
    }
    for (auto& [opId, banner] : shown) {
        // Out of the layout but still a child of the stack, the banner would stay on screen until
        // the deferred deletion runs, so it is hidden first.
        banner->hide();
        banner->deleteLater();
    }
    updateInset();
}

void BannerStack::updateInset()
{
    // Asks the model rather than the widgets, so the result does not depend on which banner has
    // already reacted to the change.
    const bool inset = !model_.pendingSends().entries().empty() || model_.notices().notice().has_value();
    column_->setContentsMargins(0, 0, 0, inset ? bottomInset : 0);
}

}  // namespace corvane
