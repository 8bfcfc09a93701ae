#pragma once

namespace corvane {

// What the open command palette offers: commands to run, or mailboxes to move the selected
// messages to.
enum class PaletteMode { commands, move };

}  // namespace corvane
