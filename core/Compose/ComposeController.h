#pragma once

#include "Compose/ComposeServices.h"
#include "Compose/Draft.h"
#include "Compose/DraftFiles.h"
#include "Compose/RichBody.h"
#include "CoreModel/Account.h"
#include "CoreModel/Identity.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class Clock;

// The editing state of one draft while its compose window is open: its sender, recipients,
// subject, body and files; it saves shortly after each edit, uploads now and then, and sends.
// Plain C++ over small interfaces; lives on one thread, which the scheduler calls back on.
// `changed` is called after an observed member takes a different value.
class ComposeController {
public:
    enum class SaveState { idle, saved, failed };

    struct Services {
        ComposeStore& store;
        ComposeHost& host;
        ComposeScheduler& scheduler;
        const Clock& clock;
    };

    static constexpr std::chrono::milliseconds shortDelay{300};
    static constexpr std::chrono::milliseconds normalDelay{1200};
    static constexpr std::chrono::seconds uploadInterval{20};

    // None when the store is not ready or the draft cannot be read.
    static std::unique_ptr<ComposeController> open(std::int64_t draftId, Services services);
    ~ComposeController();
    ComposeController(const ComposeController&) = delete;
    ComposeController& operator=(const ComposeController&) = delete;

    // The recipient field text: entries joined by ", ".
    static std::string format(const std::vector<EmailAddress>& addresses);

    std::function<void()> changed;

    std::int64_t draftId() const { return draftId_; }
    ComposeKind kind() const { return kind_; }
    const std::vector<Identity>& identities() const { return identities_; }
    const std::vector<Account>& accounts() const { return accounts_; }
    const std::optional<Identity>& expected() const { return expected_; }
    const Identity& selected() const { return selected_; }
    const std::string& to() const { return to_; }
    const std::string& cc() const { return cc_; }
    const std::string& bcc() const { return bcc_; }
    const std::string& subject() const { return subject_; }
    // Every assignment, also of the same text, asks for a save.
    void setTo(std::string text);
    void setCc(std::string text);
    void setBcc(std::string text);
    void setSubject(std::string text);
    bool showCc() const { return showCc_; }
    bool showBcc() const { return showBcc_; }
    // Once shown, the rows stay.
    void revealCc() { assign(showCc_, true); }
    void revealBcc() { assign(showBcc_, true); }
    bool isPlain() const { return isPlain_; }
    const std::vector<DraftAttachment>& attachments() const { return attachments_; }
    SaveState saveState() const { return saveState_; }
    const std::optional<std::string>& errorKey() const { return errorKey_; }
    bool confirmWarning() const { return confirmWarning_; }
    void dismissWarning() { assign(confirmWarning_, false); }
    bool attachmentReminder() const { return attachmentReminder_; }
    void dismissAttachmentReminder() { assign(attachmentReminder_, false); }
    void setIgnoreMissingAttachment() { ignoreMissingAttachment_ = true; }
    const std::optional<std::chrono::system_clock::time_point>& scheduledAt() const { return scheduledAt_; }
    void setScheduledAt(std::optional<std::chrono::system_clock::time_point> at) { scheduledAt_ = at; }
    const std::optional<int>& followUpDays() const { return followUpDays_; }
    void setFollowUpDays(std::optional<int> days) { assign(followUpDays_, days); }
    bool isSending() const { return isSending_; }
    const Draft& draft() const { return draft_; }
    // The body as loaded; the body whenever no editor is attached.
    const RichBody& initialBody() const { return initialBody_; }

    // The editor's document; the controller does not own it. Detach before it goes.
    void attachEditor(ComposeEditor* editor) { editor_ = editor; }
    // The first active account with the identity's account id.
    std::optional<Account> account(const Identity& identity) const;
    // Makes it the sender, swapping the signature when the account changes; saved and uploaded soon.
    void select(const Identity& identity);
    // The editor's text changed.
    void bodyDidChange();
    // Switches between rich and plain text and saves soon; nothing when it already is so. The
    // editor strips the formatting it shows.
    void setPlain(bool plain);
    // An editing command's failure, shown in the footer.
    void showError(std::string key) { assign(errorKey_, std::optional<std::string>(std::move(key))); }
    // A store that writes later reports a save it took and could not write.
    void saveDidFail() { assign(saveState_, SaveState::failed); }

