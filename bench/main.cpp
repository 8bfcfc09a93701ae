/*
 * Runs the one benchmark named by the first argument and turns its outcome into the exit status.
 * The name is looked up in a table that also supplies the usage text, and the remaining arguments
 * go to the handler found there. The status is the handler's own when it returns, 2 for a usage
 * error and 1 for other standard exceptions.
 */
#include "Benchmarks.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const corvane::bench::BenchArguments&);
};

// A new command needs only a row here: main searches these rows and usage prints them in this
// order. The rows inside the condition exist only when its macro is defined; otherwise their names
// count as unknown.
const Command commands[] = {
    {"open", "open --data-dir DIR [--up-to MIGRATION]", corvane::bench::runOpen},
    {"ingest", "ingest --data-dir DIR --messages N [--accounts K] [--batch B] [--seed S]", corvane::bench::runIngest},
    {"list", "list --data-dir DIR [--runs R]", corvane::bench::runList},
    {"launch", "launch --data-dir DIR [--runs R] [--cold]", corvane::bench::runLaunch},
    {"search", "search --data-dir DIR --query TEXT [--runs R] [--cold] [--now newest|wall]", corvane::bench::runSearch},
    {"sanitize", "sanitize --in PATH --out DIR [--allow-remote] | sanitize --generate DIR [--megabytes M] [--seed S]",
        corvane::bench::runSanitize},
    {"imap-sync", "imap-sync [--messages N] [--data-dir DIR]", corvane::bench::runIMAPSync},
    {"gmail-sync", "gmail-sync [--messages N]", corvane::bench::runGmailSync},
    {"gmail-large-answers", "gmail-large-answers [--messages N] [--padding P] [--concurrency C]",
        corvane::bench::runGmailLargeAnswers},
    {"graph-sync", "graph-sync [--messages N] [--data-dir DIR]", corvane::bench::runGraphSync},
    {"palette", "palette [--entries N] [--query TEXT] [--runs R]", corvane::bench::runPalette},
    {"automation", "automation --data-dir DIR [--runs R] [--seed S]", corvane::bench::runAutomation},
    {"attachments", "attachments --data-dir DIR [--attachments N] [--runs R]", corvane::bench::runAttachments},
#ifdef CORVANE_BENCH_NOTMUCH
    {"maildir", "maildir --data-dir DIR --messages N [--accounts K] [--batch B] [--seed S]",
        corvane::bench::runMaildir},
    {"notmuch-search",
        "notmuch-search --data-dir DIR --query TEXT [--runs R] [--cold] | notmuch-search --data-dir DIR --against DIR "
        "[--query TEXT] [--rounds R] [--runs R] [--cold-runs R]",
        corvane::bench::runNotmuchSearch},
#endif
};

int usage()
{
    std::cerr << "usage:\n";
    for (const Command& command : commands) {
        std::cerr << "  corvane-bench " << command.usage << "\n";
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage();
    }
    const std::string name = argv[1];
    for (const Command& command : commands) {
        if (name != command.name) {
            continue;
        }
        // The argument object is built inside the try, so exceptions from building it are reported
        // too. std::invalid_argument must be caught first: it derives from std::exception, whose
        // handler would otherwise take it and return 1 without the usage text.
        try {
            return command.run(corvane::bench::BenchArguments(std::vector<std::string>(argv + 2, argv + argc)));
        } catch (const std::invalid_argument& error) {
            std::cerr << "corvane-bench: " << error.what() << "\n";
            return usage();
        } catch (const std::exception& error) {
            std::cerr << "corvane-bench " << name << ": " << error.what() << "\n";
            return 1;
        }
    }
    return usage();
}
