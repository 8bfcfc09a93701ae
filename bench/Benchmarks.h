/*
 * Declares one entry point per benchmark, each taking options that are already parsed. The Gmail,
 * Graph and IMAP syncs report a wrong message count by throwing, not through the returned status.
 */
#pragma once

#include "BenchArguments.h"

namespace corvane::bench {

// Each returns the process exit status.
int runOpen(const BenchArguments& arguments);
int runIngest(const BenchArguments& arguments);
int runList(const BenchArguments& arguments);
int runLaunch(const BenchArguments& arguments);
int runSearch(const BenchArguments& arguments);
int runSanitize(const BenchArguments& arguments);
int runIMAPSync(const BenchArguments& arguments);
int runGmailSync(const BenchArguments& arguments);
int runGmailLargeAnswers(const BenchArguments& arguments);
int runGraphSync(const BenchArguments& arguments);
int runPalette(const BenchArguments& arguments);
int runAutomation(const BenchArguments& arguments);
int runAttachments(const BenchArguments& arguments);
#ifdef CORVANE_BENCH_NOTMUCH
// Declared only when CORVANE_BENCH_NOTMUCH is defined, so a caller has to put its use of these
// under the same condition.
int runMaildir(const BenchArguments& arguments);
int runNotmuchSearch(const BenchArguments& arguments);
int runSearchSideBySide(const BenchArguments& arguments);
#endif

}  // namespace corvane::bench
