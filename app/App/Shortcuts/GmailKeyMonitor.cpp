#include "App/Shortcuts/GmailKeyMonitor.h"

#include "App/AppContext.h"
#include "App/Commands.h"
#include "App/FolderActions.h"
#include "App/ShortcutInfo.h"
#include "App/Shortcuts/GmailKeys.h"

#include <QTextBoundaryFinder>

namespace corvane {

namespace {

bool isOneCharacter(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    return characters.toNextBoundary() == text.size();
}

}  // namespace

GmailKeyMonitor::GmailKeyMonitor(
    const AppContext& context, Commands& commands, const FolderActions& folders, QObject* parent)
    : QObject(parent)
    , context_(context)
    , commands_(commands)
    , folders_(folders)
{
}

bool GmailKeyMonitor::install()
{
    if (installed_) {
        return false;
    }
    installed_ = true;
    return true;
}

bool GmailKeyMonitor::handleKey(const QString& characters, Qt::KeyboardModifiers modifiers, const Focus& focus)
{
    if (!ShortcutInfo::singleKeyStyle(context_.userDefault(QString::fromLatin1(ShortcutInfo::styleKey)))) {
        return false;
    }
    if (!window_ || focus.sheetAttached) {
        return false;
    }
    if (commands_.palette() || folders_.folderSheet()) {
        return false;
    }
    // Shift (and with it Caps Lock) and the keypad do not matter.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    if (focus.textFocused || !isOneCharacter(characters)) {
        return false;
    }
    const Clock::TimePoint now = context_.clock()->now();
    // pendingAt_ + timeout cannot overflow: it starts at the distant past.
    const std::optional<QString> pending = now < pendingAt_ + prefixTimeout ? pending_ : std::nullopt;
    const GmailKeys::Result result = GmailKeys::action(characters, pending);
    pending_ = result.pending;
    pendingAt_ = now;
    if (result.action) {
        commands_.perform(*result.action);
        return true;
    }
    // A "g" waiting for its second key is used; any other key goes on to the window.
    return result.pending.has_value();
}

}  // namespace corvane
