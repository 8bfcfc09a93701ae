#pragma once

#include "CoreModel/Mailbox.h"

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QWidget;

namespace corvane {

// The screener folder picker of the settings pane and the block sheet: "choose a folder" for no
// folder, then the offered folders by name.
namespace ScreenerFolderPicker {

QComboBox* make(const std::vector<Mailbox>& folders, QWidget* parent);
// Shows the folder, or "choose a folder" when it is none or not offered.
void select(QComboBox& picker, std::optional<std::int64_t> folderId);
std::optional<std::int64_t> chosen(const QComboBox& picker);

}  // namespace ScreenerFolderPicker

}  // namespace corvane
