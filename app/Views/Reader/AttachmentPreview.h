#pragma once

#include "CoreModel/Attachment.h"

#include <QDialog>

#include <filesystem>
#include <functional>

class QUrl;

namespace corvane {

// The preview of an attachment's quarantined copy inside the program: pictures, PDF documents and
// text are shown here. Any other type is only offered to the desktop's default program, and one
// whose name marks it as able to run code only after the user confirmed a warning. GUI thread.
class AttachmentPreview : public QDialog {
    Q_OBJECT

public:
    enum class Kind { image, pdf, text, other };

    // Hands the file to the desktop; true when it was handed over.
    using OpenExternally = std::function<bool(const QUrl&)>;
    // Whether the user accepts opening a risky file.
    using ConfirmRisky = std::function<bool(QWidget* parent)>;

    AttachmentPreview(const Attachment& attachment, const std::filesystem::path& copy, OpenExternally open,
        ConfirmRisky confirm, QWidget* parent = nullptr);

    // Opens a non-modal preview with the desktop's handlers and the warning dialog; it deletes
    // itself when closed.
    static AttachmentPreview* present(const Attachment& attachment, const std::filesystem::path& copy, QWidget* parent);

    // By the MIME type, and for a generic type by what the file holds.
    static Kind kindOf(const Attachment& attachment, const std::filesystem::path& copy);

    Kind kind() const noexcept { return kind_; }
    // The "open with the default program" path for kind other; false when nothing was handed over.
    bool openExternally();

private:
    Attachment attachment_;
    std::filesystem::path copy_;
    OpenExternally open_;
    ConfirmRisky confirm_;
    Kind kind_;
};

}  // namespace corvane
