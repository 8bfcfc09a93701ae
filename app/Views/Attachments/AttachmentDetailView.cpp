/*
 * Shows what is selected in the attachment library, as one page out of three forms: nothing, one
 * attachment, or several. A new selection rebuilds the page from scratch, while changes of the
 * library's preview state or of saving only adjust the parts of the current page that depend on
 * them. The preview button asks the library for a copy; when the library announces it, the view
 * opens the preview window, and the end of that window closes the preview in the library. Saving
 * goes through the folder dialog with the chooser given at construction.
 */
#include "Views/Attachments/AttachmentDetailView.h"

#include "App/AppModel.h"
#include "App/Attachments/LibraryFilters.h"
#include "App/LocaleNumber.h"
#include "App/Reader/ReaderTexts.h"
#include "Attachments/AttachmentExport.h"
#include "Attachments/AttachmentQuarantine.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/AttachmentIcon.h"
#include "Views/Reader/AttachmentPreview.h"
#include "Views/Reader/ReaderStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <numeric>

namespace corvane {

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    ReaderStyle::secondaryText(*label);
    return label;
}

// The size is scaled from the label's own font, so it follows the user's setting: 10 points become
// 12.5.
QLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A symbol and a text in one colour, as the notes under the buttons.
QWidget* note(const char* symbol, const QString& text, const QColor& color, const char* name, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(QMargins());
    layout->setSpacing(4);
    auto* icon = new PlainLabel(row);
    icon->setPixmap(Icons::tinted(QString::fromLatin1(symbol), color).pixmap(14, 14));
    auto* label = new PlainLabel(text, row);
    // The row and its text can be found separately: a note named attachmentRisky has a label named
    // attachmentRiskyText.
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    layout->addWidget(icon);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

// Units are in steps of 1024 with the digits of the user's locale: in English, 1536 bytes read
// 1.50 KiB.
QString fileSize(std::int64_t bytes)
{
    return QLocale().formattedDataSize(bytes);
}

// An empty id matches no attachment, so a state that belongs to nothing, or to another attachment,
// leaves the page's progress bar and failure note hidden.
bool matches(const std::optional<std::int64_t>& id, const AttachmentItem& item)
{
    return id && *id == item.id();
}

}  // namespace

