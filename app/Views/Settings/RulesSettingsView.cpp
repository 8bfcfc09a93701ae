/*
 * Shows the stored rules as a list of RuleRow widgets and passes what the user asks for to the
 * model. RuleList holds the rules: its rulesChanged signal, like a change of the account trees,
 * makes showRules rebuild the whole list. Row signals lead to RuleList, to the automation actions
 * or to the editor sheet. At most one sheet is tracked at a time, in editor_, and storing a rule
 * there reloads the list.
 */
#include "Views/Settings/RulesSettingsView.h"

#include "App/AppModel.h"
#include "App/Rules/RuleList.h"
#include "App/Rules/RuleText.h"
#include "Automation/RuleDraft.h"
#include "Views/Settings/RuleEditorSheet.h"
#include "Views/Settings/RuleRow.h"
#include "Views/Settings/SettingsForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace corvane {

RulesSettingsView::RulesSettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("rulesSettings"));
    QVBoxLayout* page = SettingsForm::page(*this);
    auto* box = new QGroupBox(qtTrId("rules.settings"), this);
    box->setObjectName(QStringLiteral("rules"));
    auto* column = new QVBoxLayout(box);

    list_ = new QListWidget(box);
    list_->setObjectName(QStringLiteral("list"));
    list_->setMinimumHeight(listMinimumHeight);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(list_, 1);
    empty_ = SettingsForm::note(qtTrId("rules.empty"), box, SettingsForm::TextSize::body);
    empty_->setObjectName(QStringLiteral("empty"));
    column->addWidget(empty_);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(qtTrId("rules.add"), box);
    add->setObjectName(QStringLiteral("add"));
    add->setAutoDefault(false);
    runAll_ = new QPushButton(qtTrId("rules.runAll"), box);
    runAll_->setObjectName(QStringLiteral("runAll"));
    runAll_->setToolTip(qtTrId("rules.runAll.help"));
    runAll_->setAutoDefault(false);
    buttons->addWidget(add);
    buttons->addStretch(1);
    buttons->addWidget(runAll_);
    column->addLayout(buttons);
    page->addWidget(box, 1);
    page->addWidget(SettingsForm::note(qtTrId("rules.footer"), this, SettingsForm::TextSize::caption));

    RuleList& rules = model_.ruleList();
    connect(add, &QPushButton::clicked, this, [this] { edit(RuleDraft::newRule()); });
    connect(runAll_, &QPushButton::clicked, this, [this] { model_.automation().runRulesNow(std::nullopt); });
    connect(&rules, &RuleList::rulesChanged, this, &RulesSettingsView::showRules);
    connect(&model_.sidebar(), &SidebarState::accountTreesChanged, this, &RulesSettingsView::showRules);
    // Queued: the list is rebuilt, which must not happen inside its own drop.
    connect(
        list_->model(), &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
            // start and end are inclusive, and destination is the row before which the block goes,
            // counted before the move. Dragging the first of three rows to the end gives sources
            // {0} and destination 3.
            std::set<std::size_t> sources;
            for (int row = start; row <= end; ++row) {
                sources.insert(static_cast<std::size_t>(row));
            }
            model_.ruleList().move(sources, static_cast<std::size_t>(destination));
        },
        Qt::QueuedConnection);
    // Shows what the model holds already; showEvent asks for fresh rules later.
    showRules();
}

void RulesSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_.ruleList().reload();
}

void RulesSettingsView::edit(const MailRule& rule)
{
    // Closing drops the unsaved changes of the sheet that was open. It deletes itself later, not
    // within this call.
    if (editor_) {
        editor_->close();
    }
    // A fresh sheet for every opening, even of the same rule.
    editor_ = new RuleEditorSheet(model_, rule, this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor_, &RuleEditorSheet::saved, &model_.ruleList(), &RuleList::reload);
    connect(editor_, &QObject::destroyed, this, [this, sheet = editor_] {
        // The old sheet may be destroyed when editor_ already points to its successor, and then
        // editor_ must stay. The captured pointer is only compared, never followed.
        if (editor_ == sheet) {
            editor_ = nullptr;
        }
    });
    // open returns at once, so the outcome arrives through the connections above.
    editor_->open();
}

void RulesSettingsView::showRules()
{
    const std::vector<MailRule>& rules = model_.ruleList().rules();
    list_->clear();
    for (const MailRule& rule : rules) {
        auto* item = new QListWidgetItem(list_);
        auto* row = new RuleRow(rule, RuleText::summary(rule, model_.sidebar().accountTrees()), list_);
        row->setObjectName(QStringLiteral("rule-%1").arg(rule.id.value_or(0)));
        // A list item does not take its height from the widget placed on it, so it is given the
        // row's size.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
        // The handlers capture the id or a copy of the rule, never a reference into the model's
        // vector, because they run long after this loop.
        const std::int64_t id = rule.id.value_or(0);
        connect(row, &RuleRow::toggled, this, [this, id](bool on) { model_.ruleList().setEnabled(id, on); });
        connect(row, &RuleRow::editRequested, this, [this, rule] { edit(rule); });
        connect(row, &RuleRow::runRequested, this, [this, id] { model_.automation().runRulesNow(id); });
        connect(row, &RuleRow::deleteRequested, this, [this, id] { model_.ruleList().remove(id); });
    }
    // The list and the note take turns: with no rules the note is shown and there is nothing to
    // run.
    list_->setVisible(!rules.empty());
    empty_->setVisible(rules.empty());
    runAll_->setEnabled(!rules.empty());
}

}  // namespace corvane
