#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class QToolButton;
class QWidget;

namespace corvane {

class AppModel;

// The snooze choices for messages: the presets that give a time now, the custom time (which
// opens the custom sheet through the snooze picker request) and, in the Snoozed list, cancelling.
namespace SnoozeMenu {

// Adds the choices for `ids` as they are at this moment.
void addItems(QMenu& menu, AppModel& model, const std::vector<std::int64_t>& ids);
// A submenu titled "snooze.menu" whose choices are built anew for `ids()` each time it opens.
QMenu* submenu(AppModel& model, std::function<std::vector<std::int64_t>()> ids, QWidget* parent);
// The clock button that pops that menu up, for the toolbar and the multi-selection pane.
QToolButton* button(AppModel& model, std::function<std::vector<std::int64_t>()> ids, QWidget* parent);

}  // namespace SnoozeMenu

}  // namespace corvane
