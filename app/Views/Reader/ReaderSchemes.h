#pragma once

#include "App/Reader/ReaderSchemeNames.h"

namespace corvane::ReaderSchemes {

// Registers the reader's URL schemes ("corvane-cid" for inline parts, and the message document's)
// with the web engine. Must run before the QApplication exists, and only once.
void registerAll();

}  // namespace corvane::ReaderSchemes
