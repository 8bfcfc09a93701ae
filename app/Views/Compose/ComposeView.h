#pragma once

#include "App/Settings/StoredTexts.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace corvane {

class ComposeAttachmentStrip;
class ComposeEditor;
class ComposeFooter;
class ComposeFormatBar;
class ComposeHeader;
class RecipientSuggestions;
class ComposeSession;
class TemplatePicker;

// A compose window's content once its draft is open: header, format bar (rich text only),
// editor with its find bar, attachment strip and footer, top to bottom. It keeps the window title
// on the subject, takes files dropped anywhere on it as attachments, asks before a sender other
// than the expected one, before sending without a mentioned attachment and before discarding,
// and closes its window once the message is queued or discarded. GUI thread.
class ComposeView : public QWidget {
    Q_OBJECT

public:
    // `dismiss` closes the window.
    ComposeView(ComposeSession& session, RecipientSuggestions& suggestions, std::function<void()> dismiss,
        QWidget* parent = nullptr);

    ComposeSession& session() noexcept { return session_; }
    ComposeHeader* header() const noexcept { return header_; }
    ComposeEditor* editor() const noexcept { return editor_; }
    ComposeFormatBar* formatBar() const noexcept { return formatBar_; }
    ComposeAttachmentStrip* attachmentStrip() const noexcept { return strip_; }
    ComposeFooter* footer() const noexcept { return footer_; }
    QWidget* findBar() const noexcept { return findBar_; }

    // Where the template picker gets the templates and what its settings link opens.
    struct TemplateSource {
        // Answers through `receiver` with the stored templates, none when they cannot be read.
        std::function<void(QObject* receiver, std::function<void(std::vector<TemplateText>)> done)> load;
        std::function<void()> manage;
    };
    void setTemplateSource(TemplateSource source) { templateSource_ = std::move(source); }
    // Opens the template picker over the footer's template button, once; a choice fills in the
    // message and closes it.
    void openTemplatePicker();
    // The open picker, or nothing.
    TemplatePicker* templatePicker() const;

    // The footer's commands.
    void send();
    // Sends at that time (at once for none); true when the message is queued and the window closes.
    // While the store's answer is to come it gives false: the window closes when the send is
    // queued, and shows the error when it is refused.
    bool sendAt(std::optional<std::chrono::system_clock::time_point> at);
    void attach();
    void discard();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void askAboutSender();
    void askAboutAttachment();
    // Closes the window once the session ended the draft (sent or discarded).
    void closeWhenFinished();

    ComposeSession& session_;
    std::function<void()> dismiss_;
    bool dismissed_ = false;
    ComposeHeader* header_;
    ComposeEditor* editor_;
    ComposeFormatBar* formatBar_;
    QWidget* formatDivider_;
    QWidget* findBar_;
    QLineEdit* findField_;
    ComposeAttachmentStrip* strip_;
    ComposeFooter* footer_;
    // The send time of the send under way, for the questions before it.
    std::optional<std::chrono::system_clock::time_point> scheduledAt_;
    TemplateSource templateSource_;
    QPointer<TemplatePicker> picker_;
    bool asking_ = false;
    bool focused_ = false;
};

}  // namespace corvane
