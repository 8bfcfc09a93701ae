#pragma once

#include <QWidget>

#include <cstdint>

class QHBoxLayout;
class QLabel;

namespace corvane {

class ComposeSession;
struct ComposeAttachment;

// The draft's files under the editor: one chip per file (icon, name cut in the middle, size, a
// warning mark when opening it could run code, and a remove button) and, above 25,000,000 bytes
// in all, a size warning that does not block sending. Hidden while there are no files. GUI thread.
class ComposeAttachmentStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr std::int64_t largeTotal = 25'000'000;
    static constexpr int chipWidth = 220;

    explicit ComposeAttachmentStrip(ComposeSession& session, QWidget* parent = nullptr);

    void refresh();
    // The warning's row (its symbol and its text) and its text.
    QWidget* sizeWarning() const noexcept { return warning_; }
    QLabel* sizeWarningText() const noexcept { return warningText_; }

private:
    QWidget* chip(const ComposeAttachment& attachment);

    ComposeSession& session_;
    QHBoxLayout* chips_;
    QWidget* warning_;
    QLabel* warningText_;
};

}  // namespace corvane
