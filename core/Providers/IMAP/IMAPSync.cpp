/*
 * Owns the account's main connection: opens it on demand, lets one operation at a time use it and
 * discards it on any failure. Server work reaches withConnectedClient through the header's
 * withClient template; it takes the lock, reuses or creates client_, runs the callback and
 * releases the lock on both ways out. close() takes the same lock, so it cannot pull the
 * connection from under a running operation.
 */
#include "Providers/IMAP/IMAPSync.h"

#include "CoreModel/AccountProblem.h"
#include "Ingestion/Ingestion.h"
#include "Platform/Log.h"
#include "Providers/MailServerError.h"

#include <exception>
#include <stdexcept>

namespace corvane {

IMAPSync::IMAPSync(std::int64_t accountId, MailStore store, std::int64_t initialCount, bool serverSavesSent,
    std::shared_ptr<SMTPClient> smtp, CredentialsSource credentials, ClientFactory makeClient)
    : accountId_(accountId)
    , store_(std::move(store))
    , initialCount_(initialCount)
    , serverSavesSent_(serverSavesSent)
    , smtp_(std::move(smtp))
    , credentials_(std::move(credentials))
    , makeClient_(std::move(makeClient))
{
    if (initialCount_ < 0) {
        throw std::invalid_argument("initialCount must not be negative");
    }
    if (!smtp_) {
        throw std::invalid_argument("an SMTP client is required");
    }
}

IMAPSync::~IMAPSync() = default;

std::unique_ptr<IMAPClient> IMAPSync::connectedClient(std::stop_token stop) const
{
    std::unique_ptr<IMAPClient> client = makeClient_();
    const MailCredentials credentials = credentials_();
    client->connect(credentials, stop);
    return client;
}

void IMAPSync::withConnectedClient(std::stop_token stop, const std::function<void(IMAPClient&)>& operation)
{
    // Stays outside the try: if the wait throws, the handler must not release a lock that was
    // never taken.
    lock_.acquire(stop);
    bool loggingIn = false;
    try {
        if (!client_) {
            loggingIn = true;
            client_ = connectedClient(stop);
            loggingIn = false;
        }
        operation(*client_);
    } catch (...) {
        // Still null when the login itself failed, because the assignment never happened;
        // connectedClient's own unique_ptr has then already destroyed the new client.
        if (client_) {
            client_->disconnect();
            client_.reset();
        }
        lock_.release();
        // Only the login step can tell that the password is refused: a broken connection, a
        // certificate or a command's failure must never halt the account.
        if (loggingIn) {
            // Rethrows the current exception only to inspect its type; these inner handlers
            // swallow it again.
            try {
                throw;
            } catch (const MailServerError& error) {
                if (error.kind() == MailServerError::Case::wrongPassword) {
                    try {
                        Ingestion(store_).setProblem(AccountProblem::passwordRejected, accountId_);
                    } catch (const std::exception& writeError) {
                        Log::warning("sync", "Kunde inte spara kontoproblemet: " + std::string(writeError.what()));
                    }
                }
            } catch (...) {
            }
        }
        // The inner handlers are done, so this passes on the original failure even if storing the
        // problem failed as well.
        throw;
    }
    lock_.release();
}

void IMAPSync::close() noexcept
{
    lock_.acquire();
    if (client_) {
        client_->disconnect();
        // Leaves the engine usable: a later operation finds no client and logs in again.
        client_.reset();
    }
    lock_.release();
}

}  // namespace corvane
