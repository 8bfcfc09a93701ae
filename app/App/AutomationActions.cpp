/*
 * Carries out the rule and screener commands by giving work_ two functions for each: the first
 * reads and writes the store on the worker, the second takes the result and touches the list,
 * sidebar, notices and revision. What the first one needs, such as the time or the visible rows,
 * is captured before the hand-over, so it does not reach into the members from the worker.
 * Blocking can take two rounds: block() without a folder may end in a screenerBlockRequest_, and
 * confirmBlock() then calls block() again with the folder chosen.
 */
#include "App/AutomationActions.h"

#include "App/AppContext.h"
#include "App/LocaleNumber.h"
#include "App/StoreWorkRun.h"
#include "App/ListSelection.h"
#include "App/MailService.h"
#include "App/MailboxName.h"
#include "App/Notices.h"
#include "App/Rules/RuleText.h"
#include "App/SidebarState.h"
#include "Automation/RuleError.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerError.h"
#include "Automation/ScreenerStore.h"
#include "Database/Connection.h"
#include "Platform/Log.h"
#include "Storage/MailStore.h"

#include <utility>
#include <variant>

namespace corvane {

namespace {


// The listed messages of the account whose sender is the address, with the message itself: those
// that leave the screener list together.
std::set<std::int64_t> senderMessages(const MailStore& store, std::int64_t accountId, const std::string& address,
    const std::vector<std::int64_t>& listed, std::int64_t messageId)
{
    // Starts with the message itself, so the selection can still move past it when the read below
    // fails.
    std::set<std::int64_t> ids{messageId};
    try {
        ids.merge(store.database()->reader().read(
            [&](Connection& db) { return ScreenerStore::senderMessages(db, accountId, address, listed); }));
    } catch (...) {
        // Logged and not passed on: the set only decides what is selected next, and the caller's
        // approval or block must go ahead without it.
        Log::warning(
            Log::Category::app, "Avsändarens meddelanden kunde inte läsas: " + Log::describe(std::current_exception()));
    }
    return ids;
}

}  // namespace

AutomationActions::AutomationActions(
    AppContext& context, ListSelection& list, SidebarState& sidebar, Notices& notices, QObject* parent)
    : QObject(parent)
    , context_(context)
    , list_(list)
    , sidebar_(sidebar)
    , notices_(notices)
    , work_(context, *this, "automationskön")
{
}

AutomationActions::~AutomationActions()
{
    shutdown();
}

void AutomationActions::shutdown()
{
    work_.shutdown();
}

bool AutomationActions::showsScreener() const
{
    // The selection can be empty, so it is tested before its kind is read.
    return list_.selection() && list_.selection()->kind() == MailboxSelection::Kind::screener;
}

void AutomationActions::raiseRevision()
{
    // Counted up before the signal, so a slot that reads automationRevision() gets the new value.
    ++automationRevision_;
    emit automationRevisionChanged();
}

void AutomationActions::setScreenerBlockRequest(std::optional<ScreenerBlockRequest> request)
{
    // Clearing a request that is already empty ends here too, without a signal.
    if (request == screenerBlockRequest_) {
        return;
    }
    screenerBlockRequest_ = std::move(request);
    emit screenerBlockRequestChanged();
}

QString AutomationActions::saveFailure(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again to choose the text by
    // type. It must not be null, which std::rethrow_exception does not allow.
    try {
        std::rethrow_exception(error);
    } catch (const RuleError& refused) {
        return RuleText::error(refused.kind());
    } catch (...) {
        // A database failure says nothing about the rule itself.
        return qtTrId("rules.error.save");
    }
}

void AutomationActions::runRulesNow(std::optional<std::int64_t> ruleId)
{
    work_.run<RuleStore::RuleRun>(
        [ruleId](const MailStore& store) { return RuleStore(store).applyRulesToInbox(std::nullopt, ruleId); },
        [this](const AsyncResult<RuleStore::RuleRun>& result) {
            if (!result.succeeded()) {
                Log::error(Log::Category::app, "Reglerna kunde inte köras: " + Log::describe(result.error()));
                notices_.show(qtTrId("rules.error.run"), Notice::Style::failure);
                return;
            }
            if (MailService* mail = context_.mail()) {
                for (const AccountTree& tree : sidebar_.accountTrees()) {
                    // A tree whose account has no id is skipped, as there is nothing to kick. The
                    // number of matches plays no part: a run that matched 0 messages wakes the
                    // accounts as well.
                    if (tree.account.id) {
                        mail->kick(*tree.account.id);
                    }
                }
            }
            // The count is used twice: once to choose the plural form of the text and once, as
            // localised digits, to fill it in.
            notices_.show(
                qtTrId("rules.ran ", pluralCount(result.value().matchedMessages)).arg(localeNumber(result.value().matchedMessages)), Notice::Style::success);
        });
}

void AutomationActions::saveRule(MailRule rule, std::function<void(std::optional<QString>)> done)
{
    // The time is that of the call, not of the moment the worker reaches the rule, which can be
    // later when other work is queued ahead.
    work_.run<MailRule>([rule = std::move(rule), now = context_.clock()->now()](
                            const MailStore& store) { return RuleStore(store).saveRule(rule, now); },
        [done = std::move(done)](const AsyncResult<MailRule>& result) {
            if (result.succeeded()) {
                // done is called without a test, so the caller must pass a real function; an empty
                // std::function would throw here.
                done(std::nullopt);
                return;
            }
            Log::warning(Log::Category::app, "Regeln kunde inte sparas: " + Log::describe(result.error()));
            done(saveFailure(result.error()));
        });
}

void AutomationActions::setScreener(std::int64_t accountId, bool enabled)
{
    // Shared by the path without a store and the worker's answer. When the screener is no longer
    // in use its list cannot stay selected, so the selection falls back to the unified inbox.
    const auto finish = [this](bool inUse) {
        sidebar_.setScreenerInUse(inUse);
        if (!inUse && showsScreener()) {
            list_.setSelection(MailboxSelection::unifiedInbox());
        }
        raiseRevision();
    };
    if (!context_.state().store()) {
        finish(false);
        return;
    }
    work_.run<bool>(
        [accountId, enabled, now = context_.clock()->now()](const MailStore& store) {
            // A failed switch is only logged, and the state is read all the same, so the sidebar
            // follows what is stored and not what was asked for.
            try {
                ScreenerStore(store).setScreener(accountId, enabled, now);
            } catch (...) {
                Log::error(
                    Log::Category::app, "Screenern kunde inte slås om: " + Log::describe(std::current_exception()));
            }
            // Asked without an account id: the answer need not be the value of enabled, since
            // switching one account off can leave the screener in use. If this read throws, finish
            // gets false.
            return store.database()->reader().read([](Connection& db) { return ScreenerStore::screenerInUse(db); });
        },
        [finish](const AsyncResult<bool>& result) { finish(result.succeeded() && result.value()); });
}

void AutomationActions::setScreenerFolder(std::int64_t accountId, std::int64_t mailboxId)
{
    if (!context_.state().store()) {
        raiseRevision();
        return;
    }
    // The write has no result of its own, so std::monostate stands in as the value that marks
    // success.
    work_.run<std::monostate>(
        [accountId, mailboxId](const MailStore& store) {
            ScreenerStore(store).setScreenerFolder(accountId, mailboxId);
            return std::monostate{};
        },
        [this](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                notices_.show(qtTrId("screener.error.folder"), Notice::Style::failure);
            }
            // Raised after a failure too, so views reload and show the folder that is stored.
            raiseRevision();
        });
}

