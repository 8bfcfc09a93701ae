/*
 * Opens a stored draft for editing and keeps its fields, sender and signature in step. Opening
 * reads the draft, then loading fills in the accounts, identities, body, files and recipient texts
 * before the caller gets the controller. The setters run during loading too, and a shared loading
 * flag keeps them from scheduling saves until it is cleared at the end. After that, an edit
 * updates its member, announces the change if the value differs and schedules a save. The body
 * comes from the attached editor, or from the loaded body while there is none.
 */
#include "Compose/ComposeController.h"

#include "Compose/RichBodyCoding.h"
#include "Senders/SenderPolicy.h"

#include <algorithm>

namespace corvane {

namespace {

// The mark lets replaceSignature() find the block again later, whatever its text has become.
RichBody::Run signatureStyle()
{
    RichBody::Run style;
    style.signature = true;
    return style;
}

std::vector<RichBody::Paragraph> paragraphsOf(std::string_view text, const RichBody::Run& style)
{
    RichBodyBuilder builder;
    builder.append(text, style);
    return builder.take().paragraphs;
}

// One marked run is enough, so a signature line the user has added unmarked text to still counts.
bool inSignature(const RichBody::Paragraph& paragraph)
{
    return std::any_of(paragraph.runs.begin(), paragraph.runs.end(), [](const auto& run) { return run.signature; });
}

}  // namespace

// A store error is treated like a draft that does not exist: the caller gets null, not an
// exception.
std::unique_ptr<ComposeController> ComposeController::open(std::int64_t draftId, Services services)
{
    if (!services.host.storeReady()) {
        return nullptr;
    }
    std::optional<Draft> draft;
    try {
        draft = services.store.draft(draftId);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!draft) {
        return nullptr;
    }
    std::unique_ptr<ComposeController> controller(new ComposeController(draftId, services, std::move(*draft)));
    controller->load();
    return controller;
}

ComposeController::ComposeController(std::int64_t draftId, Services services, Draft draft)
    : draftId_(draftId)
    , services_(services)
    , draft_(std::move(draft))
    , self_(std::make_shared<ComposeController*>(this))
{
}

// The shared pointer is cleared before the save is cancelled, so a callback still holding it finds
// null.
ComposeController::~ComposeController()
{
    *self_ = nullptr;
    cancelSave();
}

void ComposeController::load()
{
    kind_ = draft_.kind;
    isPlain_ = draft_.isPlain;
    std::vector<Account> all;
    try {
        // A failed read leaves the list empty and the window still opens with the draft's own
        // content.
        all = services_.store.accounts();
    } catch (const std::exception&) {
    }
    // Accounts without an id are dropped here, which is what allows the code below to dereference
    // the id unchecked.
    std::copy_if(all.begin(), all.end(), std::back_inserter(accounts_),
        [](const Account& account) { return account.status == AccountStatus::active && account.id; });
    std::vector<Identity> stored;
    try {
        stored = services_.store.allIdentities();
    } catch (const std::exception&) {
    }
    const auto active = [&](std::int64_t accountId) {
        return std::any_of(accounts_.begin(), accounts_.end(), [&](const Account& a) { return *a.id == accountId; });
    };
    std::copy_if(stored.begin(), stored.end(), std::back_inserter(identities_),
        [&](const Identity& identity) { return active(identity.accountId); });
    // An active account with no stored identity gets one made from the account itself, so it can
    // still be chosen as sender. This must come before the search for the draft's sender.
    for (const auto& account : accounts_) {
        const bool hasOwn = std::any_of(identities_.begin(), identities_.end(),
            [&](const Identity& identity) { return identity.accountId == *account.id; });
        if (!hasOwn) {
            identities_.push_back(SenderPolicy::identityFrom(account, *account.id));
        }
    }
    const std::string from = SenderPolicy::normalize(draft_.fromEmail);
    // Both account and address must match, since the same address may occur under two accounts.
    // Normalizing both sides keeps differences in spelling from hiding a match.
    const auto found = std::find_if(identities_.begin(), identities_.end(), [&](const Identity& identity) {
        return identity.accountId == draft_.accountId && SenderPolicy::normalize(identity.email) == from;
    });
    if (found != identities_.end()) {
        selected_ = *found;
    } else {
        // With no match, the sender is rebuilt from the draft's own account, address and name, so
        // opening a draft does not silently switch it to another sender.
        selected_ = Identity{std::nullopt, draft_.accountId, draft_.fromEmail, draft_.fromName, std::nullopt, false,
            IdentitySource::provider};
    }
    // The identity a reply to the parent message would use. It stays empty when the parent cannot
    // be read or its account is not active.
    if (draft_.parentMessageId) {
        try {
            if (const auto parent = services_.store.message(*draft_.parentMessageId)) {
                const auto account = std::find_if(
                    accounts_.begin(), accounts_.end(), [&](const Account& a) { return *a.id == parent->accountId; });
                if (account != accounts_.end()) {
                    expected_ = SenderPolicy::replyIdentity(*parent, *account, identities_);
                }
            }
        } catch (const std::exception&) {
        }
    }
    // A stored body that does not read opens as the plain text.
    initialBody_ = RichBodyCoding::unarchive(draft_.bodyRich).value_or(RichBody::fromText(draft_.bodyText));
    // A content id marks an inline image, kept by id so that body images can look it up by key.
    for (const auto& attachment : draft_.attachments) {
        if (attachment.contentId) {
            inlineImages_[attachment.id] = attachment;
        } else {
            attachments_.push_back(attachment);
        }
    }
    // These setters would schedule a save, but loading_ is still true. It is cleared last, so
    // merely opening a draft does not write it.
    setTo(format(draft_.to));
    setCc(format(draft_.cc));
    setBcc(format(draft_.bcc));
    setSubject(draft_.subject);
    // A reply to all shows the Cc row even when it is empty.
    showCc_ = !draft_.cc.empty() || kind_ == ComposeKind::replyAll;
    showBcc_ = !draft_.bcc.empty();
    loading_ = false;
}

std::string ComposeController::format(const std::vector<EmailAddress>& addresses)
{
    std::string text;
    for (const auto& address : addresses) {
        if (!text.empty()) {
            text += ", ";
        }
        const std::string name = address.name.value_or("");
        if (name.empty()) {
            // A name containing a comma, quote or "<" is put in quotes, so its comma is not taken
            // for the one between entries. Quotes inside the name are removed, not escaped: Berg,
            // "Anna" becomes "Berg, Anna".
            text += address.address;
        } else if (name.find_first_of(",\"<") != std::string::npos) {
            std::string bare;
            std::copy_if(name.begin(), name.end(), std::back_inserter(bare), [](char c) { return c != '"'; });
            text += "\"" + bare + "\" <" + address.address + ">";
        } else {
            text += name + " <" + address.address + ">";
        }
    }
    return text;
}

void ComposeController::setField(std::string& field, std::string text)
{
    assign(field, std::move(text));
    // The save is outside assign(), so setting the same text announces nothing but still asks for
    // a save.
    if (!loading_) {
        scheduleSave(false);
    }
}

void ComposeController::setTo(std::string text)
{
    setField(to_, std::move(text));
}
void ComposeController::setCc(std::string text)
{
    setField(cc_, std::move(text));
}
void ComposeController::setBcc(std::string text)
{
    setField(bcc_, std::move(text));
}
void ComposeController::setSubject(std::string text)
{
    setField(subject_, std::move(text));
}

std::optional<Account> ComposeController::account(const Identity& identity) const
{
    const auto found = std::find_if(
        accounts_.begin(), accounts_.end(), [&](const Account& account) { return account.id == identity.accountId; });
    return found == accounts_.end() ? std::nullopt : std::optional<Account>(*found);
}

void ComposeController::select(const Identity& identity)
{
    if (identity == selected_) {
        return;
    }
    // Read before the assignment below replaces it. Two identities of one account share its
    // signature, so the body is left alone when just the address changes.
    const std::int64_t previousAccount = selected_.accountId;
    assign(selected_, identity);
    assign(confirmWarning_, false);
    if (identity.accountId != previousAccount) {
        replaceSignature(identity.accountId);
    }
    scheduleSave(true);
}

void ComposeController::bodyDidChange()
{
    if (!loading_) {
        scheduleSave(false);
    }
}

void ComposeController::setPlain(bool plain)
{
    if (plain == isPlain_) {
        return;
    }
    assign(isPlain_, plain);
    if (!loading_) {
        scheduleSave(false);
    }
}

// Once an editor is attached, its text is the current one and initialBody_ no longer follows the
// edits.
RichBody ComposeController::body() const
{
    return editor_ ? editor_->body() : initialBody_;
}

std::string ComposeController::ownText() const
{
    return body().ownText();
}

// Swaps the body's signature for the given account's. Without an editor nothing happens, and the
// loaded body keeps the signature it has.
void ComposeController::replaceSignature(std::int64_t accountId)
{
    if (!editor_) {
        return;
    }
    // If the store is not ready or the read fails, this stays empty and the swap goes on as for an
    // account without a signature.
    std::string signature;
    if (services_.host.storeReady()) {
        try {
            signature = services_.store.signature(accountId);
        } catch (const std::exception&) {
        }
    }
    const auto block = paragraphsOf(FirstBody::signatureBlock(signature), signatureStyle());
    RichBody body = editor_->body();
    auto& paragraphs = body.paragraphs;
    // The first unbroken stretch of signature paragraphs is replaced, however many there are.
    // erase() invalidates the iterators, so the new block goes in at the position it returns.
    const auto first = std::find_if(paragraphs.begin(), paragraphs.end(), inSignature);
    if (first != paragraphs.end()) {
        const auto last = std::find_if_not(first, paragraphs.end(), inSignature);
        const auto at = paragraphs.erase(first, last);
        paragraphs.insert(at, block.begin(), block.end());
    } else if (!block.empty()) {
        // With no signature to replace, the block goes above the first quoted paragraph, or at the
        // end when nothing is quoted, where find_if returns end(). Text and quote become text,
        // blank, signature, blank, quote; text alone becomes text, signature, blank.
        const auto quote = std::find_if(paragraphs.begin(), paragraphs.end(), [](const auto& p) { return p.quoted(); });
        std::vector<RichBody::Paragraph> piece;
        if (quote != paragraphs.end()) {
            piece.push_back({{RichBody::Run{}}, false});
        }
        piece.insert(piece.end(), block.begin(), block.end());
        piece.push_back({{RichBody::Run{}}, false});
        paragraphs.insert(quote, piece.begin(), piece.end());
    } else {
        // No old signature and no new one: the editor's document is not touched and no save is
        // asked for.
        return;
    }
    // The editor returned its body by value or as a copy here, so the edits take effect only when
    // it is set back.
    editor_->setBody(body);
    if (!loading_) {
        scheduleSave(false);
    }
}

}  // namespace corvane