    // Autosave, close and discard (ComposeSaving.cpp).
    bool save(bool upload);
    void close();
    void discard();
    bool isEmpty() const;
    bool closed() const { return closed_; }

    // Sending (ComposeSending.cpp). True when the message is queued. False when a check stops
    // it, the store refuses it, or the store's answer is still to come: isSending() stays true
    // until then, and the answer is announced through `changed` (closed() once queued, the error
    // key on a refusal).
    bool send(bool confirmed);
    std::vector<std::string> invalidRecipients() const;
    bool looksLikeMissingAttachment() const;

    // Attachments and inline images (ComposeAttachments.cpp).
    std::int64_t totalAttachmentBytes() const;
    void addFiles(const std::vector<std::filesystem::path>& files, bool inlineInText);
    // By value: callers pass an element of attachments(), which this replaces. The file goes once
    // a save without it has committed (the store removes it), or at once when no save listed it.
    void removeAttachment(DraftAttachment attachment);
    const std::map<std::string, DraftAttachment>& inlineImages() const { return inlineImages_; }
    // The attachment's file is not one sending can read (gone, or outside the draft's folder):
    // the message cannot go until the user removes it.
    bool isMissing(const DraftAttachment& attachment) const;

private:
    ComposeController(std::int64_t draftId, Services services, Draft draft);
    void load();
    // The store's answer to send().
    void didSend(std::int64_t opId, std::exception_ptr refusal, double delay,
        std::optional<std::chrono::system_clock::time_point> scheduledAt);
    template <class T>
    void assign(T& member, T value)
    {
        if (member != value) {
            member = std::move(value);
            if (changed) {
                changed();
            }
        }
    }
    void setField(std::string& field, std::string text);
    RichBody body() const;
    std::string ownText() const;
    void replaceSignature(std::int64_t accountId);
    void scheduleSave(bool uploadNow);
    void cancelSave();
    void autosave(bool uploadNow);
    // The draft's folder; a new one when the stored path is no draft folder.
    std::optional<std::filesystem::path> draftDirectory();
    // The drafts folder's files, or nothing without a data folder.
    std::optional<DraftFiles> draftFiles() const;
    std::optional<DraftAttachment> copyIntoDraft(const std::filesystem::path& file);
    void insertInline(const DraftAttachment& attachment, ComposeHost::ImageSize size);
    void adoptImages();
    // Forgets the inline images the body no longer shows: those not in `keep`.
    void dropUnusedImages(const std::vector<std::string>& keep);

    const std::int64_t draftId_;
    Services services_;
    ComposeKind kind_ = ComposeKind::newMessage;
    std::vector<Identity> identities_;
    std::vector<Account> accounts_;
    std::optional<Identity> expected_;
    Identity selected_;
    std::string to_;
    std::string cc_;
    std::string bcc_;
    std::string subject_;
    bool showCc_ = false;
    bool showBcc_ = false;
    bool isPlain_ = false;
    std::vector<DraftAttachment> attachments_;
    SaveState saveState_ = SaveState::idle;
    std::optional<std::string> errorKey_;
    bool confirmWarning_ = false;
    bool attachmentReminder_ = false;
    bool ignoreMissingAttachment_ = false;
    std::optional<std::chrono::system_clock::time_point> scheduledAt_;
    std::optional<int> followUpDays_;
    bool isSending_ = false;
    ComposeEditor* editor_ = nullptr;
    RichBody initialBody_;
    std::map<std::string, DraftAttachment> inlineImages_;
    Draft draft_;
    std::optional<ComposeScheduler::Token> saveTask_;
    // None until the first save with upload in this window.
    std::optional<std::chrono::system_clock::time_point> lastUpload_;
    bool loading_ = true;
    bool closed_ = false;
    // Cleared by the destructor: a scheduled save that outlives the controller does nothing.
    std::shared_ptr<ComposeController*> self_;
};

}  // namespace corvane
