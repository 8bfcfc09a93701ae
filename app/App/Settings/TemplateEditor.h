#pragma once

#include "App/Settings/StoredTexts.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class Clock;

// The template pane's state: the stored templates as last read, the selected one, the editable
// copy of its name, subject and body, the saved note and the error of a failed write. The list is
// read when the pane is shown and after every create, save and delete; the editor is filled only
// when a template is selected, and written only by save(). The note shows once a save has
// succeeded and stays until the body changes or a template is loaded.
//
// GUI thread only. Every change signals changed().
class TemplateEditor : public QObject {
    Q_OBJECT

public:
    TemplateEditor(StoredTexts& texts, std::shared_ptr<const Clock> clock, QObject* parent = nullptr);

    const std::vector<TemplateText>& templates() const noexcept { return templates_; }
    const std::optional<std::int64_t>& selectedId() const noexcept { return selectedId_; }
    const QString& name() const noexcept { return name_; }
    const QString& subject() const noexcept { return subject_; }
    const QString& body() const noexcept { return body_; }
    bool saved() const noexcept { return saved_; }
    // The localised text of the last failed create, save or delete; none after the next one.
    const std::optional<QString>& error() const noexcept { return error_; }
    // A template is selected and its name is more than spaces and tabs.
    bool canSave() const;

    // Reads the list again; the selection and the editor stay.
    void reload();
    // Loads the template's stored fields when the id is another one.
    void select(std::optional<std::int64_t> id);
    void setName(const QString& name);
    void setSubject(const QString& subject);
    void setBody(const QString& body);
    // Stores a template with the localised untitled name and sample body, then selects it.
    void create();
    // Deletes the selected template; nothing is selected afterwards, whether or not it worked.
    void remove();
    // Stores the editor's fields under the selected template.
    void save();

signals:
    void changed();

private:
    void load();
    const TemplateText* selected() const;
    void reloadThen(std::function<void()> next);

    StoredTexts& texts_;
    std::shared_ptr<const Clock> clock_;
    std::vector<TemplateText> templates_;
    std::optional<std::int64_t> selectedId_;
    QString name_;
    QString subject_;
    QString body_;
    bool saved_ = false;
    std::optional<QString> error_;
};

}  // namespace corvane
