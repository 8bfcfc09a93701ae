#pragma once

#include "App/ScreenerBlockRequest.h"
#include "CoreModel/Mailbox.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;

namespace corvane {

// Asks which folder a blocked sender's mail goes to, for an account without a screener folder.
// The archive folder is chosen at first; blocking stays off until a folder is chosen. Accepted
// means `folderId()` holds the choice.
class ScreenerFolderSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int width = 420;

    // `folders`: those the account may block into, in order.
    ScreenerFolderSheet(ScreenerBlockRequest request, std::vector<Mailbox> folders, QWidget* parent = nullptr);

    const ScreenerBlockRequest& request() const noexcept { return request_; }
    std::optional<std::int64_t> folderId() const;
    // Accepts only with a folder chosen.
    void block();

private:
    ScreenerBlockRequest request_;
    QComboBox* folder_;
    QPushButton* block_;
};

}  // namespace corvane
