/*
 * Produces accounts, mailboxes and an endless stream of messages from one seeded random engine.
 * next does the main work: it advances a uid counter and a clock, draws a folder that decides the
 * direction of the mail, and either continues a stored conversation of that account or starts a
 * new one. The random helpers share the engine, so the result depends on the order and number of
 * draws. Adding, removing or moving a draw changes the messages after it, even with the same seed.
 */
#include "MailGenerator.h"

#include <algorithm>

namespace corvane::bench {

namespace {

// The lists are drawn from by position, so reordering, adding or removing words changes the mail
// that a given seed produces.
const std::vector<std::string> firstNames = {"Åsa", "Björn", "Çağla", "Dvořák", "Elin", "François", "Göran", "Hélène",
    "Ingrid", "José", "Jürgen", "Karin", "Łukasz", "Märta", "Nils", "Oğuz", "Pål", "Renée", "Siân", "Søren", "Tuulikki",
    "Zoë", "Ødegaard", "Anna", "Erik", "Maria", "Johan", "Sofia", "Lars", "Emma"};
const std::vector<std::string> lastNames
    = {"Lindqvist", "Östberg", "Ångström", "Núñez", "Müller", "Żółkiewski", "Brontë", "Åkesson", "Ekström", "Håkansson",
        "Nguyễn", "Šimůnek", "Ferreira", "O'Brien", "Johansson", "Karlsson", "Petersén", "Dubois"};
const std::vector<std::string> domains
    = {"example.org", "exempel.se", "beispiel.de", "ejemplo.es", "esimerkki.fi", "example.com", "posten.example"};
const std::vector<std::string> subjectWords = {"budget", "möte", "offert", "rapport", "kvartal", "faktura", "planering",
    "résumé", "café", "naïve", "projekt", "leverans", "återkoppling", "inbjudan", "protokoll", "schema", "avtal",
    "förslag", "status", "release", "review", "deadline", "workshop", "kundmöte", "styrelse", "årsredovisning",
    "semester", "konferens", "utbildning", "rekrytering"};
const std::vector<std::string> bodyWords
    = {"hej", "tack", "för", "senast", "vi", "ses", "på", "måndag", "bifogar", "underlaget", "please", "find",
        "attached", "the", "latest", "numbers", "kan", "du", "titta", "på", "detta", "innan", "fredag", "hälsningar",
        "regards", "meeting", "agenda", "notes", "förändringar", "kostnad", "tidplan", "ansvar", "nästa", "steg"};
const std::vector<std::string> colors = {"blue", "green", "orange", "purple", "red", "teal"};

// Changes only the bytes A to Z. The bytes of accented letters in UTF-8 lie outside that range and
// pass through untouched.
std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Addresses stay ASCII: keep only letters a-z from the accented names.
std::string mailbox(const std::string& first, const std::string& last)
{
    std::string local;
    // Works byte by byte: each byte of an accented UTF-8 letter fails the test, so the letter
    // vanishes whole. Åsa Östberg becomes sa.stberg, and the apostrophe in O'Brien goes too.
    for (char c : lowerAscii(first + "." + last)) {
        if ((c >= 'a' && c <= 'z') || c == '.') {
            local += c;
        }
    }
    return local;
}

}  // namespace

// The clock starts at a fixed day, not the current time, so dates can be repeated from run to run.
MailGenerator::MailGenerator(std::uint64_t seed)
    : random_(seed)
    , clock_(std::chrono::sys_days{std::chrono::year{2023} / 1 / 1})
{
}

// Draws nothing from the random engine, so creating more accounts does not shift the messages.
// Names and colors wrap around their lists, as index 7 takes color 7 % 6 = 1, green, but the
// number in the address keeps accounts apart. The index must not be negative, and the id is left
// for the store to give.
Account MailGenerator::account(int index) const
{
    Account account;
    account.kind = AccountKind::imap;
    account.email = "user" + std::to_string(index + 1) + "@corvane-bench.example";
    account.displayName = firstNames[static_cast<size_t>(index) % firstNames.size()] + " "
        + lastNames[static_cast<size_t>(index) % lastNames.size()];
    account.color = colors[static_cast<size_t>(index) % colors.size()];
    account.sortOrder = index;
    account.createdAt = std::chrono::sys_days{std::chrono::year{2023} / 1 / 1};
    return account;
}

// The strings INBOX, Sent, Archive and Trash must stay the same as the folders chosen in next,
// which names a message's mailbox by them.
std::vector<Mailbox> MailGenerator::mailboxes(std::int64_t accountId) const
{
    return {
        Mailbox(std::nullopt, accountId, "INBOX", "Inbox", std::nullopt, MailboxRole::inbox),
        Mailbox(std::nullopt, accountId, "Sent", "Sent", std::nullopt, MailboxRole::sent),
        Mailbox(std::nullopt, accountId, "Archive", "Archive", std::nullopt, MailboxRole::archive),
        Mailbox(std::nullopt, accountId, "Trash", "Trash", std::nullopt, MailboxRole::trash),
    };
}

// The list must not be empty, since size() - 1 would wrap around to a huge index.
std::string MailGenerator::pick(const std::vector<std::string>& words)
{
    return words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(random_)];
}

