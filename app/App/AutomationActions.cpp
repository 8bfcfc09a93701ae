#include "App/AutomationActions.h"

#include "App/AppModel.h"
#include "App/MailboxName.h"
#include "Automation/RuleError.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerStore.h"
#include "Platform/Log.h"
#include "Storage/MessageStore.h"

#include <QLocale>

#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "app";

bool showsScreener(const AppModel& model)
{
    return model.selection() && model.selection()->kind() == MailboxSelection::Kind::screener;
}

QString ruleErrorText(RuleError::Case kind)
{
    switch (kind) {
    case RuleError::Case::emptyName:
        return qtTrId("rules.error.emptyName");
    case RuleError::Case::noConditions:
        return qtTrId("rules.error.noConditions");
    case RuleError::Case::emptyConditionValue:
        return qtTrId("rules.error.emptyValue");
    case RuleError::Case::noActions:
        return qtTrId("rules.error.noActions");
    case RuleError::Case::targetNeedsAccount:
        return qtTrId("rules.error.needsAccount");
    case RuleError::Case::invalidTarget:
        return qtTrId("rules.error.invalidTarget");
    case RuleError::Case::deletingTarget:
        return qtTrId("rules.error.deletingTarget");
    }
    return qtTrId("rules.error.save");
}

}  // namespace

QString AutomationActions::folderTitle(std::optional<std::int64_t> mailboxId) const
{
    for (const AccountTree& tree : model_.accountTrees()) {
        for (const Mailbox& mailbox : tree.mailboxes) {
            if (mailboxId && mailbox.id == mailboxId) {
                return MailboxName::title(mailbox);
            }
        }
    }
    return {};
}

AutomationActions::AutomationActions(AppModel& model, std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent)
    , model_(model)
    , clock_(std::move(clock))
{
}

AutomationActions::~AutomationActions()
{
    shutdown();
}

void AutomationActions::shutdown()
{
    stopped_ = true;
    worker_.cancel();
}

template <class Value, class Work, class Done>
void AutomationActions::run(Work work, Done done)
{
    const MailStore* store = model_.state().store();
    if (!store) {
        return;
    }
    worker_.post([this, store = *store, work = std::move(work), done = std::move(done)](std::stop_token) mutable {
        std::optional<AsyncResult<Value>> result;
        try {
            result.emplace(AsyncResult<Value>::success(work(store)));
        } catch (...) {
            result.emplace(AsyncResult<Value>::failure(std::current_exception()));
        }
        // Dropped with this object; the model stops the worker before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done), result = std::move(*result)] {
                if (!stopped_) {
                    done(result);
                }
            },
            Qt::QueuedConnection);
    });
}

void AutomationActions::raiseRevision()
{
    ++automationRevision_;
    emit automationRevisionChanged();
}

void AutomationActions::setScreenerBlockRequest(std::optional<ScreenerBlockRequest> request)
{
    if (request == screenerBlockRequest_) {
        return;
    }
    screenerBlockRequest_ = std::move(request);
    emit screenerBlockRequestChanged();
}

QString AutomationActions::saveFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RuleError& refused) {
        return ruleErrorText(refused.kind());
    } catch (...) {
        // A database failure says nothing about the rule itself.
        return qtTrId("rules.error.save");
    }
}

void AutomationActions::runRulesNow(std::optional<std::int64_t> ruleId)
{
    run<RuleStore::RuleRun>(
        [ruleId](const MailStore& store) { return RuleStore(store).applyRulesToInbox(std::nullopt, ruleId); },
        [this](const AsyncResult<RuleStore::RuleRun>& result) {
            if (!result.succeeded()) {
                Log::error(logCategory, "Reglerna kunde inte köras: " + Log::describe(result.error()));
                model_.show(qtTrId("rules.error.run"), Notice::Style::failure);
                return;
            }
            if (MailService* mail = model_.mail()) {
                for (const AccountTree& tree : model_.accountTrees()) {
                    if (tree.account.id) {
                        mail->kick(*tree.account.id);
                    }
                }
            }
            model_.show(qtTrId("rules.ran ").arg(QLocale().toString(static_cast<qlonglong>(result.value().matchedMessages))),
                Notice::Style::success);
        });
}

void AutomationActions::saveRule(MailRule rule, std::function<void(std::optional<QString>)> done)
{
    run<MailRule>([rule = std::move(rule), now = clock_->now()](
                      const MailStore& store) { return RuleStore(store).saveRule(rule, now); },
        [done = std::move(done)](const AsyncResult<MailRule>& result) {
            if (result.succeeded()) {
                done(std::nullopt);
                return;
            }
            Log::warning(logCategory, "Regeln kunde inte sparas: " + Log::describe(result.error()));
            done(saveFailure(result.error()));
        });
}

void AutomationActions::setScreener(std::int64_t accountId, bool enabled)
{
    const auto finish = [this](bool inUse) {
        model_.setScreenerInUse(inUse);
        if (!inUse && showsScreener(model_)) {
            model_.setSelection(MailboxSelection::unifiedInbox());
        }
        raiseRevision();
    };
    if (!model_.state().store()) {
        finish(false);
        return;
    }
    run<bool>(
        [accountId, enabled, now = clock_->now()](const MailStore& store) {
            try {
                ScreenerStore(store).setScreener(accountId, enabled, now);
            } catch (...) {
                Log::error(logCategory, "Screenern kunde inte slås om: " + Log::describe(std::current_exception()));
            }
            return store.database()->reader().read([](Connection& db) { return ScreenerStore::screenerInUse(db); });
        },
        [finish](const AsyncResult<bool>& result) { finish(result.succeeded() && result.value()); });
}

