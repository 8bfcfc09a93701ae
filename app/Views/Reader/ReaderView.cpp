/*
 * Draws the reader column from the model's reader session and passes the user's actions back to
 * the session, the command model or the attachment and print services. The constructor builds two
 * stacked pages, index 0 for the empty state and index 1 for the reader, and ties four change
 * signals to one refresh(). refresh() picks the page and sets toolbar, header area and body from
 * the present state, whichever signal arrived. The toolbar, the automation banners and the body
 * region live as long as the view, while the rest of the header area is made anew each time.
 */
#include "Views/Reader/ReaderView.h"

#include "App/AppModel.h"
#include "App/Reader/ReaderTexts.h"
#include "Attachments/AttachmentExport.h"
#include "Privacy/SanitizedHTML.h"
#include "Views/Alerts.h"
#include "Views/Attachments/DownloadFolder.h"
#include "Views/Attachments/SaveFolderDialog.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Print/PrintCommands.h"
#include "Views/Reader/AttachmentPreview.h"
#include "Views/Reader/AttachmentStrip.h"
#include "Views/Reader/AutomationBanners.h"
#include "Views/Reader/BodyRegion.h"
#include "Views/Reader/LinkOpener.h"
#include "Views/Reader/LinkWarningBanner.h"
#include "Views/Reader/MessageHeader.h"
#include "Views/Reader/UnsubscribeControl.h"
#include "Views/Reader/PrivacyBanner.h"
#include "Views/Reader/ReaderToolbar.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Builds the page for when no message is shown. It has to be the first page added, since refresh()
// selects it by index 0. The stretches above and below share the spare height, which keeps icon
// and title in the middle.
QWidget* emptyState(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("readerEmpty"));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* icon = new PlainLabel(page);
    icon->setPixmap(Icons::tinted(QStringLiteral("envelope"), DesignTokens::color(CVColor::textSecondary)).pixmap(48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new PlainLabel(qtTrId("reader.noSelection.title"), page);
    QFont font = title->font();
    // Scaled from the inherited size, so the title follows the application's font: 10 pt becomes
    // 12.5 pt.
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// A line of text in the secondary colour: a note about the shown message.
QLabel* secondaryNote(const QString& text, const char* name, QWidget* parent)
{
    auto* note = new PlainLabel(text, parent);
    note->setObjectName(QString::fromLatin1(name));
    note->setWordWrap(true);
    // Works on a copy of the label's own palette, so the other colour roles stay as they were.
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    note->setPalette(palette);
    return note;
}

}  // namespace

ReaderView::ReaderView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , pages_(new QStackedWidget(this))
    , printing_(new PrintCommands(model.printing(), PrintCommands::systemDialogs(this), this))
{
    setObjectName(QStringLiteral("readerView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    pages_->addWidget(emptyState(pages_));

    // The callbacks below capture this reference, so the session has to outlive the view and its
    // toolbar.
    ReaderSession& session = model_.readerSession();
    auto* reader = new QWidget(pages_);
    auto* column = new QVBoxLayout(reader);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The three replies run as shortcut actions through the command model, while flag, archive,
    // trash and move go straight to the session. Printing and PDF export share print() and differ
    // only in its second argument.
    toolbar_ = new ReaderToolbar(
        ReaderToolbar::Actions{
            .reply = [this] { model_.commands().perform(ShortcutAction::reply); },
            .replyAll = [this] { model_.commands().perform(ShortcutAction::replyAll); },
            .forward = [this] { model_.commands().perform(ShortcutAction::forward); },
            .toggleFlag = [&session] { session.toggleFlag(); },
            .archive = [&session] { session.archive(); },
            .trash = [&session] { session.trash(); },
            .move = [&session](std::int64_t mailboxId) { session.move(mailboxId); },
            .setShowPlain = [&session](bool on) { session.setShowPlain(on); },
            .printMessage = [this](PrintScope scope) { print(scope, false); },
            .exportPDF = [this](PrintScope scope) { print(scope, true); },
        },
        reader);
    column->addWidget(toolbar_);
    top_ = new QWidget(reader);
    top_->setObjectName(QStringLiteral("readerTop"));
    auto* topColumn = new QVBoxLayout(top_);
    topColumn->setContentsMargins(24, 24, 24, 12);
    topColumn->setSpacing(12);
    column->addWidget(top_);
    // Kept across refreshes: its banners load on their own and would flicker if rebuilt. It sits
    // in the header, under the From line, and is hidden while empty, so it takes no room.
    automationBanners_ = new AutomationBanners(model_, top_);
    // Needs the banners to have set a layout in their constructor, as the pointer is used
    // unchecked.
    automationBanners_->layout()->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(reader);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);
    body_ = new BodyRegion([&session] { session.retry(); }, reader);
    // Stretch 1 against 0 for toolbar, header area and divider: the body takes the height they
    // leave.
    column->addWidget(body_, 1);
    pages_->addWidget(reader);

    connect(&session, &ReaderSession::changed, this, &ReaderView::refresh);
    connect(&model_.attachmentOpening(), &AttachmentOpening::changed, this, &ReaderView::refresh);
    connect(&model_.attachmentSaving(), &AttachmentSaving::changed, this, &ReaderView::refresh);
    connect(&model_.printing(), &PrintPreparation::preparingChanged, this, &ReaderView::refresh);
    // Handled apart from refresh(), because it reports an event and not a state: opening the
    // preview from refresh() would open it again at each later change.
    connect(&model_.attachmentOpening(), &AttachmentOpening::previewReady, this,
        [this](const Attachment& attachment, const std::filesystem::path& copy) {
            AttachmentPreview::present(attachment, copy, this);
        });
    // Has to come last: refresh() uses toolbar_, top_, automationBanners_ and body_, which hold no
    // value until the lines above set them. It also draws what the session already holds, for
    // which no signal may follow.
    refresh();
}

// Also runs for changes that leave the message as it is, such as a print starting, so each step
// has to bear being repeated with the same values. Without a message it empties body and banners
// and stops before anything that reads the detail.
void ReaderView::refresh()
{
    const ReaderSession& session = model_.readerSession();
    const std::optional<MessageDetail>& detail = session.detail();
    // Example: with a question open for message 7, a refresh that still shows 7 leaves it alone,
    // while one that shows 9 or nothing closes it. Closing does not open the link, since the
    // handler in openLink() acts on the open button only.
    if (linkAlert_ && (!detail || detail->message.id != linkAlertMessage_)) {
        // The link belonged to a message no longer shown.
        linkAlert_->close();
    }
    if (!detail) {
        // Nothing of the message shown before stays loaded behind the empty state.
        body_->show(BodyPresentation::Content::notDownloaded, std::nullopt, {});
        automationBanners_->setMessage(std::nullopt);
        pages_->setCurrentIndex(0);
        return;
    }
    pages_->setCurrentIndex(1);
    const Message& message = detail->message;
    const ImagePermission permission = session.permission();
    toolbar_->show(ReaderToolbar::Content{
        .flagged = message.isFlagged,
        .moveTargets = session.moveTargets(),
        .hasHTML = message.htmlBlob.has_value(),
        .showPlain = session.showPlain(),
        .isPreparingPrint = model_.printing().isPreparingPrint(),
        .threadCount = static_cast<int>(session.threadIds().size()),
    });
    // Comes before setMessage(): rebuildTop() gives the banners back the visibility they had, and
    // a change made for the new message must not be overwritten by that.
    rebuildTop();
    automationBanners_->setMessage(message);

    const BodyPresentation::Content content = BodyPresentation::choose(
        session.rendered(), session.bodyText().has_value(), session.bodyLoad(), message.bodyState);
    // Stays empty when there is no sanitised HTML, either because nothing is rendered yet or
    // because the rendering has none; the body then gets only the content kind and the text.
    std::optional<BodyRegion::Web> web;
    if (const SanitizedHTML* sanitized = session.rendered() ? session.rendered()->sanitized() : nullptr) {
        const std::int64_t id = message.id.value_or(0);
        const std::int64_t accountId = message.accountId;
        // The image loader can be called after this function has returned, so it captures the two
        // ids by value and this pointer, not the local references.
        ReaderContent* reader = &model_.reader();
        // For message 42 the identity is "42-false" while remote content is blocked and "42-true"
        // once it is allowed. The permission belongs in it because a web view's blocking is fixed
        // when the view is made.
        web = BodyRegion::Web{
            .identity = QStringLiteral("%1-%2").arg(id).arg(permission.allowed ? "true" : "false"),
            .html = QString::fromStdString(sanitized->html),
            .blockRemote = !permission.allowed,
            .loadInlineImage =
                [reader, id, accountId](
                    const QString& contentId, std::function<void(std::optional<InlineImage>)> reply) {
                    reader->inlineImage(id, accountId, contentId, nullptr, std::move(reply));
                },
            .openLink = [this](const QUrl& url) { openLink(url); },
        };
    }
    // A missing text is passed as an empty string. The difference between missing and empty is not
    // lost, because `content` was chosen with has_value() above.
    body_->show(content, web, session.bodyText().value_or(std::string()));
}

// Call only while the session has a message: detail() is dereferenced unchecked, and refresh()
// returns early when there is none. From top to bottom the column gets the header, the notice of a
// partial body, the privacy and link banners, the attachment strip and the note of a failed
// opening.
void ReaderView::rebuildTop()
{
    // The header, banners and attachments are small: drawn anew for every change.
    QLayout* column = top_->layout();
    // Out of the old header before it goes: it outlives every rebuild.
    const bool bannersShown = !automationBanners_->isHidden();
    // Left inside the old header, the banners would be deleted with it. Changing the parent hides
    // a widget, which is why the flag is read before. isHidden() tells the banners' own state,
    // whereas isVisible() would also be false whenever a parent is hidden.
    automationBanners_->setParent(top_);
    while (QLayoutItem* item = column->takeAt(0)) {
        // Later: the change may come from a click on one of these widgets.
        if (QWidget* widget = item->widget()) {
            // Hidden at once, since deletion waits for the event loop and the old widgets would
            // otherwise show together with the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller; deleting it frees the layout's entry, not
        // the widget.
        delete item;
    }
    ReaderSession& session = model_.readerSession();
    const Message& message = session.detail()->message;
    // The callbacks keep copies of the id and the address, because `message` belongs to the
    // session and may have changed by the time of a click. Without an id, the unsnooze callback
    // does nothing.
    column->addWidget(new MessageHeader(
        message,
        [this, id = message.id] {
            if (id) {
                model_.snoozing().unsnooze({*id});
            }
        },
        [this, address = QString::fromStdString(message.fromAddr)] { model_.contacts().showContact(address); },
        MessageHeader::Placed{
            .fromLineEnd = new UnsubscribeControl(model_.unsubscribing(), message, QLocale()),
            .belowFrom = automationBanners_,
        },
        QLocale(), top_));
    // Moving into the new header hid it; it shows itself again when it has banners.
    automationBanners_->setVisible(bannersShown);
    if (const QString notice = BodyPresentation::partialNotice(message.bodyState); !notice.isEmpty()) {
        column->addWidget(secondaryNote(notice, "readerBodyPartial", top_));
    }
    // Both banners are built from the sanitised HTML, so a message without it gets neither.
    if (const SanitizedHTML* sanitized = session.rendered() ? session.rendered()->sanitized() : nullptr) {
        column->addWidget(new PrivacyBanner(*sanitized, session.permission(), QString::fromStdString(message.fromAddr),
            PrivacyBanner::Actions{
                .showImages = [&session] { session.showImages(); },
                .allow = [&session](RemoteContentScope scope) { session.allowImages(scope); },
                .revoke = [&session] { session.revokeImages(); },
            },
            QLocale(), top_));
        column->addWidget(new LinkWarningBanner(sanitized->linkWarnings, QLocale(), top_));
    }
    const std::vector<Attachment>& attachments = session.attachments();
    const int threadCount = session.threadAttachmentCount();
    // A message with no attachments still gets the strip when its thread has at least two, so that
    // these can be saved together: 0 here and 3 in the thread shows it, 0 and 1 does not. With 1
    // here it is shown whatever the thread holds. Returning also leaves out the failure note.
    if (attachments.empty() && threadCount < 2) {
        return;
    }
    const std::int64_t messageId = message.id.value_or(0);
    const std::int64_t accountId = message.accountId;
    AttachmentOpening& opening = model_.attachmentOpening();
    // The thread's ids are copied as they are at this drawing. The loading and busy values are
    // snapshots too, kept current because the changed signals of both attachment services lead
    // back here through refresh().
    column->addWidget(new AttachmentStrip(attachments,
        AttachmentStrip::Actions{
            .preview = [&opening, accountId](const Attachment& attachment) { opening.preview(attachment, accountId); },
            .save = [this](const Attachment& attachment) { save(attachment); },
        },
        opening.loading(),
        AttachmentStrip::SaveAll{
            .messageCount = static_cast<int>(attachments.size()),
            .threadCount = threadCount,
            .saveMessage = [this, messageId] { saveAll({messageId}); },
            .saveThread = [this, threads = session.threadIds()] { saveAll(threads); },
            .busy = model_.attachmentSaving().isBusy(),
        },
        QLocale(), top_));
    if (opening.failed()) {
        column->addWidget(secondaryNote(qtTrId("reader.attachment.failed"), "readerAttachmentFailed", top_));
    }
}

// Opens a link without a warning at once. For any other it only puts up the question and returns;
// the button handler opens the link later, if at all.
void ReaderView::openLink(const QUrl& url)
{
    const std::optional<LinkWarning> warning = model_.readerSession().warningFor(url);
    if (!warning) {
        LinkOpener().open(url);
        return;
    }
    // Asked without a nested event loop: while the alert is open a sync may take the message,
    // and its web view, away.
    delete linkAlert_;
    QMessageBox* alert = Alerts::message(
        QMessageBox::Warning, qtTrId("reader.links.alert.title"), ReaderTexts::warningMessage(*warning), this);
    alert->setObjectName(QStringLiteral("readerLinkAlert"));
    // The alert deletes itself on closing and the QPointer linkAlert_ then becomes null, so
    // refresh() and the next call never touch a dead alert.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    QPushButton* cancel = alert->addButton(qtTrId("reader.links.alert.cancel"), QMessageBox::RejectRole);
    QPushButton* open = alert->addButton(qtTrId("reader.links.alert.open"), QMessageBox::DestructiveRole);
    // Return cancels, so a flagged link opens only by a deliberate choice.
    alert->setDefaultButton(cancel);
    // The URL is copied, as the page it came from may be gone when the answer comes. With `this`
    // as context, the connection ends with the view.
    connect(alert, &QMessageBox::buttonClicked, this, [open, url](QAbstractButton* clicked) {
        if (clicked == open) {
            LinkOpener().open(url);
        }
    });
    linkAlert_ = alert;
    // Remembered for refresh(), which compares it with the message then shown to decide whether
    // the question still applies.
    linkAlertMessage_ = model_.readerSession().detail() ? model_.readerSession().detail()->message.id : std::nullopt;
    // open() returns at once, unlike exec(), which would run an event loop of its own.
    alert->open();
}

void ReaderView::save(const Attachment& attachment)
{
    const std::optional<MessageDetail>& detail = model_.readerSession().detail();
    if (!detail) {
        return;
    }
    const QString folder = DownloadFolder::proposed();
    // Only a proposal for the dialog: folder and file name are joined with '/', which Qt accepts
    // on every platform.
    const QString suggested
        = folder + QLatin1Char('/') + QString::fromStdString(AttachmentExport::filename(attachment));
    const QString chosen = QFileDialog::getSaveFileName(this, qtTrId("reader.attachment.save"), suggested);
    // The dialog gives an empty name when cancelled; nothing is saved then.
    if (chosen.isEmpty()) {
        return;
    }
    model_.attachmentOpening().save(attachment, detail->message.accountId, chosen.toStdString());
}

// Serves both save-all entries of the strip: a list of one id for the shown message, the full list
// for its thread.
void ReaderView::saveAll(std::vector<std::int64_t> messageIds)
{
    SaveFolderDialog::saveAll(model_.attachmentSaving(), std::move(messageIds), this);
}

// Reads the message at the time of the click. The print commands take it by id, so without a
// message or an id nothing happens.
void ReaderView::print(PrintScope scope, bool toPDF)
{
    const std::optional<MessageDetail>& detail = model_.readerSession().detail();
    if (!detail || !detail->message.id) {
        return;
    }
    if (toPDF) {
        printing_->exportPDF(*detail->message.id, scope);
    } else {
        printing_->printMessage(*detail->message.id, scope);
    }
}

}  // namespace corvane
