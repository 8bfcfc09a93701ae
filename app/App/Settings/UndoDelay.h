#pragma once

namespace corvane {

class AppContext;

// The compose pane's undo-send delay: whole seconds from 5 to 30, moved in steps of 5.
namespace UndoDelay {

inline constexpr int minimum = 5;
inline constexpr int maximum = 30;
inline constexpr int step = 5;

// The stored delay held to 5 to 30, or 10 when it is missing or not a whole number, written back
// so the key holds what the pane shows. Called each time the pane is shown.
int settle(AppContext& context);
// One press of the stepper up (direction 1) or down (-1), never leaving 5 to 30.
int stepped(int seconds, int direction);
void store(AppContext& context, int seconds);

}  // namespace UndoDelay

}  // namespace corvane