void AutomationActions::setScreenerFolder(std::int64_t accountId, std::int64_t mailboxId)
{
    if (!model_.state().store()) {
        raiseRevision();
        return;
    }
    run<std::monostate>(
        [accountId, mailboxId](const MailStore& store) {
            ScreenerStore(store).setScreenerFolder(accountId, mailboxId);
            return std::monostate{};
        },
        [this](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                model_.show(qtTrId("screener.error.folder"), Notice::Style::failure);
            }
            raiseRevision();
        });
}

std::set<std::int64_t> AutomationActions::senderMessageIds(const Message& message) const
{
    std::set<std::int64_t> ids;
    if (const MailStore* store = model_.state().store()) {
        try {
            ids = store->database()->reader().read([&](Connection& db) {
                return ScreenerStore::senderMessages(db, message.accountId, message.fromAddr, model_.visibleMessageIds());
            });
        } catch (...) {
            Log::warning(logCategory, "Avsändarens meddelanden kunde inte läsas: " + Log::describe(std::current_exception()));
        }
    }
    if (message.id) {
        ids.insert(*message.id);
    }
    return ids;
}

void AutomationActions::approveSender(const Message& message)
{
    if (!message.id || !model_.state().store()) {
        return;
    }
    const std::optional<std::int64_t> next
        = showsScreener(model_) ? model_.selectionAfterRemoving(senderMessageIds(message)) : std::nullopt;
    run<std::monostate>(
        [accountId = message.accountId, address = message.fromAddr, now = clock_->now()](const MailStore& store) {
            ScreenerStore(store).approveSender(accountId, address, now);
            return std::monostate{};
        },
        [this, next, id = *message.id, address = message.fromAddr](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                Log::error(logCategory, "Avsändaren kunde inte godkännas: " + Log::describe(result.error()));
                model_.show(qtTrId("screener.error.decide"), Notice::Style::failure);
            } else {
                // Where the message stays in view it stays selected; in the screener list the next one is.
                model_.setSelectedMessageId(showsScreener(model_) ? next : std::optional(id));
                model_.show(qtTrId("screener.approved ").arg(QString::fromStdString(address)), Notice::Style::success);
            }
            raiseRevision();
        });
}

void AutomationActions::blockSender(const Message& message)
{
    const MailStore* store = model_.state().store();
    if (!message.id || !store) {
        return;
    }
    std::optional<std::int64_t> folder;
    try {
        folder = ScreenerStore(*store).screenerSettings(message.accountId).blockedFolderId;
    } catch (...) {
        Log::warning(logCategory, "Screenerns inställningar kunde inte läsas: " + Log::describe(std::current_exception()));
    }
    if (!folder) {
        setScreenerBlockRequest(
            ScreenerBlockRequest{.accountId = message.accountId, .address = message.fromAddr, .messageId = *message.id});
        return;
    }
    block(message.accountId, message.fromAddr, std::nullopt, senderMessageIds(message));
}

void AutomationActions::confirmBlock(const ScreenerBlockRequest& request, std::int64_t folderId)
{
    std::optional<Message> message;
    if (const MailStore* store = model_.state().store()) {
        try {
            message = MessageStore(*store).message(request.messageId);
        } catch (...) {
            Log::warning(logCategory, "Meddelandet kunde inte läsas: " + Log::describe(std::current_exception()));
        }
    }
    block(request.accountId, request.address, folderId,
        message ? senderMessageIds(*message) : std::set<std::int64_t>{request.messageId});
}

void AutomationActions::block(std::int64_t accountId, const std::string& address,
    std::optional<std::int64_t> folderId, const std::set<std::int64_t>& removing)
{
    if (!model_.state().store()) {
        return;
    }
    const std::optional<std::int64_t> next = model_.selectionAfterRemoving(removing);
    // Answers the folder the mail went to, as the account's settings now name it.
    run<std::optional<std::int64_t>>(
        [accountId, address, folderId, now = clock_->now()](const MailStore& store) {
            const ScreenerStore screener(store);
            screener.blockSender(accountId, address, folderId, now);
            try {
                return screener.screenerSettings(accountId).blockedFolderId;
            } catch (...) {
                return std::optional<std::int64_t>();
            }
        },
        [this, next, accountId, address](const AsyncResult<std::optional<std::int64_t>>& result) {
            if (!result.succeeded()) {
                Log::error(logCategory, "Avsändaren kunde inte blockeras: " + Log::describe(result.error()));
                model_.show(qtTrId("screener.error.decide"), Notice::Style::failure);
                raiseRevision();
                return;
            }
            model_.setSelectedMessageId(next);
            model_.show(qtTrId("screener.blocked ").arg(QString::fromStdString(address), folderTitle(result.value())),
                Notice::Style::success);
            if (MailService* mail = model_.mail()) {
                mail->kick(accountId);
            }
            raiseRevision();
        });
}

void AutomationActions::resetScreenerSender(const Screener::Sender& sender)
{
    if (!model_.state().store()) {
        raiseRevision();
        return;
    }
    run<std::monostate>(
        [accountId = sender.accountId, address = sender.address](const MailStore& store) {
            ScreenerStore(store).resetSender(accountId, address);
            return std::monostate{};
        },
        [this](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                Log::warning(logCategory, "Avsändaren kunde inte glömmas: " + Log::describe(result.error()));
            }
            raiseRevision();
        });
}

}  // namespace corvane
