#pragma once

#include <QWidget>

namespace corvane {

class AppContext;

// The mail pane: how rows show their account, when a message is marked read, what is selected
// after a message leaves the list, where a search looks, and whether deleting an empty folder
// asks. Each control shows its user default and writes it only when the user changes it.
// GUI thread only.
class MailSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit MailSettingsView(AppContext& context, QWidget* parent = nullptr);
};

}  // namespace corvane
