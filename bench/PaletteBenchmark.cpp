#include "Benchmarks.h"

#include "BenchTiming.h"
#include "Platform/PaletteMatch.h"

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {

namespace {

// What the palette lists in commands mode with many accounts: the commands, then a go-to entry
// per mailbox, the folder names nested and a third of them with letters outside ASCII, so that
// both ways of folding are timed.
std::vector<std::string> paletteTitles(std::size_t count)
{
    static const char* const commands[] = {"Archive", "Delete", "Toggle Read", "Mark as Read", "Mark as Unread", "Flag",
        "Move To…", "Next Message", "Previous Message", "Search", "New Folder…", "Go to Inbox", "Go to Sent",
        "Go to Drafts", "Go to Archive", "Go to Trash", "Go to All Inboxes"};
    static const char* const folders[] = {"Inbox", "Sent", "Drafts", "Archive", "Trash", "Spam", "Projects", "Clients",
        "Invoices", "Receipts", "Travel", "Kunder/Åtgärder", "Fakturor/Betalda", "Resor/Göteborg", "Möten/Protokoll",
        "Family/Photos", "Newsletters", "Work/Reports/Quarterly"};
    std::vector<std::string> titles(std::begin(commands), std::end(commands));
    for (std::size_t index = 0; titles.size() < count; ++index) {
        const std::string folder = folders[index % std::size(folders)];
        titles.push_back("Go to " + folder + (index < std::size(folders) ? "" : " " + std::to_string(index / 7)));
    }
    return titles;
}

}  // namespace

// The palette's filter over generated entries (5,000 by default), once per keystroke of the
// query as typed: each prefix of the query is timed on its own, then all keystrokes together.
int runPalette(const BenchArguments& arguments)
{
    const auto count = static_cast<std::size_t>(arguments.number("entries", 5000));
    const std::string query = arguments.optional("query").value_or("go to invoices 4");
    const int runs = static_cast<int>(arguments.number("runs", 50));
    if (runs < 1 || count < 1 || query.empty()) {
        throw std::invalid_argument("--entries and --runs must be at least 1, --query not empty");
    }
    const std::vector<std::string> titles = paletteTitles(count);
    std::vector<double> perKeystroke;
    for (std::size_t length = 1; length <= query.size(); ++length) {
        const std::string typed = query.substr(0, length);
        std::size_t rows = 0;
        const Timing timing = timeRuns(runs, [&] { rows = PaletteMatch::ranking(titles, typed).size(); });
        printTiming("keystroke \"" + typed + "\"", rows, timing);
        perKeystroke.push_back(timing.medianMilliseconds);
    }
    const Timing overall = summarise(perKeystroke);
    std::cout << "palette filter over " << titles.size() << " entries: median keystroke " << overall.medianMilliseconds
              << " ms, slowest keystroke (p95) " << overall.p95Milliseconds << " ms\n";
    return 0;
}

}  // namespace corvane::bench
