#pragma once

#include <QString>

namespace corvane::DownloadFolder {

// Where a save dialog starts: the desktop's download folder (XDG_DOWNLOAD_DIR of the user's
// user-dirs.dirs, else ~/Downloads) when it exists, else the home folder. A dialog started in a
// folder that does not exist offers nothing to save into.
QString proposed();

}  // namespace corvane::DownloadFolder
