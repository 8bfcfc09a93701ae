#pragma once

#include "CoreModel/EmailAddress.h"
#include "Privacy/LinkWarning.h"

#include <QLocale>
#include <QString>

#include <chrono>

#include <vector>

// The reader's texts that the header, printing, the attachment library and the reader self-test
// share. Pure; any thread that may look up translations (the GUI thread).
namespace corvane::ReaderTexts {

// "Name <address>" for an address with a name that is not empty (a name of spaces counts), the
// bare address otherwise, joined with ", "; nothing is quoted, checked or normalised.
QString format(const std::vector<EmailAddress>& addresses);

// The long date (weekday and month in full) and the short time (no seconds) in the locale.
QString formatDate(std::chrono::system_clock::time_point date, const QLocale& locale);

// The localised text of the confirmation asked before a deceptive link opens: a mismatch names the
// host the text shows (empty when unknown) and the real one; punycode and IP warnings name only the
// real host.
QString warningMessage(const LinkWarning& warning);

}  // namespace corvane::ReaderTexts
