#pragma once

#include "Compose/NewDraft.h"

namespace corvane {

// The localised quote and forward headers of a new draft, dates in the user's locale. Any thread.
NewDraft::Texts draftTexts();

}  // namespace corvane
