/*
 * Checks a message, saves its draft and hands it to the store's send queue. In send the checks run
 * in a fixed order and the first that fails ends the call, with errors going to errorKey_ and
 * questions for the user to attachmentReminder_ and confirmWarning_. After that isSending_ is held
 * until the store's answer reaches didSend, which may happen before sendDraft returns. An accepted
 * send sets closed_; a refused one leaves the session open with an error key.
 */
#include "Compose/ComposeController.h"

#include "Automation/ScheduledSendError.h"
#include "Compose/AttachmentReminder.h"
#include "Compose/DraftError.h"
#include "Compose/UndoSendSetting.h"
#include "MIME/MIME.h"
#include "MIME/OutgoingError.h"
#include "MIME/SendableAddress.h"
#include "Platform/Clock.h"
#include "Senders/SenderPolicy.h"

#include <algorithm>

namespace corvane {

namespace {

// Entries split at commas outside double quotes, trimmed of horizontal blanks; empty ones left out.
std::vector<std::string> entries(std::string_view text)
{
    std::vector<std::string> result;
    std::string piece;
    bool quoted = false;
    // Trims the piece gathered so far, keeps it if anything is left, and clears it for the next
    // entry.
    const auto finish = [&] {
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        auto first = piece.begin();
        auto last = piece.end();
        while (first != last && blank(*first)) {
            ++first;
        }
        while (last != first && blank(*(last - 1))) {
            --last;
        }
        if (first != last) {
            result.emplace_back(first, last);
        }
        piece.clear();
    };
    for (const char c : text) {
        // The quote marks stay in the entry: "Kundservice, Nord", Lager gives two entries, the
        // first with its comma and quotes. After an unclosed quote the rest of the text is one
        // entry.
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == ',' && !quoted) {
            finish();
        } else {
            piece += c;
        }
    }
    // The last entry has no comma after it to finish it.
    finish();
    return result;
}

// What sending will refuse, said before the send is queued: the serialiser makes the same check,
// but its refusal would only show as a failed send. Nothing when every address can go.
std::optional<std::string> unsendableAddressesKey(const std::vector<EmailAddress>& addresses)
{
    bool international = false;
    for (const EmailAddress& address : addresses) {
        try {
            MIME::sendableAddress(address.address);
        } catch (const MIME::OutgoingError& refusal) {
            if (refusal.kind() != MIME::OutgoingError::Case::internationalAddress) {
                return "compose.error.invalidRecipients";
            }
            // Only noted, because an address refused for another reason decides the key even if it
            // comes later in the list.
            international = true;
        }
    }
    return international ? std::optional<std::string>("compose.error.internationalRecipient") : std::nullopt;
}

// An exception_ptr can only be examined by throwing it again. `error` must not be null; didSend
// calls this only with a refusal. Kinds not singled out below fall through to the general save
// error.
std::string errorKeyFor(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ScheduledSendError& failure) {
        if (failure.kind() == ScheduledSendError::Case::timeInPast) {
            return "compose.error.schedulePast";
        }
    } catch (const SenderPolicy::SenderError&) {
        return "compose.error.sender";
    } catch (const DraftError& failure) {
        if (failure.kind() == DraftError::Case::noRecipients) {
            return "compose.error.noRecipients";
        }
    } catch (...) {
    }
    return "compose.error.save";
}

}  // namespace

std::vector<std::string> ComposeController::invalidRecipients() const
{
    std::vector<std::string> invalid;
    for (const auto* field : {&to_, &cc_, &bcc_}) {
        for (auto& entry : entries(*field)) {
            // Each entry is parsed on its own, so one that yields no address is found and can be
            // named even when others in the field are good.
            if (MIME::parseAddressList(entry).empty()) {
                invalid.push_back(std::move(entry));
            }
        }
    }
    return invalid;
}

// An inline image counts as an attachment here, so a body that shows one gives no reminder.
bool ComposeController::looksLikeMissingAttachment() const
{
    return attachments_.empty() && inlineImages_.empty() && AttachmentReminder::mentionsAttachment(ownText());
}

