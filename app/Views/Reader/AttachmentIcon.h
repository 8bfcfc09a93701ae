#pragma once

#include "Views/PlainLabel.h"

#include <QIcon>
#include <QLabel>
#include <QString>

namespace corvane {

// The desktop's icon for files of the type a file name's extension names; the generic document
// icon for a name without an extension or with one the type database does not know. The compose
// window's attachment list and the attachment library show it too. GUI thread.
class AttachmentIcon : public PlainLabel {
    Q_OBJECT

public:
    AttachmentIcon(const QString& filename, int size, QWidget* parent = nullptr);

    static QIcon icon(const QString& filename);
    // The type the icon is chosen by: "application/octet-stream" when the extension says nothing.
    static QString typeName(const QString& filename);
};

}  // namespace corvane
