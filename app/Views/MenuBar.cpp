/*
 * Builds the application's menus and keeps each entry's enabled state in line with the rules
 * object. Fixed entries go through one helper that registers them by entry id; refresh() walks
 * that register whenever the selection, mail service, printing or sidebar changes, and again when
 * a menu with such entries opens. The chosen entry checks its rule once more before it acts on the
 * model. Favourites and drafts are lists that change, so they are rebuilt apart from the fixed
 * entries. The palette borrows a few entries and triggers the same actions, so both routes share
 * one check.
 */
#include "Views/MenuBar.h"

#include "App/AppModel.h"
#include "App/MailService.h"
#include "App/MailboxName.h"
#include "Views/CommandKeys.h"
#include "Views/Print/PrintCommands.h"
#include "Views/ProgramCommands.h"
#include "Views/Attachments/SaveFolderDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace corvane {

namespace {

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

}  // namespace

// Creates the entries first, then connects the signals, and finally fills the parts that change.
// The entry handlers refer to the model's parts without owning them, so the model must outlive the
// menu bar.
MenuBar::MenuBar(AppModel& model, QWidget* window, std::function<void()> openTemplatePicker)
    : QMenuBar(window)
    , model_(model)
    , window_(window)
    , commands_(model.commands(), model.list(), model.sidebar(), model.printing())
    , openTemplatePicker_(std::move(openTemplatePicker))
    , printing_(new PrintCommands(model.printing(), PrintCommands::systemDialogs(window), this))
{
    setObjectName(QStringLiteral("menuBar"));
    Commands& commands = model.commands();
    ListSelection& list = model.list();
    DraftStarter& starter = model.draftStarter();
    // Needs at least one selected message, since it reads the first element of the set without a
    // test. The entries that use it run only after the check in add(). The set is ordered, so with
    // messages 12 and 7 selected this gives 7.
    const auto selectedId = [&list] { return *list.selectedMessageIds().begin(); };
    // Makes one handler for each kind of draft. The message id is read when the handler runs, not
    // here.
    const auto compose = [&starter, selectedId](ComposeKind kind) {
        return [&starter, selectedId, kind] { starter.compose(kind, selectedId()); };
    };
    // Wraps a command in the model's own gate. Such an entry passes two checks, the menu's rule in
    // add() and then canPerform().
    const auto perform = [&commands](ShortcutAction action) {
        return [&commands, action] {
            if (commands.canPerform(action)) {
                commands.perform(action);
            }
        };
    };

    QMenu* file = addMenu(qtTrId("menu.file"));
    file->setObjectName(QStringLiteral("fileMenu"));
    add(file, Entry::newMessage, QT_TRID_NOOP("toolbar.newMessage"), {commandKey(ShortcutAction::compose)},
        [&starter] { starter.compose(ComposeKind::newMessage, std::nullopt); });
    drafts_ = file->addMenu(qtTrId("menu.drafts"));
    drafts_->setObjectName(QStringLiteral("draftsMenu"));
    // The submenu does not go through add(), so its action is registered by hand for refresh() to
    // enable or disable it with the others.
    actions_[Entry::drafts] = drafts_->menuAction();
    // The count signal reports drafts that come and go. Loading again as the menu opens also picks
    // up changes that leave the count as it was, such as a new title.
    connect(drafts_, &QMenu::aboutToShow, this, &MenuBar::reloadDrafts);
    connect(&model.openDrafts(), &OpenDrafts::countChanged, this, &MenuBar::reloadDrafts);
    file->addSeparator();
    add(file, Entry::saveAttachments, QT_TRID_NOOP("attachments.saveAll.command"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        [this, &list] {
            const std::set<std::int64_t>& ids = list.selectedMessageIds();
            SaveFolderDialog::saveAll(model_.attachmentSaving(), {ids.begin(), ids.end()}, window_);
        });
    file->addSeparator();
    add(file, Entry::print, QT_TRID_NOOP("print.message"), {keys(Qt::CTRL | Qt::Key_P)},
        [this, selectedId] { printing_->printMessage(selectedId(), PrintScope::message); });
    add(file, Entry::exportPDF, QT_TRID_NOOP("print.exportPDF"), {},
        [this, selectedId] { printing_->exportPDF(selectedId(), PrintScope::message); });
    file->addSeparator();
    add(file, Entry::quit, QT_TRID_NOOP("menu.quit"), {ProgramCommands::quitKey()}, [this] {
        // Until a program object has been set the entry does nothing. Preferences below follows
        // the same rule.
        if (program_) {
            program_->quit();
        }
    })->setMenuRole(QAction::QuitRole);

    QMenu* edit = addMenu(qtTrId("menu.edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    // Ctrl+, as GNOME applications have it, and the desktop's own preferences key where it has
    // another (KDE: Ctrl+Shift+,).
    QList<QKeySequence> preferenceKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    // Ctrl+, stays first in the list, which makes it the key that programItems() shows in the
    // palette. A desktop key equal to it is not added again.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences)) {
        if (!preferenceKeys.contains(key)) {
            preferenceKeys.append(key);
        }
    }
    add(edit, Entry::preferences, QT_TRID_NOOP("menu.preferences"), preferenceKeys, [this] {
        if (program_) {
            program_->preferences();
        }
    })->setMenuRole(QAction::PreferencesRole);

    QMenu* message = addMenu(qtTrId("menu.message"));
    message->setObjectName(QStringLiteral("messageMenu"));
    add(message, Entry::reply, QT_TRID_NOOP("reader.reply"), {commandKey(ShortcutAction::reply)}, compose(ComposeKind::reply));
    add(message, Entry::replyAll, QT_TRID_NOOP("reader.replyAll"), {commandKey(ShortcutAction::replyAll)},
        compose(ComposeKind::replyAll));
    add(message, Entry::forward, QT_TRID_NOOP("reader.forward"), {commandKey(ShortcutAction::forward)},
        compose(ComposeKind::forward));
    add(message, Entry::quickReply, QT_TRID_NOOP("templates.quickReply"), {}, perform(ShortcutAction::quickReply));
    message->addSeparator();
    add(message, Entry::archive, QT_TRID_NOOP("actions.archive"), {commandKey(ShortcutAction::archive)},
        perform(ShortcutAction::archive));
    // This entry has its own handler and not perform(), because its key also belongs to text
    // fields.
    add(message, Entry::deleteMessages, QT_TRID_NOOP("actions.delete"), {commandKey(ShortcutAction::deleteMessages)},
        [this] { deleteOrEditText(); });
    add(message, Entry::toggleRead, QT_TRID_NOOP("shortcuts.toggleRead"), {commandKey(ShortcutAction::toggleRead)},
        perform(ShortcutAction::toggleRead));
    add(message, Entry::toggleFlag, QT_TRID_NOOP("shortcuts.toggleFlag"), {commandKey(ShortcutAction::toggleFlag)},
        perform(ShortcutAction::toggleFlag));
    add(message, Entry::moveTo, QT_TRID_NOOP("shortcuts.moveTo"), {commandKey(ShortcutAction::moveTo)},
        perform(ShortcutAction::moveTo));
    add(message, Entry::snooze, QT_TRID_NOOP("snooze.menuEllipsis"), {commandKey(ShortcutAction::snooze)},
        perform(ShortcutAction::snooze));
    message->addSeparator();
    add(message, Entry::showContact, QT_TRID_NOOP("contacts.show"), {keys(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        [this, selectedId] { model_.contacts().showSenderOf(selectedId()); });

    mailbox_ = addMenu(qtTrId("menu.mailbox"));
    mailbox_->setObjectName(QStringLiteral("mailboxMenu"));
    add(mailbox_, Entry::palette, QT_TRID_NOOP("palette.open"), {commandKey(ShortcutAction::palette)}, [this, &commands] {
        // A template picker, when one was given to the constructor, takes over both this entry and
        // its key; otherwise the model is asked for the palette.
        if (openTemplatePicker_) {
            openTemplatePicker_();
        } else {
            commands.setPalette(PaletteMode::commands);
        }
    });
    add(mailbox_, Entry::search, QT_TRID_NOOP("shortcuts.search"), {commandKey(ShortcutAction::search)},
        perform(ShortcutAction::search));
    mailbox_->addSeparator();
    add(mailbox_, Entry::unifiedInbox, QT_TRID_NOOP("sidebar.unifiedInbox"), {keys(Qt::CTRL | Qt::Key_1)},
        [&list] { list.setSelection(MailboxSelection::unifiedInbox()); });
    // The separator is kept as a mark: buildFavorites() inserts its entries in front of it, which
    // places them below the unified inbox.
    favoritesEnd_ = mailbox_->addSeparator();
    add(mailbox_, Entry::newFolder, QT_TRID_NOOP("folders.new"), {commandKey(ShortcutAction::newFolder)},
        perform(ShortcutAction::newFolder));

    QMenu* help = addMenu(qtTrId("menu.help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    add(help, Entry::checkForUpdates, QT_TRID_NOOP("menu.checkForUpdates"), {}, [this] {
        if (checkForUpdates_) {
            checkForUpdates_();
        }
    });
    help->addSeparator();
    add(help, Entry::about, QT_TRID_NOOP("menu.about"), {}, [this] { ProgramCommands::about(window_); })
        ->setMenuRole(QAction::AboutRole);

    for (auto signal : {&ListSelection::selectedMessageIdsChanged, &ListSelection::selectionChanged}) {
        connect(&list, signal, this, &MenuBar::refresh);
    }
    connect(&model.sidebar(), &SidebarState::accountTreesChanged, this, &MenuBar::buildFavorites);
    // The account a new folder goes to may be the first in the sidebar.
    connect(&model.sidebar(), &SidebarState::accountTreesChanged, this, &MenuBar::refresh);
    connect(&model.printing(), &PrintPreparation::preparingChanged, this, &MenuBar::refresh);
    connect(&model.context(), &AppContext::stateChanged, this, &MenuBar::refresh);
    // Whether a new folder can be made depends on the account's engine.
    connect(&model.context(), &AppContext::mailChanged, this, &MenuBar::followMail);
    // Connects to the mail service that may already exist, since the signal above reports only
    // later ones.
    followMail();
    // The rules also depend on whether a compose window has the focus, and no signal connected
    // here reports that. Asking again as a menu opens keeps its entries current.
    for (QMenu* menu : {file, message, mailbox_}) {
        connect(menu, &QMenu::aboutToShow, this, &MenuBar::refresh);
    }
    buildFavorites();
    reloadDrafts();
}

MenuBar::~MenuBar() = default;

// Moves the engine connection from the previous mail service to the present one, so that one
// connection at most is live. Without a mail service only the refresh remains, and on the first
// call the empty connection makes disconnect() do nothing.
void MenuBar::followMail()
{
    disconnect(enginesConnection_);
    if (MailService* mail = model_.context().mail()) {
        enginesConnection_ = connect(mail, &MailService::enginesChanged, this, &MenuBar::refresh);
    }
    refresh();
}

// Creates an entry, registers it for refresh() and returns it so that the caller can set a menu
// role. The register holds one action for each entry id; adding the same id twice would leave the
// first action out of later refreshes.
QAction* MenuBar::add(QMenu* menu, Entry entry, const char* title, QList<QKeySequence> keys, std::function<void()> run)
{
    // What qtTrId does, for a key marked at the call.
    QAction* action = menu->addAction(QCoreApplication::translate(nullptr, title));
    // The object name is the translation key and not the shown text, so it is the same in every
    // language.
    action->setObjectName(QString::fromLatin1(title));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A key can outrun the last refresh: the rule is asked again when the entry runs.
    connect(action, &QAction::triggered, this, [this, entry, run = std::move(run)] {
        if (commands_.isEnabled(entry, composeFocused())) {
            run();
        }
    });
    actions_[entry] = action;
    return action;
}

// Offers the preferences, about and quit entries to the palette with the text and first key the
// menu shows. Each item triggers the menu's own action, so a disabled entry stays without effect
// there too.
std::vector<PaletteItem> MenuBar::programItems() const
{
    struct Program {
        Entry entry;
        const char* id;
        const char* symbol;
    };
    static constexpr Program programs[] = {
        {Entry::preferences, "program-preferences", "gearshape"},
        {Entry::about, "program-about", "info.circle"},
        {Entry::quit, "program-quit", "power"},
    };
    std::vector<PaletteItem> items;
    for (const Program& program : programs) {
        // at() throws for an entry that was never added, so the constructor must have created
        // every entry listed above.
        QAction* action = actions_.at(program.entry);
        const QKeySequence key = action->shortcut();
        // An entry without a shortcut, such as about, carries no key at all instead of an empty
        // text. The action is held by a guarded pointer, because the items are copied out and may
        // outlast the menu bar.
        items.push_back(PaletteItem{
            .id = QString::fromLatin1(program.id),
            .title = action->text(),
            .keys = key.isEmpty() ? std::nullopt : std::optional(key.toString(QKeySequence::NativeText)),
            .systemImage = QString::fromLatin1(program.symbol),
            .run = [action = QPointer<QAction>(action)] {
                if (action) {
                    action->trigger();
                }
            },
        });
    }
    return items;
}

// Covers the registered entries only. Favourites are not in the register and keep the state they
// were created with.
void MenuBar::refresh()
{
    for (auto& [entry, action] : actions_) {
        action->setEnabled(commands_.isEnabled(entry, composeFocused()));
    }
}

// Throws away the old favourite entries and makes new ones, since both their order and their keys
// may have changed.
void MenuBar::buildFavorites()
{
    for (QAction* action : favoriteActions_) {
        mailbox_->removeAction(action);
        // Deletion is deferred, so an action stays valid if the rebuild starts while its own
        // signal is still being handled.
        action->deleteLater();
    }
    favoriteActions_.clear();
    // Ctrl+1 belongs to the unified inbox, so the first favourite gets Ctrl+2 and the third
    // Ctrl+4.
    int digit = 2;
    for (const Mailbox& favorite : commands_.favorites()) {
        auto* action = new QAction(MailboxName::pathTitle(favorite), mailbox_);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit++)));
        action->setShortcutContext(Qt::WindowShortcut);
        // The id is copied for the handler, which runs long after the loop's reference has gone.
        const std::int64_t id = favorite.id.value_or(0);
        connect(action, &QAction::triggered, this,
            [&list = model_.list(), id] { list.setSelection(MailboxSelection::favorite(id)); });
        // Each entry goes directly in front of the separator and so behind the one before it,
        // which keeps the favourites' order.
        mailbox_->insertAction(favoritesEnd_, action);
        favoriteActions_.push_back(action);
    }
    refresh();
}

// The titles come back through a callback, so the submenu keeps its old entries until showDrafts()
// replaces them.
void MenuBar::reloadDrafts()
{
    model_.openDrafts().titles(this, [this](std::vector<OpenDrafts::Title> drafts) { showDrafts(drafts); });
}

void MenuBar::showDrafts(const std::vector<OpenDrafts::Title>& drafts)
{
    // Clearing also deletes the old actions, which the menu owns, and their connections go with
    // them.
    drafts_->clear();
    if (drafts.empty()) {
        // With no drafts a disabled line stands in the submenu, so it does not open empty.
        drafts_->addAction(qtTrId("menu.drafts.empty"))->setEnabled(false);
        return;
    }
    for (const OpenDrafts::Title& draft : drafts) {
        connect(drafts_->addAction(draft.title), &QAction::triggered, this,
            [&starter = model_.draftStarter(), id = draft.id] { starter.openWindow(id); });
    }
}

// The Delete key arrives here even while a text field has the focus, because it is a shortcut of
// the whole window. A text field ends the method even when there is nothing to delete after the
// cursor, so the key cannot fall through and trash the selected messages.
void MenuBar::deleteOrEditText()
{
    // Delete keeps its meaning in a text field: the character after the cursor, or the selection.
    QWidget* focus = QApplication::focusWidget();
    if (auto* field = qobject_cast<QLineEdit*>(focus)) {
        field->del();
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        // textCursor() returns a copy, but deleting through it changes the document itself. A
        // selection is removed whole; otherwise the character after the cursor goes.
        text->textCursor().deleteChar();
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        plain->textCursor().deleteChar();
        return;
    }
    Commands& commands = model_.commands();
    if (commands.canPerform(ShortcutAction::deleteMessages)) {
        commands.perform(ShortcutAction::deleteMessages);
    }
}

}  // namespace corvane
