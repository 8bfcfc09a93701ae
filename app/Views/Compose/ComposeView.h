#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace corvane {

class ComposeAttachmentStrip;
class ComposeEditor;
class ComposeFooter;
class ComposeFormatBar;
class ComposeHeader;
class ComposeSession;

// A compose window's content once its draft is open: header, format bar (rich text only),
// editor with its find bar, attachment strip and footer, top to bottom. It keeps the window title
// on the subject, takes files dropped anywhere on it as attachments, asks before a sender other
// than the expected one, before sending without a mentioned attachment and before discarding,
// and closes its window once the message is queued or discarded. GUI thread.
class ComposeView : public QWidget {
    Q_OBJECT

public:
    // `dismiss` closes the window.
    ComposeView(ComposeSession& session, std::function<void()> dismiss, QWidget* parent = nullptr);

    ComposeSession& session() noexcept { return session_; }
    ComposeHeader* header() const noexcept { return header_; }
    ComposeEditor* editor() const noexcept { return editor_; }
    ComposeFormatBar* formatBar() const noexcept { return formatBar_; }
    ComposeAttachmentStrip* attachmentStrip() const noexcept { return strip_; }
    ComposeFooter* footer() const noexcept { return footer_; }
    QWidget* findBar() const noexcept { return findBar_; }

    // The footer's commands.
    void send();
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
    void sent(bool queued);

    ComposeSession& session_;
    std::function<void()> dismiss_;
    ComposeHeader* header_;
    ComposeEditor* editor_;
    ComposeFormatBar* formatBar_;
    QWidget* formatDivider_;
    QWidget* findBar_;
    QLineEdit* findField_;
    ComposeAttachmentStrip* strip_;
    ComposeFooter* footer_;
    bool asking_ = false;
    bool focused_ = false;
};

}  // namespace corvane
