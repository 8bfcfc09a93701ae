// Label folders: a label's name carries its whole path, so a rename or move renames every label
// of the subtree and a delete deletes them all.
#include "Providers/Gmail/GmailSync.h"

#include "CoreModel/AccountKind.h"
#include "Folders/FolderRules.h"
#include "Folders/FolderStore.h"

#include <sstream>

namespace corvane {

namespace {

// The path without its last level; empty at the top level.
std::string parentPath(const std::string& path)
{
    std::vector<std::string> levels;
    std::istringstream stream(path);
    for (std::string level; std::getline(stream, level, '/');) {
        if (!level.empty()) {
            levels.push_back(level);
        }
    }
    if (!levels.empty()) {
        levels.pop_back();
    }
    std::string joined;
    for (const std::string& level : levels) {
        joined += joined.empty() ? level : "/" + level;
    }
    return joined;
}

std::string below(const std::string& parent, const std::string& name)
{
    return parent.empty() ? name : parent + "/" + name;
}

}  // namespace

void GmailSync::createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token stop)
{
    const std::string clean = FolderRules::checkCreate(store_, accountId_, AccountKind::gmail, name, parent);
    authorised([&] { api_.createLabel(below(parent ? parent->path : std::string(), clean), stop); });
    refreshLabels(stop);
}

void GmailSync::renameFolder(const Mailbox& folder, const std::string& name, std::stop_token stop)
{
    const std::string clean = FolderRules::checkRename(store_, folder, name);
    relabel(folder, below(parentPath(folder.path), clean), stop);
}

void GmailSync::moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token stop)
{
    FolderRules::checkMove(store_, folder, AccountKind::gmail, parent);
    relabel(folder, below(parent ? parent->path : std::string(), FolderRules::lastComponent(folder.path)), stop);
}

void GmailSync::relabel(const Mailbox& folder, const std::string& newPath, std::stop_token stop) const
{
    if (newPath == folder.path) {
        return;
    }
    // The folder first, deeper labels after it, so each rename finds its parent already renamed.
    // Reverse iterators rather than a reversed view, which clang 14 cannot compile with this
    // standard library.
    const std::vector<Mailbox> subtree = FolderStore(store_).folderSubtree(folder);
    for (auto label = subtree.rbegin(); label != subtree.rend(); ++label) {
        const std::string name = newPath + label->path.substr(folder.path.size());
        authorised([&] { api_.renameLabel(label->remoteId, name, stop); });
    }
    refreshLabels(stop);
}

void GmailSync::deleteFolder(const Mailbox& folder, std::stop_token stop)
{
    FolderRules::checkDelete(folder);
    for (const Mailbox& label : FolderStore(store_).folderSubtree(folder)) {
        authorised([&] { api_.deleteLabel(label.remoteId, stop); });
    }
    refreshLabels(stop);
}

}  // namespace corvane
