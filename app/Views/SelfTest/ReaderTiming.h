#pragma once

#include <QStringList>

#include <optional>

// The reader's load time beside a plain web view's: "--reader-timing=FILE" loads the HTML of FILE
// in alternating rounds, once as the reader shows a selected message (sanitised, in a new view of
// the reader's own, served through its message scheme) and once, already sanitised, in a plain
// QWebEngineView of the default profile from a file, and prints each round's times in
// milliseconds and the medians with their ratio to standard output. "--reader-timing-runs=N" sets
// the rounds (5). Each time runs from the start of the load to the page's loadFinished; the
// reader's includes sanitising.
//
// GUI thread, after the application object exists and before any window.
namespace corvane::ReaderTiming {

// Nothing without the switch; otherwise the exit status: 0 when every load finished, 1 (with one
// line on standard error) when the file cannot be read, is refused by the sanitiser or a load
// does not finish.
std::optional<int> runIfRequested(const QStringList& arguments);

}  // namespace corvane::ReaderTiming
