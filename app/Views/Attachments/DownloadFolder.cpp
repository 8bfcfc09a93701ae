#include "Views/Attachments/DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvane::DownloadFolder {

QString proposed()
{
    // Qt reads the user's user-dirs.dirs as xdg-user-dir does, and names ~/Downloads without one.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) {
        return downloads;
    }
    return QDir::homePath();
}

}  // namespace corvane::DownloadFolder
