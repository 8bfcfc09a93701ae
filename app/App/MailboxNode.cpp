/*
 * Turns an account's flat mailbox list into sorted trees. forest() first collects the ids present,
 * then groups the mailboxes under their parent's id, and last builds the nodes from the root group
 * downwards, sorting each group on the way. inbox() and roots() both start from a fresh forest and
 * pick from its top level only.
 */
#include "App/MailboxNode.h"

#include "CoreModel/MailboxRole.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

namespace {

// Like a file browser: runs of digits by value, the rest by the locale's collation ignoring case.
// Done here because QCollator's numeric mode needs an ICU-backed Qt, which not every build is.
int naturalCompare(const QCollator& collator, const QString& a, const QString& b)
{
    // Both strings are walked in step, one run at a time, and the first unequal pair of runs
    // decides. "Box9" against "Box10": "Box" ties, then 9 has one digit and 10 has two, so the
    // result is -1.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool aDigit = a[i].isDigit();
        const bool bDigit = b[j].isDigit();
        qsizetype iEnd = i;
        qsizetype jEnd = j;
        // A run ends where digits change to other characters or back; it holds at least one
        // character, so the outer loop always advances.
        while (iEnd < a.size() && a[iEnd].isDigit() == aDigit) {
            ++iEnd;
        }
        while (jEnd < b.size() && b[jEnd].isDigit() == bDigit) {
            ++jEnd;
        }
        const QStringView aRun = QStringView(a).mid(i, iEnd - i);
        const QStringView bRun = QStringView(b).mid(j, jEnd - j);
        int order = 0;
        if (aDigit && bDigit) {
            // Compare by value without converting, so any length works: fewer significant digits is smaller.
            QStringView aValue = aRun;
            QStringView bValue = bRun;
            // Leading zeros go but the last digit stays, so "007" equals "7" and "000" equals "0".
            while (aValue.size() > 1 && aValue.front() == u'0') {
                aValue = aValue.mid(1);
            }
            while (bValue.size() > 1 && bValue.front() == u'0') {
                bValue = bValue.mid(1);
            }
            order = aValue.size() != bValue.size() ? (aValue.size() < bValue.size() ? -1 : 1) : aValue.compare(bValue);
        } else {
            order = collator.compare(aRun, bRun);
        }
        if (order != 0) {
            return order < 0 ? -1 : 1;
        }
        i = iEnd;
        j = jEnd;
    }
    // At least one string is used up here and all pairs tied, so the one with nothing left comes
    // first: "Box" before "Box2". "07" and "7" both end and give 0.
    return (a.size() - i) == (b.size() - j) ? 0 : ((a.size() - i) < (b.size() - j) ? -1 : 1);
}

}  // namespace

std::vector<MailboxNode> MailboxNode::forest(const std::vector<Mailbox>& mailboxes)
{
    // Shares the key space of the real ids, so the grouping relies on no mailbox having the id -1.
    constexpr std::int64_t rootKey = -1;
    std::unordered_set<std::int64_t> ids;
    // All ids are needed before grouping, since a child may stand ahead of its parent in the list.
    for (const Mailbox& mailbox : mailboxes) {
        if (mailbox.id) {
            ids.insert(*mailbox.id);
        }
    }
    std::unordered_map<std::int64_t, std::vector<const Mailbox*>> groups;
    std::unordered_map<std::int64_t, std::size_t> positions;
    for (std::size_t index = 0; index < mailboxes.size(); ++index) {
        const Mailbox& mailbox = mailboxes[index];
        const std::int64_t key = mailbox.parentId && ids.contains(*mailbox.parentId) ? *mailbox.parentId : rootKey;
        // The pointers lead into the caller's vector, which stays unchanged during this call; the
        // nodes get copies.
        groups[key].push_back(&mailbox);
        positions.emplace(mailbox.id.value_or(0), index);
    }

    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto before = [&](const Mailbox* a, const Mailbox* b) {
        const bool aCustom = a->role == MailboxRole::custom;
        const bool bCustom = b->role == MailboxRole::custom;
        if (aCustom != bCustom) {
            return !aCustom;
        }
        if (!aCustom) {
            return positions[a->id.value_or(0)] < positions[b->id.value_or(0)];
        }
        return naturalCompare(collator, QString::fromStdString(a->name), QString::fromStdString(b->name)) < 0;
    };

    // Recursion is bounded by maxDepth, whatever the stored parent links say.
    std::function<std::vector<MailboxNode>(std::int64_t, int)> build = [&](std::int64_t key, int depth) {
        std::vector<MailboxNode> level;
        // The roots have depth 0, so depth 31 is still built and the call for depth 32 returns no
        // children.
        if (depth > maxDepth) {
            return level;
        }
        const auto group = groups.find(key);
        if (group == groups.end()) {
            return level;
        }
        std::vector<const Mailbox*> siblings = group->second;
        // Stable, so mailboxes that compare equal keep their input order.
        std::stable_sort(siblings.begin(), siblings.end(), before);
        for (const Mailbox* mailbox : siblings) {
            level.push_back(MailboxNode{*mailbox, build(mailbox->id.value_or(0), depth + 1)});
        }
        return level;
    };
    return build(rootKey, 0);
}

std::optional<MailboxNode> MailboxNode::inbox(const AccountTree& tree)
{
    for (MailboxNode& node : forest(tree.mailboxes)) {
        if (node.mailbox.role == MailboxRole::inbox) {
            // The forest is a temporary that nobody else sees, so the node is moved out with its
            // subtree instead of copied.
            return std::move(node);
        }
    }
    return std::nullopt;
}

std::vector<MailboxNode> MailboxNode::roots(const AccountTree& tree)
{
    std::vector<MailboxNode> roots = forest(tree.mailboxes);
    // Tests the roots alone; a mailbox with the inbox role below another folder stays in its
    // place.
    std::erase_if(roots, [](const MailboxNode& node) { return node.mailbox.role == MailboxRole::inbox; });
    return roots;
}

}  // namespace corvane
