/*
 * Connects the template list and the edit fields to a TemplateEditor, which holds the state; the
 * widgets only mirror it. User input goes to the editor through signals, the editor answers with
 * changed, and showState copies its state back into the widgets. Because that copying could itself
 * look like input, showState blocks signals while it writes and leaves fields alone that already
 * hold the right text. Showing the pane makes the editor reload.
 */
#include "Views/Settings/TemplateSettingsView.h"

#include "App/AppModel.h"
#include "App/Settings/TemplateEditor.h"
#include "Views/Accounts/FormField.h"
#include "Views/Icons.h"
#include "Views/PlainToolTip.h"
#include "Views/Settings/SettingsForm.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

QToolButton* listButton(const char* symbol, const QString& label, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(Icons::icon(QString::fromLatin1(symbol)));
    button->setToolTip(plainToolTip(label));
    button->setAccessibleName(label);
    button->setAutoRaise(true);
    button->setFixedSize(24, 20);
    return button;
}

// Leaves the field alone when the text already matches, because setText moves the cursor to the
// end. Without the test, typing in the middle of a name would throw the cursor to the end whenever
// the editor's answer came back through showState.
void keepText(QLineEdit& field, const QString& text)
{
    if (field.text() != text) {
        const QSignalBlocker quiet(&field);
        field.setText(text);
    }
}

}  // namespace

TemplateSettingsView::TemplateSettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , editor_(new TemplateEditor(model.storedTexts(), model.context().clock(), this))
{
    setObjectName(QStringLiteral("templateSettings"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(QMargins());
    row->setSpacing(0);
    row->addWidget(buildList());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);
    row->addWidget(buildEditor(), 1);
    // Connected after both halves are built, since showState touches widgets of each; the direct
    // call below then gives them their first state.
    connect(editor_, &TemplateEditor::changed, this, &TemplateSettingsView::showState);
    showState();
}

QWidget* TemplateSettingsView::buildList()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(listWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(QMargins());
    layout->setSpacing(0);
    list_ = new QListWidget(column);
    list_->setObjectName(QStringLiteral("templates"));
    layout->addWidget(list_, 1);
    empty_ = SettingsForm::note(qtTrId("templates.empty.short"), list_, SettingsForm::TextSize::body);
    empty_->setObjectName(QStringLiteral("empty"));
    empty_->setAlignment(Qt::AlignCenter);
    // A layout on the viewport centres the empty note over the list area. Adding the note to it
    // also moves the note from the list to the viewport as its parent.
    auto* over = new QVBoxLayout(list_->viewport());
    over->addWidget(empty_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(0);
    QToolButton* add = listButton("plus", qtTrId("templates.new"), "add", column);
    remove_ = listButton("minus", qtTrId("templates.delete"), "remove", column);
    buttons->addWidget(add);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(add, &QToolButton::clicked, editor_, &TemplateEditor::create);
    connect(remove_, &QToolButton::clicked, editor_, &TemplateEditor::remove);
    // The item is null when no row is current, which the editor receives as no selection.
    // Otherwise the id travels in the item's user role, where showState stored it.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        editor_->select(item ? std::optional<std::int64_t>(item->data(Qt::UserRole).toLongLong()) : std::nullopt);
    });
    return column;
}

