#pragma once

#include "App/Print/PrintScope.h"
#include "App/Print/PrintablePage.h"
#include "App/WorkQueue.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class AppContext;
class ReaderContent;

// The printable pages of a message or its conversation, and the flag that keeps a second print or
// export from starting while one is being prepared. A page is built the way the reader shows the
// message: the body downloaded first when it never was, the HTML sanitised with the message's
// remote-image permission (plain text when the sanitiser refuses it), inline raster images
// embedded, and a header of sender, recipients, date and attachment names.
//
// Lives on the GUI thread; every member is called there and answers there. Reads and sanitising run
// on the object's worker.
class PrintPreparation : public QObject {
    Q_OBJECT

public:
    template <class Value>
    using Done = std::function<void(Value)>;

    PrintPreparation(AppContext& context, ReaderContent& content, QObject* parent = nullptr);
    // shutdown().
    ~PrintPreparation() override;
    // Drops queued work and joins the worker; nothing answers afterwards.
    void shutdown();

    bool isPreparingPrint() const noexcept { return preparing_; }
    // Accepts a request unless one is being prepared; true when accepted.
    bool begin();
    // The accepted request has ended, in any outcome.
    void end();

    // Nothing without a ready store or when the message cannot be read.
    void printDocument(std::int64_t messageId, QObject* receiver, Done<std::optional<PrintablePage>> done);
    // The pages of the message or of its conversation in order; messages without a page are left out.
    void pages(std::int64_t messageId, PrintScope scope, QObject* receiver, Done<std::vector<PrintablePage>> done);
    // The message's subject, or the text for no subject when it has none or cannot be read.
    void printTitle(std::int64_t messageId, QObject* receiver, Done<QString> done);

    // Blocks until the queued reads have run; their answers are then posted. For tests.
    void waitForWork() { work_.waitUntilIdle(); }

signals:
    void preparingChanged();

private:
    struct Build;
    void continueBuild(std::shared_ptr<Build> build);
    void embedNextImage(std::shared_ptr<Build> build);
    // `found` is false when the message has no page.
    void finishBuild(std::shared_ptr<Build> build, bool found);
    void collect(std::vector<std::int64_t> ids, std::size_t next, std::vector<PrintablePage> found, QObject* receiver,
        Done<std::vector<PrintablePage>> done);

    AppContext& context_;
    ReaderContent& content_;
    bool preparing_ = false;
    WorkQueue work_{"utskrift", 1};
};

}  // namespace corvane
