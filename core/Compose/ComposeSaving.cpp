/*
 * Saves a compose session's draft, after a delay or at once, and ends the session by closing or
 * discarding it. The delayed path runs from scheduleSave through autosave, which decides whether
 * to ask for an upload, to save. There the fields, body and files are gathered into a copy of
 * draft_, and the draft the store returns takes its place. Once closed_ is set, an autosave does
 * nothing.
 */
#include "Compose/ComposeController.h"

#include "Compose/ComposeHTML.h"
#include "Compose/RichBodyCoding.h"
#include "MIME/MIME.h"
#include "Platform/Clock.h"
#include "Platform/Demangle.h"
#include "Platform/Log.h"
#include "Platform/Unicode.h"

#include <algorithm>
#include <typeinfo>

namespace corvane {

void ComposeController::cancelSave()
{
    if (saveTask_) {
        services_.scheduler.cancel(*saveTask_);
        saveTask_.reset();
    }
}

void ComposeController::scheduleSave(bool uploadNow)
{
    // At most one save is pending, so each new call starts the delay over.
    cancelSave();
    // The task holds the controller weakly: one that is gone by then saves nothing.
    saveTask_ = services_.scheduler.after(uploadNow ? shortDelay : normalDelay, [self = self_, uploadNow] {
        if (*self) {
            (*self)->autosave(uploadNow);
        }
    });
}

void ComposeController::autosave(bool uploadNow)
{
    // The task has run, so its token no longer stands for anything to cancel.
    saveTask_.reset();
    if (closed_) {
        return;
    }
    // Without an explicit request, an upload is due when none has been made in this session or
    // when the last is more than uploadInterval old.
    const bool upload = uploadNow || !lastUpload_ || services_.clock.now() - *lastUpload_ > uploadInterval;
    save(upload);
}

bool ComposeController::save(bool upload)
{
    if (!services_.host.storeReady()) {
        return false;
    }
    adoptImages();
    // Changes go into a copy, so draft_ keeps its last stored state if the store throws.
    Draft copy = draft_;
    copy.accountId = selected_.accountId;
    copy.fromEmail = selected_.email;
    copy.fromName = selected_.name;
    copy.to = MIME::parseAddressList(to_);
    copy.cc = MIME::parseAddressList(cc_);
    copy.bcc = MIME::parseAddressList(bcc_);
    copy.subject = subject_;
    copy.isPlain = isPlain_;
    const RichBody current = body();
    std::map<std::string, std::string> contentIds;
    for (const auto& [key, image] : inlineImages_) {
        contentIds[key] = image.contentId.value_or("");
    }
    const auto output = ComposeHTML::convert(current, contentIds);
    copy.bodyText = output.text;
    // A plain draft stores no HTML, but its text comes from the same conversion, and the rich body
    // is archived either way.
    copy.bodyHtml = isPlain_ ? std::nullopt : std::optional<std::string>(output.html);
    copy.bodyRich = RichBodyCoding::archive(current);
    // Must come before the images are collected below, or those removed from the body would still
    // be saved as attachments.
    dropUnusedImages(output.contentIds);
    copy.attachments = attachments_;
    std::vector<DraftAttachment> images;
    for (const auto& [key, image] : inlineImages_) {
        images.push_back(image);
    }
    // Names are compared in composed form, so an "é" sorts alike whether stored as one code point
    // or two. Equal names keep their order from inlineImages_.
    std::stable_sort(images.begin(), images.end(), [](const auto& lhs, const auto& rhs) {
        return Unicode::nfc(lhs.filename).value_or(lhs.filename) < Unicode::nfc(rhs.filename).value_or(rhs.filename);
    });
    copy.attachments.insert(copy.attachments.end(), images.begin(), images.end());
    try {
        draft_ = services_.store.updateDraft(std::move(copy), upload);
    } catch (const std::exception& error) {
        Log::error("compose", "Utkastet kunde inte sparas: " + demangledName(typeid(error)).value_or("std::exception"));
        assign(saveState_, SaveState::failed);
        return false;
    }
    // Reached only when the store took the draft, so a failed save does not put off the next
    // upload.
    if (upload) {
        lastUpload_ = services_.clock.now();
        services_.host.kick(selected_.accountId);
    }
    assign(saveState_, SaveState::saved);
    return true;
}

void ComposeController::dropUnusedImages(const std::vector<std::string>& keep)
{
    for (auto it = inlineImages_.begin(); it != inlineImages_.end();) {
        // The file stays until the draft is finished: an undo in the editor may bring the image
        // back, and it is then adopted again from the bytes it carries.
        if (std::find(keep.begin(), keep.end(), it->first) == keep.end()) {
            it = inlineImages_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ComposeController::isEmpty() const
{
    // Other kinds never count as empty, so closing one saves it even if nothing was written.
    if (kind_ != ComposeKind::newMessage) {
        return false;
    }
    if (!to_.empty() || !cc_.empty() || !bcc_.empty() || !subject_.empty()) {
        return false;
    }
    return attachments_.empty() && inlineImages_.empty() && Unicode::trimmed(ownText()).empty();
}

void ComposeController::close()
{
    // A send on its way owns the draft: saving it again now could overwrite what the send queued.
    if (closed_ || isSending_) {
        return;
    }
    cancelSave();
    // An untouched new message is removed instead of being left behind as an empty draft.
    if (isEmpty()) {
        closed_ = true;
        if (services_.host.storeReady()) {
            try {
                services_.store.discardDraft(draftId_);
            } catch (const std::exception&) {
            }
        }
        return;
    }
    // Asks for the upload at once, since no later autosave will do it for this session.
    save(true);
    closed_ = true;
}

void ComposeController::discard()
{
    cancelSave();
    // Set before the store is asked, so the session is over even if the store is not ready or
    // throws.
    closed_ = true;
    if (services_.host.storeReady()) {
        try {
            services_.store.discardDraft(draftId_);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace corvane