void AutomationActions::approveSender(const Message& message)
{
    // The id is dereferenced in the captures below, so a message without one must stop here.
    if (!message.id || !context_.state().store()) {
        return;
    }
    // The next selection comes from the list as it is now: the list's new rows may arrive before
    // the answer does, and then the leaving messages are no longer in it.
    work_.run<std::optional<std::int64_t>>(
        [accountId = message.accountId, address = message.fromAddr, id = *message.id, removal = list_.removal(),
            now = context_.clock()->now()](const MailStore& store) {
            // Read before the decision is written, while the sender's messages are still as the
            // list showed them. With 7, 8 and 9 visible and 7 and 8 from this sender, leaving is
            // {7, 8}, so the next selection must get past both.
            const std::set<std::int64_t> leaving = senderMessages(store, accountId, address, removal.visible, id);
            ScreenerStore(store).approveSender(accountId, address, now);
            return removal.selectionAfter(leaving);
        },
        [this, id = *message.id, address = message.fromAddr](const AsyncResult<std::optional<std::int64_t>>& result) {
            if (!result.succeeded()) {
                Log::error(Log::Category::app, "Avsändaren kunde inte godkännas: " + Log::describe(result.error()));
                notices_.show(qtTrId("screener.error.decide"), Notice::Style::failure);
            } else {
                // Where the message stays in view it stays selected; in the screener list the next one is.
                list_.setSelectedMessageId(showsScreener() ? result.value() : std::optional(id));
                notices_.show(
                    qtTrId("screener.approved ").arg(QString::fromStdString(address)), Notice::Style::success);
            }
            raiseRevision();
        });
}