// Both limits are included, so sentence(8, 24) has 8 to 24 words.
std::string MailGenerator::sentence(int minimumWords, int maximumWords)
{
    const int count = std::uniform_int_distribution<int>(minimumWords, maximumWords)(random_);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i ? " " : "") + pick(bodyWords);
    }
    return text;
}

bool MailGenerator::chance(double probability)
{
    return std::bernoulli_distribution(probability)(random_);
}

// 30 first names, 18 last names and 7 domains give 3780 combinations, so correspondents come back
// in larger runs.
EmailAddress MailGenerator::correspondent()
{
    const std::string first = pick(firstNames);
    const std::string last = pick(lastNames);
    return EmailAddress{first + " " + last, mailbox(first, last) + "@" + pick(domains)};
}

RemoteMessage MailGenerator::next(const Account& account)
{
    // The counter is shared by the accounts, so uids are unique across them but have gaps within
    // one: with three accounts and batches of 100, the first account gets 1 to 100 and then 301 to
    // 400.
    const std::uint32_t uid = nextUid_++;
    // Each message is 30 to 1800 seconds later than the one before, 915 on average, so 10,000
    // messages span about 106 days.
    clock_ += std::chrono::seconds(std::uniform_int_distribution<int>(30, 1800)(random_));

    // Where the message lies decides who wrote it.
    const double placement = std::uniform_real_distribution<double>(0, 1)(random_);
    // The limits are cumulative and give 70, 15, 10 and 5 %; a draw of 0.80 lands in Sent.
    const std::string folder = placement < 0.70 ? "INBOX"
        : placement < 0.85                      ? "Sent"
        : placement < 0.95                      ? "Archive"
                                                : "Trash";
    const EmailAddress other = correspondent();
    const EmailAddress self{account.displayName, account.email};
    const bool sent = folder == "Sent";

    Message message;
    message.remoteId = "1700000000:" + std::to_string(uid) + ":" + folder;
    message.messageIdHeader = "<" + std::to_string(uid) + "." + std::to_string(random_()) + "@" + pick(domains) + ">";

    std::vector<Conversation>& conversations = conversations_[account.email];
    std::string remoteThreadId;
    if (!conversations.empty() && chance(0.4)) {
        // A reply in one of the recent conversations.
        const size_t recent = std::min<size_t>(conversations.size(), 50);
        // Counts back from the newest of at most 50 conversations: with 120 stored, a draw of 0
        // gives index 119 and a draw of 49 gives index 70. The reference stays valid because
        // nothing is added to the vector in this branch.
        Conversation& conversation
            = conversations[conversations.size() - 1 - std::uniform_int_distribution<size_t>(0, recent - 1)(random_)];
        // The stored subject has no prefix, so prefixes do not pile up over several replies.
        message.subject = (chance(0.5) ? "Re: " : "SV: ") + conversation.subject;
        message.inReplyTo = conversation.lastMessageId;
        // The previous id must be appended before lastMessageId is replaced below. With root A and
        // reply B, the next reply C refers to A and B and answers B.
        conversation.references += " " + conversation.lastMessageId;
        message.references = conversation.references;
        conversation.lastMessageId = *message.messageIdHeader;
        remoteThreadId = conversation.rootMessageId;
    } else {
        // The year only varies the subject and is not tied to the message's date: uid 4 gives 2023
        // + 4 % 3 = 2024.
        message.subject = pick(subjectWords) + " " + pick(subjectWords) + " " + std::to_string(2023 + uid % 3);
        remoteThreadId = *message.messageIdHeader;
        // The first message is both the root and the latest one, so the first reply answers it.
        conversations.push_back({message.subject, *message.messageIdHeader, "", *message.messageIdHeader});
    }

    const EmailAddress& from = sent ? self : other;
    message.fromName = from.name;
    message.fromAddr = from.address;
    message.to = {sent ? other : self};
    if (chance(0.3)) {
        message.cc = {correspondent()};
    }
    message.date = clock_;
    message.snippet = sentence(8, 24);
    message.size = std::uniform_int_distribution<std::int64_t>(2'000, 200'000)(random_);
    // Sent mail counts as read without a draw. About 30 % of the rest is unread, which is 0.85 *
    // 0.30, or roughly 25 % of all messages.
    message.isSeen = sent || !chance(0.3);
    message.isFlagged = chance(0.05);
    message.hasAttachments = chance(0.1);

    return RemoteMessage{std::move(message), remoteThreadId, {folder}};
}

}  // namespace corvane::bench