AttachmentDetailView::AttachmentDetailView(AppModel& model, ChooseSaveFolder chooseFolder, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , chooseFolder_(std::move(chooseFolder))
    , pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("attachmentDetail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->addWidget(pages_);
    // One signal covers both the progress of a preview and its arrival, so the page's state is
    // refreshed first and then a window is opened if there is a file to show.
    connect(&model_.attachmentLibrary(), &AttachmentLibrary::previewChanged, this, [this] {
        refreshState();
        showPreview();
    });
    connect(&model_.attachmentSaving(), &AttachmentSaving::changed, this, &AttachmentDetailView::refreshState);
    // Builds the placeholder page at once, so there is a current page from here on.
    rebuild();
}

void AttachmentDetailView::setSelected(std::vector<AttachmentItem> selected)
{
    // An unchanged selection keeps its page. Rebuilding it would throw away what the user has in
    // hand there, such as the keyboard focus on a button or text marked for copying.
    if (selected == selected_ && current_) {
        return;
    }
    selected_ = std::move(selected);
    rebuild();
}

void AttachmentDetailView::rebuild()
{
    QWidget* page = nullptr;
    if (selected_.empty()) {
        page = new QWidget(pages_);
        page->setObjectName(QStringLiteral("attachmentNoSelection"));
        auto* column = new QVBoxLayout(page);
        column->addStretch(1);
        auto* icon = new PlainLabel(page);
        icon->setPixmap(Icons::icon(QStringLiteral("paperclip")).pixmap(48, 48));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(titleLabel(qtTrId("attachments.noSelection"), page), 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else if (selected_.size() == 1) {
        page = singleView(selected_.front());
    } else {
        page = severalView();
    }
    if (current_) {
        // Out of the tree at once; deleted later, since one of its buttons may be what led here.
        pages_->removeWidget(current_);
        current_->hide();
        current_->setParent(nullptr);
        current_->deleteLater();
    }
    // The pointers to the changing parts already name the widgets of the new page, because its
    // builder set them. The old page may still exist until the event loop deletes it.
    current_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    // The page is built with its progress bar and failure note not yet hidden, so their state has
    // to be applied before the page is first painted.
    refreshState();
}

QWidget* AttachmentDetailView::singleView(const AttachmentItem& item)
{
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("attachmentSingle"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    const QString name = QString::fromStdString(AttachmentExport::filename(item.attachment));
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new AttachmentIcon(name, 64, page));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel* title = titleLabel(name, page);
    title->setObjectName(QStringLiteral("attachmentName"));
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(title);
    QString facts = LibraryTexts::kindLabel(item.kind);
    // A size of zero or less is left out, and the line then holds the kind alone, without the dot.
    if (item.attachment.size >= 1) {
        facts += QStringLiteral(" \u00B7 ") + fileSize(item.attachment.size);
    }
    QLabel* kind = secondaryLabel(facts, page);
    kind->setObjectName(QStringLiteral("attachmentKind"));
    titles->addWidget(kind);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // The stored name decides, as received: the display name may have gained another extension.
    if (AttachmentQuarantine::isRisky(item.attachment.filename)) {
        column->addWidget(note("exclamationmark.shield", qtTrId("reader.attachment.risky"),
            DesignTokens::color(CVColor::statusWarning), "attachmentRisky", page));
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    const auto addFact = [&](int row, const QString& label, QLabel* value) {
        grid->addWidget(secondaryLabel(label, page), row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
    };
    auto* sender = new PlainLabel(ReaderTexts::format({EmailAddress{item.senderName, item.senderAddress}}), page);
    sender->setObjectName(QStringLiteral("attachmentSender"));
    sender->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addFact(0, qtTrId("reader.from"), sender);
    auto* subject = new PlainLabel(page);
    subject->setObjectName(QStringLiteral("attachmentSubject"));
    // The placeholder for a missing subject is not part of the message, so unlike a real subject
    // it cannot be selected for copying.
    if (item.subject.empty()) {
        subject->setText(qtTrId("reader.noSubject"));
    } else {
        subject->setText(QString::fromStdString(item.subject));
        subject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    addFact(1, qtTrId("attachments.subject"), subject);
    addFact(2, qtTrId("reader.date"), new PlainLabel(ReaderTexts::formatDate(item.date, QLocale()), page));
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* quickLook = new QPushButton(qtTrId("reader.attachment.quickLook"), page);
    quickLook->setObjectName(QStringLiteral("attachmentQuickLook"));
    // Space works as the preview key while this page is shown, without the button having the
    // focus.
    quickLook->setShortcut(QKeySequence(Qt::Key_Space));
    auto* save = new QPushButton(qtTrId("reader.attachment.save"), page);
    save->setObjectName(QStringLiteral("attachmentSave"));
    auto* show = new QPushButton(qtTrId("attachments.showMessage"), page);
    show->setObjectName(QStringLiteral("attachmentShowMessage"));
    auto* progress = new QProgressBar(page);
    progress->setObjectName(QStringLiteral("attachmentLoading"));
    // Equal limits turn the bar into a busy indicator that moves without claiming a percentage. It
    // is shown only while the library is loading this very attachment.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumSize(48, 10);
    loading_ = progress;
    for (QWidget* widget : std::initializer_list<QWidget*>{quickLook, save, show, progress}) {
        actions->addWidget(widget);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    AttachmentLibrary* library = &model_.attachmentLibrary();
    // The handlers keep copies of the item or its message id. The item passed in is a reference
    // into the selection, which setSelected replaces, while the old page's buttons may live until
    // the event loop deletes them.
    connect(quickLook, &QPushButton::clicked, this, [library, item] { library->preview(item); });
    // The local button has the same name as the method and hides it, so the call needs the
    // explicit object.
    connect(save, &QPushButton::clicked, this, [this, item] { this->save({item.attachment}); });
    connect(show, &QPushButton::clicked, this, [library, id = item.attachment.messageId] { library->reveal(id); });

    const QColor secondary = DesignTokens::color(CVColor::textSecondary);
    if (!item.isDownloaded) {
        column->addWidget(note("icloud.and.arrow.down", qtTrId("attachments.downloadOnDemand"), secondary,
            "attachmentDownloadOnDemand", page));
    }
    // The note is always part of the page, so a failure only has to make it visible and no rebuild
    // is needed.
    failed_ = note("exclamationmark.triangle", qtTrId("reader.attachment.failed"), secondary, "attachmentFailed", page);
    column->addWidget(failed_);
    column->addStretch(1);
    return page;
}

QWidget* AttachmentDetailView::severalView()
{
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("attachmentSeveral"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(16);
    column->addStretch(1);
    auto* icon = new PlainLabel(page);
    icon->setPixmap(
        Icons::tinted(QStringLiteral("doc.on.doc"), DesignTokens::color(CVColor::textSecondary)).pixmap(48, 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    const QString count = localeNumber(selected_.size());
    QLabel* title = titleLabel(qtTrId("attachments.selected ", pluralCount(selected_.size())).arg(count), page);
    title->setObjectName(QStringLiteral("attachmentsSelected"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    // The start value sets the type of the running sum, so it must be 64 bits wide. Two files of
    // 1,500,000,000 bytes add up to 3,000,000,000, which is beyond the 2,147,483,647 of a 32-bit
    // integer.
    const std::int64_t total = std::accumulate(selected_.begin(), selected_.end(), std::int64_t{0},
        [](std::int64_t sum, const AttachmentItem& item) { return sum + item.attachment.size; });
    QLabel* size = secondaryLabel(fileSize(total), page);
    size->setObjectName(QStringLiteral("attachmentsTotalSize"));
    column->addWidget(size, 0, Qt::AlignHCenter);
    auto* save = new QPushButton(qtTrId("attachments.saveSelected ", pluralCount(selected_.size())).arg(count), page);
    save->setObjectName(QStringLiteral("attachmentsSaveSelected"));
    save->setDefault(true);
    saveSeveral_ = save;
    column->addWidget(save, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The list is gathered at the click and not when the page is built. It still agrees with the
    // count on the button, because a different selection always rebuilds the page.
    connect(save, &QPushButton::clicked, this, [this] {
        std::vector<Attachment> attachments;
        for (const AttachmentItem& item : selected_) {
            attachments.push_back(item.attachment);
        }
        this->save(std::move(attachments));
    });
    return page;
}

// Brings the parts that change during a page's life in line with the model. The pointers are
// guarded, since a page has only some of these parts and they become null when their page is
// deleted. The check for a single selection keeps the first part from reading the front of an
// empty list.
void AttachmentDetailView::refreshState()
{
    if (selected_.size() == 1) {
        const AttachmentLibrary& library = model_.attachmentLibrary();
        if (loading_) {
            loading_->setVisible(matches(library.loading(), selected_.front()));
        }
        if (failed_) {
            failed_->setVisible(matches(library.failed(), selected_.front()));
        }
    }
    // A save that is already running blocks starting another from this page; the signal from the
    // saving service enables the button again.
    if (saveSeveral_) {
        saveSeveral_->setEnabled(!model_.attachmentSaving().isBusy());
    }
}

// Runs on each preview change, including those that come before a file is ready, so it goes on
// only when both the file and its attachment are there. An open preview is kept as it is; a second
// window is not put over it.
void AttachmentDetailView::showPreview()
{
    AttachmentLibrary& library = model_.attachmentLibrary();
    if (preview_ || !library.previewFile() || !library.previewAttachment()) {
        return;
    }
    // The copy is the quarantined one; the preview shows it inside the program and asks before a
    // risky file leaves it.
    preview_ = AttachmentPreview::present(*library.previewAttachment(), *library.previewFile(), window());
    // The library is the receiver and not this view, so it learns that the preview has ended
    // however the window goes.
    connect(preview_, &QObject::destroyed, &library, &AttachmentLibrary::closePreview);
}

AttachmentPreview* AttachmentDetailView::preview() const
{
    return preview_;
}

void AttachmentDetailView::save(std::vector<Attachment> attachments)
{
    SaveFolderDialog::save(model_.attachmentSaving(), std::move(attachments), chooseFolder_, this);
}

}  // namespace corvane