void AutomationActions::blockSender(const Message& message)
{
    if (message.id) {
        // No folder is given, which lets block() use the account's own or ask for one.
        block(message.accountId, message.fromAddr, std::nullopt, *message.id);
    }
}

void AutomationActions::confirmBlock(const ScreenerBlockRequest& request, std::int64_t folderId)
{
    // The account, sender and message come from the request and not from the current selection,
    // which may have changed while the sheet was open.
    block(request.accountId, request.address, folderId, request.messageId);
}

void AutomationActions::block(
    std::int64_t accountId, const std::string& address, std::optional<std::int64_t> folderId, std::int64_t messageId)
{
    // What to select once the mail has left the list, and the folder it went to as the account's
    // settings now name it; nothing when the account has no folder yet and the user is to choose one.
    struct Blocked {
        // May be empty on a successful block. That differs from an empty outer optional, which
        // means that nothing was blocked and a folder is needed.
        std::optional<std::int64_t> nextSelection;
        // Stays empty when the settings cannot be read; the notice then carries an empty folder
        // name.
        std::optional<std::int64_t> folderId;
    };
    // The next selection comes from the list as it is now, as for an approval.
    work_.run<std::optional<Blocked>>(
        [accountId, address, folderId, messageId, removal = list_.removal(), now = context_.clock()->now()](
            const MailStore& store) -> std::optional<Blocked> {
            const ScreenerStore screener(store);
            Blocked blocked{.nextSelection = removal.selectionAfter(
                                senderMessages(store, accountId, address, removal.visible, messageId))};
            try {
                screener.blockSender(accountId, address, folderId, now);
            } catch (const ScreenerError& error) {
                // Only a missing folder that the caller did not supply becomes a question. With
                // folderId empty, noFolder leads to the request; with folderId 5 the same error is
                // thrown on and ends in the failure notice, so the user is not asked again in a
                // circle.
                if (!folderId && error.kind() == ScreenerError::Case::noFolder) {
                    return std::nullopt;
                }
                throw;
            }
            // The block is already stored at this point, so a failed read must not turn it into a
            // failure. Only the folder's name in the notice depends on it.
            try {
                blocked.folderId = screener.screenerSettings(accountId).blockedFolderId;
            } catch (...) {
                Log::warning(
                    Log::Category::app, "Screenerns mapp kunde inte läsas: " + Log::describe(std::current_exception()));
            }
            return blocked;
        },
        [this, accountId, address, messageId](const AsyncResult<std::optional<Blocked>>& result) {
            if (!result.succeeded()) {
                Log::error(Log::Category::app, "Avsändaren kunde inte blockeras: " + Log::describe(result.error()));
                notices_.show(qtTrId("screener.error.decide"), Notice::Style::failure);
                raiseRevision();
                return;
            }
            if (!result.value()) {
                // Selection, notice and revision are left alone, because nothing has been decided
                // yet; confirmBlock() brings the second round.
                setScreenerBlockRequest(
                    ScreenerBlockRequest{.accountId = accountId, .address = address, .messageId = messageId});
                return;
            }
            const Blocked& blocked = *result.value();
            // Set whichever list is shown, unlike after an approval, where the message can stay in
            // view outside the screener list.
            list_.setSelectedMessageId(blocked.nextSelection);
            // The sidebar may not know the folder, and then the title is left empty as well.
            const std::optional<Mailbox> folder = blocked.folderId ? sidebar_.mailbox(*blocked.folderId) : std::nullopt;
            notices_.show(qtTrId("screener.blocked ")
                              .arg(QString::fromStdString(address), folder ? MailboxName::title(*folder) : QString()),
                Notice::Style::success);
            if (MailService* mail = context_.mail()) {
                // Only this account had mail blocked, so the others are not woken as they are
                // after a rule run.
                mail->kick(accountId);
            }
            raiseRevision();
        });
}

void AutomationActions::resetScreenerSender(const Screener::Sender& sender)
{
    if (!context_.state().store()) {
        raiseRevision();
        return;
    }
    // A failed reset is logged without a notice, and the revision is raised either way so the
    // views show whether the sender is still there.
    work_.run<std::monostate>(
        [accountId = sender.accountId, address = sender.address](const MailStore& store) {
            ScreenerStore(store).resetSender(accountId, address);
            return std::monostate{};
        },
        [this](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                Log::warning(Log::Category::app, "Avsändaren kunde inte glömmas: " + Log::describe(result.error()));
            }
            raiseRevision();
        });
}

}  // namespace corvane