// `confirmed` answers only the sender warning; the attachment reminder is passed through
// ignoreMissingAttachment_.
bool ComposeController::send(bool confirmed)
{
    // Clears the error of an earlier attempt, so what shows afterwards belongs to this one.
    assign(errorKey_, std::optional<std::string>());
    if (!invalidRecipients().empty()) {
        assign(errorKey_, std::optional<std::string>("compose.error.invalidRecipients"));
        return false;
    }
    std::vector<EmailAddress> addresses;
    for (const std::string* field : {&to_, &cc_, &bcc_}) {
        const std::vector<EmailAddress> parsed = MIME::parseAddressList(*field);
        addresses.insert(addresses.end(), parsed.begin(), parsed.end());
    }
    if (const std::optional<std::string> key = unsendableAddressesKey(addresses)) {
        assign(errorKey_, key);
        return false;
    }
    // Blank fields hold no invalid entry and no unsendable address, so a message without
    // recipients passes both checks above and stops here.
    if (addresses.empty()) {
        assign(errorKey_, std::optional<std::string>("compose.error.noRecipients"));
        return false;
    }
    // The store would refuse it too, but a store that writes later would only say so after the
    // window has closed.
    if (std::any_of(attachments_.begin(), attachments_.end(),
            [&](const DraftAttachment& attachment) { return isMissing(attachment); })) {
        assign(errorKey_, std::optional<std::string>("compose.error.attachmentMissing"));
        return false;
    }
    if (!ignoreMissingAttachment_ && looksLikeMissingAttachment()) {
        assign(attachmentReminder_, true);
        return false;
    }
    if (SenderPolicy::warning(selected_, expected_) && !confirmed) {
        assign(confirmWarning_, true);
        return false;
    }
    if (!services_.host.storeReady()) {
        return false;
    }
    // Set before the save, because close leaves the draft alone while it holds. Each failure below
    // must therefore clear it again.
    assign(isSending_, true);
    // An autosave still pending could otherwise write the draft after the send was queued.
    cancelSave();
    if (!save(false)) {
        assign(errorKey_, std::optional<std::string>("compose.error.save"));
        assign(isSending_, false);
        return false;
    }
    // The scheduled time must lie after the undo window: with a delay of 10 seconds, a time 5 or
    // exactly 10 seconds ahead is refused.
    const double delay = UndoSendSetting::seconds(services_.host.numberSetting(UndoSendSetting::key));
    // The store refuses such a time too, but a store that writes later would only say so after
    // the window has closed.
    if (scheduledAt_ && *scheduledAt_ <= Clock::after(services_.clock.now(), delay)) {
        assign(errorKey_, std::optional<std::string>("compose.error.schedulePast"));
        assign(isSending_, false);
        return false;
    }
    // Days become seconds: 3 days give 259200.
    const std::optional<double> followUp
        = followUpDays_ ? std::optional<double>(*followUpDays_ * 86400.0) : std::nullopt;
    // The answer finds this controller only while it exists.
    const std::weak_ptr<ComposeController*> self = self_;
    // The scheduled time is copied into the answer, so didSend reports the one this send was
    // queued with even if scheduledAt_ has changed since.
    services_.store.sendDraft(draftId_, delay, scheduledAt_, followUp, services_.clock.now(),
        [self, delay, scheduledAt = scheduledAt_](std::int64_t opId, std::exception_ptr refusal) {
            if (const auto alive = self.lock(); alive && *alive) {
                (*alive)->didSend(opId, refusal, delay, scheduledAt);
            }
        });
    // True only if the store accepted the send within the call. For a store that answers later
    // this is false although nothing failed, and isSending_ stays set until didSend runs.
    return closed_;
}

void ComposeController::didSend(std::int64_t opId, std::exception_ptr refusal, double delay,
    std::optional<std::chrono::system_clock::time_point> scheduledAt)
{
    if (refusal) {
        // The draft stays as saved before the send, and the window stays open to show why.
        assign(errorKey_, std::optional<std::string>(errorKeyFor(refusal)));
        assign(isSending_, false);
        return;
    }
    // closed_ is set before isSending_ is cleared, so there is no moment between them when close
    // would save the draft again.
    closed_ = true;
    services_.host.didQueueSend(opId, draftId_, subject_, selected_.accountId, delay, scheduledAt);
    assign(isSending_, false);
}

}  // namespace corvane
