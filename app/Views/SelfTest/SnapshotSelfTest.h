#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AppModel;

// The account-setup snapshots: "--snapshot-account-setup=DIR" draws the first screens of the
// account-setup window (with the iCloud guide and without a guide), the iCloud and Gmail
// app-password guides and a sample of the form rows, in English and then Swedish, in the light
// palette and at the size their layout asks for, to DIR/STEM-LANGUAGE.png (address-icloud,
// address-other, guide-icloud, guide-gmail, form-fields; ten files), and ends the program. Each
// view gets a model of its own that is never started, so nothing is opened or reached.
//
// GUI thread, after the application object exists and before any window.
namespace SnapshotSelfTest {

// A new application model that is not started.
using ModelFactory = std::function<std::unique_ptr<AppModel>()>;

// Whether the switch is on the command line.
bool requested(const QStringList& arguments);

// Nothing without the switch; otherwise the snapshots are drawn and the answer is the exit status:
// 0 when all ten files were written, 1 (with one line on standard error) at the first that could
// not be drawn or written, for instance because DIR does not exist, and at once for an empty DIR.
std::optional<int> runIfRequested(const QStringList& arguments, const ModelFactory& freshModel);

}  // namespace SnapshotSelfTest

}  // namespace corvane
