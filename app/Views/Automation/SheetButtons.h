#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace corvane {

// A sheet's button row, right-aligned: "picker.cancel", which rejects the sheet, then `confirm`, the
// default button (Return). The caller connects what confirming does. GUI thread.
QHBoxLayout* sheetButtons(QDialog& sheet, QPushButton* confirm);

}  // namespace corvane
