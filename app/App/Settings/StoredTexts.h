#pragma once

#include "App/AsyncResult.h"
#include "App/StoreWork.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

class AppContext;
class MailStore;

// A stored message template as the settings edit it.
struct TemplateText {
    // None until stored.
    std::optional<std::int64_t> id;
    QString name;
    QString subject;
    QString body;
    std::chrono::system_clock::time_point createdAt;
};

// The texts the settings panes edit in the store: each account's signature and the message
// templates. Every operation runs on this object's worker, one at a time in the order given, and
// answers on the GUI thread through `receiver`, unless the receiver has gone by then. Nothing runs
// while the store is not ready: the call answers nothing and returns false.
//
// GUI thread only.
class StoredTexts : public QObject {
    Q_OBJECT

public:
    explicit StoredTexts(AppContext& context, QObject* parent = nullptr);
    // shutdown().
    ~StoredTexts() override;

    // Stops the worker: the write under way finishes, those queued are dropped, and no answer
    // arrives afterwards.
    void shutdown();
    // Blocks until the work queued before the call has finished. For tests.
    void waitForWork();

    // Whether the store is open, so the operations below run.
    bool available() const;

    template <class Value>
    using Done = std::function<void(const AsyncResult<Value>&)>;

    // Empty when the account has none.
    bool signature(std::int64_t accountId, QObject* receiver, Done<QString> done);
    // Windows line ends are stored as line feeds.
    bool setSignature(const QString& text, std::int64_t accountId, QObject* receiver, Done<std::monostate> done);
    // By name without regard to letter case.
    bool templates(QObject* receiver, Done<std::vector<TemplateText>> done);
    // Stores the name trimmed; answers with what was stored, with its id.
    bool saveTemplate(const TemplateText& text, QObject* receiver, Done<TemplateText> done);
    bool deleteTemplate(std::int64_t id, QObject* receiver, Done<std::monostate> done);

private:
    template <class Value, class Work>
    bool run(QObject* receiver, Work work, Done<Value> done);

    AppContext& context_;
    StoreWork work_;
};

}  // namespace corvane
