/*
 * Keeps an editable copy of one template beside a list that is read again after each write. The
 * store answers through callbacks, and reloadThen() swaps in the new list before it runs any step
 * that depends on it. load() copies from the list into the fields, and save() carries the fields
 * back to the store.
 */
#include "App/Settings/TemplateEditor.h"

#include "Platform/Clock.h"

#include <algorithm>
#include <utility>

namespace corvane {

TemplateEditor::TemplateEditor(StoredTexts& texts, std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent)
    , texts_(texts)
    , clock_(std::move(clock))
{
}

bool TemplateEditor::canSave() const
{
    // all_of is true for an empty range, so an empty name is refused just like " \t".
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    return selectedId_ && !std::all_of(name_.begin(), name_.end(), blank);
}

// The pointer goes into templates_, so it holds only until the next reload replaces or clears the
// list.
const TemplateText* TemplateEditor::selected() const
{
    const auto found = std::find_if(templates_.begin(), templates_.end(),
        [this](const TemplateText& text) { return text.id == selectedId_; });
    return found == templates_.end() ? nullptr : &*found;
}

void TemplateEditor::reload()
{
    reloadThen({});
}

void TemplateEditor::reloadThen(std::function<void()> next)
{
    // A failed read shows an empty list.
    const bool started = texts_.templates(this, [this, next](const AsyncResult<std::vector<TemplateText>>& result) {
        templates_ = result.succeeded() ? result.value() : std::vector<TemplateText>();
        // Runs before changed(), so listeners see the new list together with what next did to the
        // selection or the saved note. It also runs after a failed read, when the list is empty.
        if (next) {
            next();
        }
        emit changed();
    });
    // This branch empties the list without running next.
    if (!started) {
        templates_.clear();
        emit changed();
    }
}

void TemplateEditor::select(std::optional<std::int64_t> id)
{
    // Choosing the same template again must not reach load(), which would overwrite unsaved edits
    // with the stored fields.
    if (id == selectedId_) {
        return;
    }
    selectedId_ = id;
    load();
    emit changed();
}

void TemplateEditor::load()
{
    // Nothing selected, or a template gone from the list: the fields stay, hidden.
    if (const TemplateText* text = selected()) {
        name_ = text->name;
        subject_ = text->subject;
        body_ = text->body;
        saved_ = false;
    }
}

void TemplateEditor::setName(const QString& name)
{
    if (name != name_) {
        name_ = name;
        emit changed();
    }
}

void TemplateEditor::setSubject(const QString& subject)
{
    if (subject != subject_) {
        subject_ = subject;
        emit changed();
    }
}

void TemplateEditor::setBody(const QString& body)
{
    if (body != body_) {
        body_ = body;
        saved_ = false;
        emit changed();
    }
}

void TemplateEditor::create()
{
    // The stored texts, not their keys: the template keeps the language it was made in.
    const TemplateText text{
        .name = qtTrId("templates.untitled"),
        .body = qtTrId("templates.sample"),
        .createdAt = clock_->now(),
    };
    error_.reset();
    texts_.saveTemplate(text, this, [this](const AsyncResult<TemplateText>& result) {
        if (!result.succeeded()) {
            error_ = qtTrId("templates.saveFailed");
            emit changed();
            return;
        }
        const std::optional<std::int64_t> id = result.value().id;
        // The selection waits for the new list because load() looks the id up there; any earlier
        // and the new template would not be found, leaving the old fields in place.
        reloadThen([this, id] {
            selectedId_ = id;
            load();
        });
    });
    emit changed();
}

void TemplateEditor::remove()
{
    if (!selectedId_) {
        return;
    }
    error_.reset();
    texts_.deleteTemplate(*selectedId_, this, [this](const AsyncResult<std::monostate>& result) {
        if (!result.succeeded()) {
            error_ = qtTrId("templates.deleteFailed");
            emit changed();
        }
    });
    // Must follow the call above, which reads the id out of selectedId_.
    selectedId_.reset();
    reload();
}

void TemplateEditor::save()
{
    const TemplateText* current = selected();
    if (!current || !canSave()) {
        return;
    }
    // Starting from a copy of the stored entry keeps what the editor does not show, such as the
    // creation time.
    TemplateText text = *current;
    text.name = name_;
    text.subject = subject_;
    text.body = body_;
    error_.reset();
    const bool started = texts_.saveTemplate(text, this, [this, body = body_](const AsyncResult<TemplateText>& result) {
        const bool succeeded = result.succeeded();
        if (!succeeded) {
            error_ = qtTrId("templates.saveFailed");
        }
        // The list shows what is stored, whether or not the write worked.
        reloadThen([this, succeeded, body] {
            // The body may have changed while the write ran: if "A" was sent and the field now
            // holds "AB", the note stays off because "AB" is not stored.
            if (succeeded && body_ == body) {
                saved_ = true;
            }
        });
    });
    if (!started) {
        error_ = qtTrId("templates.saveFailed");
    }
    emit changed();
}

}  // namespace corvane
