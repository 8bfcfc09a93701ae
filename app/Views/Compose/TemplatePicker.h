#pragma once

#include "App/Compose/TemplateChoice.h"

#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace corvane {

// The compose window's template panel, a popup 360 points wide: a search field that narrows the
// list, Up and Down to move the highlight (wrapping), Return or a click to choose, and a footer
// with the variables hint and a link to the settings where templates are edited. A new one is made
// each time it opens; it never closes itself: its owner closes it after a choice. GUI thread.
class TemplatePicker : public QFrame {
    Q_OBJECT

public:
    static constexpr int width = 360;
    static constexpr int rowHeight = 42;
    static constexpr int maximumListHeight = 260;

    struct Actions {
        std::function<void(const TemplateText&)> pick;
        // Opens the settings window.
        std::function<void()> manage;
    };

    TemplatePicker(Actions actions, QWidget* parent = nullptr);

    // The stored templates, as loaded when the picker opened (none when the load failed).
    void setTemplates(std::vector<TemplateText> templates);
    const TemplateChoice& choice() const noexcept { return choice_; }
    QLineEdit* searchField() const noexcept { return search_; }
    QListWidget* list() const noexcept { return list_; }
    // "templates.empty" or "templates.noMatch"; hidden while rows show.
    QLabel* emptyText() const noexcept { return empty_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void pick(const std::optional<TemplateText>& chosen);

    Actions actions_;
    TemplateChoice choice_;
    QLineEdit* search_;
    QLabel* empty_;
    QListWidget* list_;
    std::vector<TemplateText> shown_;
};

}  // namespace corvane
