/*
 * Reads and writes the signatures and templates on a worker and converts between QString and the
 * store's UTF-8 strings. Each operation passes run() a piece of work and a callback; run() refuses
 * both when the store is not ready, and otherwise queues the work and guards the callback against
 * a receiver that is gone. The work runs after the call has returned, so its lambdas capture their
 * input by value.
 */
#include "App/Settings/StoredTexts.h"

#include "App/AppContext.h"
#include "App/StoreWorkRun.h"
#include "Compose/MailTemplate.h"
#include "Compose/SignatureStore.h"
#include "Compose/TemplateStore.h"
#include "Storage/MailStore.h"

#include <QPointer>

#include <utility>

namespace corvane {

namespace {

// The stored update time is not carried over, as TemplateText has no field for it.
TemplateText fromStored(const MailTemplate& stored)
{
    return TemplateText{
        .id = stored.id,
        .name = QString::fromStdString(stored.name),
        .subject = QString::fromStdString(stored.subject),
        .body = QString::fromStdString(stored.body),
        .createdAt = stored.createdAt,
    };
}

}  // namespace

StoredTexts::StoredTexts(AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
    , work_(context, *this, "inställningstexter")
{
}

StoredTexts::~StoredTexts()
{
    // The owner may have called shutdown() already, so stopping work_ a second time has to be
    // harmless.
    shutdown();
}

void StoredTexts::shutdown()
{
    work_.shutdown();
}

void StoredTexts::waitForWork()
{
    work_.waitUntilIdle();
}

bool StoredTexts::available() const
{
    return context_.state().kind() == AppContext::State::Kind::ready && context_.state().store();
}

// The path shared by the five operations: `work` produces a Value on the worker, and `done`
// receives it wrapped in an AsyncResult. When this returns false, `done` is dropped without being
// called, so a caller must not wait for it.
template <class Value, class Work>
bool StoredTexts::run(QObject* receiver, Work work, Done<Value> done)
{
    if (!available()) {
        return false;
    }
    // The receiver is checked on the GUI thread, where it is destroyed.
    return work_.run<Value>(std::move(work),
        [receiver = QPointer(receiver), done = std::move(done)](const AsyncResult<Value>& result) {
            // QPointer becomes null when the receiver is destroyed. Callbacks commonly capture the
            // receiver itself, so calling one after that would use a dead object.
            if (receiver) {
                done(result);
            }
        });
}

bool StoredTexts::signature(std::int64_t accountId, QObject* receiver, Done<QString> done)
{
    return run<QString>(
        receiver,
        [accountId](const MailStore& store) {
            return QString::fromStdString(SignatureStore(store).signature(accountId));
        },
        std::move(done));
}

bool StoredTexts::setSignature(const QString& text, std::int64_t accountId, QObject* receiver,
    Done<std::monostate> done)
{
    // The text is converted while the lambda is being made, on the calling thread, so the worker
    // has its own copy and later edits do not affect the write.
    return run<std::monostate>(
        receiver,
        [text = text.toStdString(), accountId](const MailStore& store) {
            SignatureStore(store).setSignature(text, accountId);
            // A write has no result of its own; the monostate fills the Value, and the receiver
            // learns only whether the work succeeded.
            return std::monostate();
        },
        std::move(done));
}

bool StoredTexts::templates(QObject* receiver, Done<std::vector<TemplateText>> done)
{
    return run<std::vector<TemplateText>>(
        receiver,
        [](const MailStore& store) {
            std::vector<TemplateText> texts;
            // Converted on the worker, so the GUI thread receives finished values. The order is
            // the one TemplateStore returns.
            for (const MailTemplate& stored : TemplateStore(store).templates()) {
                texts.push_back(fromStored(stored));
            }
            return texts;
        },
        std::move(done));
}

bool StoredTexts::saveTemplate(const TemplateText& text, QObject* receiver, Done<TemplateText> done)
{
    // A missing id is passed on as it is. TemplateText carries no update time, so both times are
    // filled from createdAt.
    const MailTemplate mailTemplate{
        .id = text.id,
        .name = text.name.toStdString(),
        .subject = text.subject.toStdString(),
        .body = text.body.toStdString(),
        .createdAt = text.createdAt,
        .updatedAt = text.createdAt,
    };
    // The answer is built from what the store returns, not from the input, so the receiver should
    // replace its own copy with it.
    return run<TemplateText>(
        receiver,
        [mailTemplate](const MailStore& store) { return fromStored(TemplateStore(store).saveTemplate(mailTemplate)); },
        std::move(done));
}

bool StoredTexts::deleteTemplate(std::int64_t id, QObject* receiver, Done<std::monostate> done)
{
    // The id is captured by value, and the answer carries no data, as with setSignature().
    return run<std::monostate>(
        receiver,
        [id](const MailStore& store) {
            TemplateStore(store).deleteTemplate(id);
            return std::monostate();
        },
        std::move(done));
}

}  // namespace corvane
