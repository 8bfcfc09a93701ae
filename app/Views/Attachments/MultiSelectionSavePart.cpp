/*
 * Shows what can be saved from a selection of messages and starts the job on a click.
 * setMessageIds() stores the ids and requests two counts; when both have arrived for the current
 * selection, show() turns them into the button text and notes. The button then works from the
 * stored ids, not from the counted attachments. Its enabled state follows the shared saving
 * object, so a job started elsewhere through that object disables it too.
 */
#include "Views/Attachments/MultiSelectionSavePart.h"

#include "App/AppModel.h"
#include "App/Attachments/MultiSelectionSave.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/ReaderStyle.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace corvane {

namespace {

constexpr int partWidth = 320;

QLabel* secondaryLabel(QWidget* parent, const char* name)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMaximumWidth(partWidth);
    ReaderStyle::secondaryText(*label);
    return label;
}

}  // namespace

MultiSelectionSavePart::MultiSelectionSavePart(AppModel& model, ChooseSaveFolder chooseFolder, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , chooseFolder_(std::move(chooseFolder))
    , save_(new QPushButton(this))
    , unfetched_(secondaryLabel(this, "multiUnfetched"))
    , nothing_(secondaryLabel(this, "multiNoAttachments"))
{
    setObjectName(QStringLiteral("multiSelectionSave"));
    save_->setObjectName(QStringLiteral("multiSaveAll"));
    save_->setDefault(true);
    unfetched_->setFont(ReaderStyle::caption(unfetched_->font()));
    nothing_->setText(qtTrId("multi.noAttachments"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(16);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setMaximumWidth(partWidth);
    column->addWidget(line, 0, Qt::AlignHCenter);
    column->addWidget(save_, 0, Qt::AlignHCenter);
    column->addWidget(unfetched_, 0, Qt::AlignHCenter);
    column->addWidget(nothing_, 0, Qt::AlignHCenter);
    // Puts the labels and button into the state for zero counts, before any selection has been
    // set.
    show(0, 0);
    connect(save_, &QPushButton::clicked, this, [this] {
        AttachmentSaving& saving = model_.attachmentSaving();
        if (saving.isBusy()) {
            return;
        }
        // No count is handed to the chooser, and an empty result means no folder was chosen, so
        // nothing starts. The ids are passed without a move because the member is needed for a
        // later click.
        if (const std::optional<std::filesystem::path> folder = chooseFolder_(this, std::nullopt)) {
            saving.startSaveAll(messageIds_, *folder);
        }
    });
    connect(&model_.attachmentSaving(), &AttachmentSaving::changed, this, &MultiSelectionSavePart::refreshEnabled);
}

void MultiSelectionSavePart::setMessageIds(std::vector<std::int64_t> messageIds)
{
    messageIds_ = std::move(messageIds);
    // Each callback keeps the number of its own request. If a second selection arrives while the
    // first is being counted, generation_ is 2 and the callbacks holding 1 change nothing on
    // screen.
    const std::uint64_t generation = ++generation_;
    // Both counts arrive on the GUI thread in either order; the part shows them once both are in.
    struct Counts {
        std::optional<std::int64_t> attachments;
        std::optional<std::int64_t> unfetched;
    };
    // Shared ownership keeps the counts alive after this method returns, until the callbacks
    // holding them are gone.
    auto counts = std::make_shared<Counts>();
    const auto arrived = [this, generation, counts] {
        if (generation == generation_ && counts->attachments && counts->unfetched) {
            show(*counts->attachments, *counts->unfetched);
        }
    };
    model_.reader().visibleAttachments(messageIds_, this, [counts, arrived](std::vector<Attachment> attachments) {
        counts->attachments = static_cast<std::int64_t>(attachments.size());
        arrived();
    });
    model_.attachmentLibrary().messagesWithoutBody(messageIds_, this, [counts, arrived](std::int64_t unfetched) {
        counts->unfetched = unfetched;
        arrived();
    });
}

// Hides QWidget::show() for calls made through this class. The button and the "nothing" line
// exclude each other, while the unfetched note is decided separately.
void MultiSelectionSavePart::show(std::int64_t attachments, std::int64_t unfetched)
{
    const MultiSelectionSave save = MultiSelectionSave::of(attachments, unfetched);
    save_->setVisible(save.button.has_value());
    save_->setText(save.button.value_or(QString()));
    unfetched_->setVisible(save.unfetchedNote.has_value());
    unfetched_->setText(save.unfetchedNote.value_or(QString()));
    nothing_->setVisible(!save.button);
    refreshEnabled();
}

void MultiSelectionSavePart::refreshEnabled()
{
    save_->setEnabled(!model_.attachmentSaving().isBusy());
}

}  // namespace corvane