QWidget* TemplateSettingsView::buildEditor()
{
    auto* side = new QWidget(this);
    QVBoxLayout* page = SettingsForm::page(*side);
    pages_ = new QStackedWidget(side);
    QLabel* info = SettingsForm::note(qtTrId("templates.info"), pages_, SettingsForm::TextSize::body);
    info->setObjectName(QStringLiteral("info"));
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Added first, so the hint is page 0 and the fields added below are page 1. showState switches
    // by these numbers, so the order must stay.
    pages_->addWidget(info);

    auto* fields = new QWidget(pages_);
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(QMargins());
    QFormLayout* names = FormField::form();
    name_ = new QLineEdit(fields);
    name_->setObjectName(QStringLiteral("name"));
    names->addRow(FormField::label(qtTrId("templates.name"), fields), name_);
    subject_ = new QLineEdit(fields);
    subject_->setObjectName(QStringLiteral("subject"));
    names->addRow(FormField::label(qtTrId("templates.subject"), fields), subject_);
    column->addLayout(names);

    auto* bodySection = new QGroupBox(qtTrId("templates.body"), fields);
    auto* bodyColumn = new QVBoxLayout(bodySection);
    body_ = new QPlainTextEdit(bodySection);
    body_->setObjectName(QStringLiteral("body"));
    body_->setAccessibleName(qtTrId("templates.body"));
    body_->setMinimumHeight(140);
    bodyColumn->addWidget(body_, 1);
    bodyColumn->addWidget(
        SettingsForm::note(qtTrId("templates.variablesHelp"), bodySection, SettingsForm::TextSize::caption));
    auto* saveRow = new QHBoxLayout;
    saved_ = SettingsForm::note(qtTrId("settings.compose.saved"), bodySection, SettingsForm::TextSize::caption);
    saved_->setObjectName(QStringLiteral("saved"));
    saveRow->addWidget(saved_);
    saveRow->addStretch(1);
    save_ = new QPushButton(qtTrId("templates.save"), bodySection);
    save_->setObjectName(QStringLiteral("save"));
    saveRow->addWidget(save_);
    bodyColumn->addLayout(saveRow);
    column->addWidget(bodySection, 1);
    pages_->addWidget(fields);
    page->addWidget(pages_, 1);

    // Placed under the stack and not inside one of its pages, so an error can be seen even when no
    // template is selected.
    error_ = SettingsForm::note(QString(), side);
    error_->setObjectName(QStringLiteral("error"));
    page->addWidget(error_);

    // textEdited fires for the user's typing but not for setText. QPlainTextEdit has no such
    // signal, and its textChanged also fires for setPlainText, which is why showState blocks the
    // body's signals before filling it.
    connect(name_, &QLineEdit::textEdited, editor_, &TemplateEditor::setName);
    connect(subject_, &QLineEdit::textEdited, editor_, &TemplateEditor::setSubject);
    connect(body_, &QPlainTextEdit::textChanged, this, [this] { editor_->setBody(body_->toPlainText()); });
    connect(save_, &QPushButton::clicked, editor_, &TemplateEditor::save);
    // Ctrl+S while this pane is the one shown; it does what the button would.
    auto* saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence::Save);
    saveKey->setShortcutContext(Qt::WindowShortcut);
    addAction(saveKey);
    connect(saveKey, &QAction::triggered, this, [this] {
        // The button is not visible while the hint page is up and is disabled when the editor
        // cannot save; the key then does nothing. Going through click() keeps one path to
        // TemplateEditor::save for both.
        if (save_->isVisible() && save_->isEnabled()) {
            save_->click();
        }
    });
    return side;
}

// The base handler runs first, then the editor reads the templates again, so changes stored while
// the pane was hidden turn up when it is next shown.
void TemplateSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    editor_->reload();
}

// Copies the editor's whole state into the widgets. It is safe to run repeatedly: parts that
// already match are either skipped or set to the same value.
void TemplateSettingsView::showState()
{
    // Clearing the list and setting its current row would otherwise emit currentItemChanged and
    // send a selection back to the editor in the middle of the update.
    const QSignalBlocker quiet(list_);
    // Rebuilt only when the list itself changed: a click on a row must not remove the row.
    std::vector<std::pair<qlonglong, QString>> rows;
    // A text without an id is listed under 0. Names are part of the comparison, so a renamed
    // template rebuilds the list although its id is the same.
    for (const TemplateText& text : editor_->templates()) {
        rows.emplace_back(text.id.value_or(0), text.name);
    }
    if (rows != rows_) {
        rows_ = rows;
        list_->clear();
        for (const auto& [id, name] : rows_) {
            auto* item = new QListWidgetItem(name, list_);
            item->setData(Qt::UserRole, QVariant::fromValue(id));
        }
    }
    const std::optional<std::int64_t>& selectedId = editor_->selectedId();
    // Finds the row of the selected id. With rows (3, A) and (7, B), a selected id of 7 gives row
    // 1; no selection, or an id that is not listed, gives -1, which clears the current row.
    const auto row = std::find_if(rows_.begin(), rows_.end(),
        [&](const auto& shown) { return selectedId && shown.first == *selectedId; });
    list_->setCurrentRow(row == rows_.end() ? -1 : static_cast<int>(row - rows_.begin()));
    empty_->setVisible(rows_.empty());
    remove_->setEnabled(selectedId.has_value());
    pages_->setCurrentIndex(selectedId ? 1 : 0);
    keepText(*name_, editor_->name());
    keepText(*subject_, editor_->subject());
    // setPlainText resets the cursor and the undo history, so it runs only when the text really
    // differs, for example after another template was selected. The blocker stops the new text
    // from returning to the editor as an edit.
    if (body_->toPlainText() != editor_->body()) {
        const QSignalBlocker quietBody(body_);
        body_->setPlainText(editor_->body());
    }
    // Success and failure have separate labels: this one is never given an error, and the one
    // below is never told that something was saved.
    SettingsForm::showOutcome(*saved_, editor_->saved(), std::nullopt);
    save_->setEnabled(editor_->canSave());
    SettingsForm::showOutcome(*error_, false, editor_->error());
}

}  // namespace corvane
