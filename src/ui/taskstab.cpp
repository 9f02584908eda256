/*
 * Edits the task table held in the shared program state, using a list on one side and a properties
 * box on the other, and writes the table to the data folder after each change. Choosing a row
 * copies the stored task into the fields. Apply checks the fields, renames the task in every
 * favorite group, stores and saves the table and emits taskNamesChanged. A row whose text is
 * "Manually" is handled as the built-in manual task: Apply and Delete skip it, and its name and
 * mode stay locked. List rows and table rows share their indices, so each change updates both at
 * the same position.
 */
#include "ui/taskstab.h"

#include "app/texts.h"
#include "favorites/mylistview.h"
#include "monitor/programstate.h"
#include "monitor/schedule.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Both the name of the built-in task and the NextCheck text of any manual task; every comparison
// with it is case sensitive.
const QString kManually = u"Manually"_s;
// Every added task takes this name, so adding twice leaves two tasks with the same name.
const QString kNewTask = u"New task"_s;

// Every favorite whose task is `from` (letter case significant) gets `to`, and every group file is saved, changed
// or not. The errors of the saves, one per file.
QStringList MoveFavoritesToTask(FavoriteGroups& groups, const QString& from, const QString& to)
{
    QStringList errors;
    for (int g = 0; g < groups.Count(); ++g) {
        TMyListView* view = groups.GroupViewAt(g);
        // A group without a view is skipped and not saved.
        if (!view)
            continue;
        for (int row = 0; row < view->Count(); ++row) {
            Favorite& favorite = view->Item(row);
            if (favorite.TaskName() == from)
                favorite.SetTaskName(to);
        }
        // A failed save is collected and the loop goes on, so the later groups are still saved.
        QString error;
        if (!view->Save(groups.DataDir(), &error))
            errors.append(error);
    }
    return errors;
}

// Why a typed task name cannot be stored, or empty. The task file holds one value per line and the favorites
// carry the name in their group files.
QString TaskNameError(const QString& name)
{
    if (name.isEmpty())
        return u"Enter a name for the task."_s;
    if (name.contains(u'\r') || name.contains(u'\n'))
        return u"The task name must be a single line."_s;
    return FavoriteTextError(name, u"The task name"_s);
}

} // namespace

TasksTab::TasksTab(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"tasksTab"_s);
    setAccessibleName(u"Tasks"_s);
    QToolBar* toolBar = Pages::MakeToolBar(u"TasksToolBar"_s, this);
    // These object names link the actions to CommandKeys, where addTaskAction gets Insert and
    // deleteTaskAction gets Delete.
    QAction* add = Pages::MakeAction(this, u"addTaskAction"_s, u"Add"_s,
                                     ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder), tr("Add a task"));
    QAction* remove = Pages::MakeAction(this, u"deleteTaskAction"_s, u"Delete"_s,
                                        ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                                        tr("Delete the selected task"));
    toolBar->addActions({add, remove});
    connect(add, &QAction::triggered, this, &TasksTab::addTask);
    connect(remove, &QAction::triggered, this, &TasksTab::deleteTask);

    m_list = new QListWidget(this);
    m_list->setObjectName(u"ListTasks"_s);
    m_list->setAccessibleName(u"Tasks"_s);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumWidth(160);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    connect(m_list, &QListWidget::currentRowChanged, this, &TasksTab::taskSelected);
    // A click on the task already selected shows it again as stored, dropping edits not applied.
    connect(m_list, &QListWidget::itemClicked, this, &TasksTab::taskSelected);

    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 2);
    // The properties box is built before the layout is set and creates every field that the slots
    // use.
    row->addWidget(BuildProperties(), 3);
    Pages::PageLayout(this, toolBar)->addLayout(row);
}

QGroupBox* TasksTab::BuildProperties()
{
    auto* box = new QGroupBox(u" Properties "_s, this);
    box->setObjectName(u"taskPropertiesBox"_s);
    box->setAccessibleName(u" Properties "_s);
    auto* props = new QVBoxLayout(box);

    m_name = new QLineEdit(box);
    m_name->setObjectName(u"taskNameEdit"_s);
    m_name->setAccessibleName(tr("Task name"));
    m_name->setToolTip(tr("The task's name; favorites refer to their task by it"));
    connect(m_name, &QLineEdit::returnPressed, this, &TasksTab::taskNameEntered);
    auto* nameRow = new QFormLayout;
    nameRow->addRow(tr("Name:"), m_name);
    props->addLayout(nameRow);

    m_manual = new QRadioButton(u"Manually"_s, box);
    m_manual->setObjectName(u"manualModeRadio"_s);
    m_manual->setAccessibleName(u"Manually"_s);
    m_manual->setToolTip(tr("Check only when asked"));
    // Manual is checked from the start, which matches the schedule box that BuildSchedule hides.
    m_manual->setChecked(true);
    m_scheduled = new QRadioButton(u"Scheduler"_s, box);
    m_scheduled->setObjectName(u"schedulerModeRadio"_s);
    m_scheduled->setAccessibleName(u"Scheduler"_s);
    m_scheduled->setToolTip(tr("Check by itself at the interval below"));
    connect(m_manual, &QRadioButton::clicked, this, &TasksTab::manualModeClicked);
    connect(m_scheduled, &QRadioButton::clicked, this, &TasksTab::schedulerModeClicked);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_manual);
    modes->addWidget(m_scheduled);
    modes->addStretch();
    props->addLayout(modes);

    props->addWidget(BuildSchedule(box));
    props->addStretch();

    auto* apply = new QPushButton(u"Apply"_s, box);
    apply->setObjectName(u"applyTaskButton"_s);
    apply->setAccessibleName(u"Apply"_s);
    apply->setToolTip(tr("Store the properties into the selected task"));
    connect(apply, &QPushButton::clicked, this, &TasksTab::applyTask);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    props->addLayout(buttons);
    return box;
}

// The interval and the days of a scheduled task, hidden in manual mode.
QGroupBox* TasksTab::BuildSchedule(QWidget* parent)
{
    m_schedule = new QGroupBox(parent);
    m_schedule->setObjectName(u"scheduleBox"_s);
    m_schedule->setAccessibleName(tr("Schedule"));
    m_schedule->setFlat(true);
    auto* schedule = new QVBoxLayout(m_schedule);
    schedule->setContentsMargins(0, 0, 0, 0);
    auto* every = new QHBoxLayout;
    auto* everyLabel = new QLabel(u"Every"_s, m_schedule);
    m_interval = new QLineEdit(m_schedule);
    m_interval->setObjectName(u"intervalEdit"_s);
    m_interval->setAccessibleName(u"Every"_s);
    // Only digits are accepted, so the interval can never be negative, but it can still be empty
    // or 0; applyTask refuses 0.
    m_interval->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]+"_s), m_interval));
    m_interval->setMaximumWidth(70);
    everyLabel->setBuddy(m_interval);
    m_unit = new QComboBox(m_schedule);
    m_unit->setObjectName(u"intervalUnitChoice"_s);
    m_unit->setAccessibleName(tr("Interval unit"));
    // These texts are also the stored IntType values: applyTask stores the current text, and
    // ShowTask looks the stored text up with findText.
    m_unit->addItems({u"Minutes"_s, u"Hours"_s, u"Days"_s, u"Weeks"_s});
    every->addWidget(everyLabel);
    every->addWidget(m_interval);
    every->addWidget(m_unit);
    every->addStretch();
    schedule->addLayout(every);
    auto* days = new QHBoxLayout;
    // Index 0 is Monday and 6 is Sunday, the same order ShowTask and applyTask use for the Mon to
    // Sun fields of a task.
    const QString dayObjectNames[] = {u"mondayCheck"_s, u"tuesdayCheck"_s,  u"wednesdayCheck"_s, u"thursdayCheck"_s,
                                      u"fridayCheck"_s, u"saturdayCheck"_s, u"sundayCheck"_s};
    const QStringList dayNames = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(dayNames.at(i), m_schedule);
        box->setObjectName(dayObjectNames[i]);
        box->setAccessibleName(dayNames.at(i));
        box->setChecked(true);
        days->addWidget(box);
        m_days[i] = box;
    }
    days->addStretch();
    schedule->addLayout(days);
    m_schedule->hide();
    return m_schedule;
}

void TasksTab::ShowTasks()
{
    m_list->clear();
    m_list->addItems(m_shell.State().Tasks.Names());
    // Here the locks apply only when the first row is "Manually"; after that, taskSelected sets
    // them again for each row chosen.
    if (m_list->count() > 0 && m_list->item(0)->text() == kManually) {
        m_scheduled->hide();
        m_name->setEnabled(false);
    }
}

void TasksTab::ShowTask(int index)
{
    const TTasks& tasks = m_shell.State().Tasks;
    // An index outside the table leaves the list and the fields unchanged.
    if (index < 0 || index >= tasks.Count())
        return;
    const TTask& task = tasks.At(index);
    {
        // Signals are blocked so that setting the row cannot call taskSelected again, which itself
        // calls this method.
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(index);
    }
    m_name->setText(task.Name);
    // Any Manually value other than "0" counts as manual, for example "-1" from applyTask or "1"
    // from addTask.
    if (task.Manually != u"0"_s) {
        m_manual->setChecked(true);
        // setChecked does not emit clicked, so the mode handler is called directly to show or hide
        // the schedule box.
        manualModeClicked();
    } else {
        m_scheduled->setChecked(true);
        schedulerModeClicked();
    }
    m_interval->setText(task.Interval);
    // An unknown unit falls back to the first one, Minutes, because findText returns -1 and qMax
    // turns that into 0.
    m_unit->setCurrentIndex(qMax(m_unit->findText(task.IntType), 0));
    const QString flags[] = {task.Mon, task.Tue, task.Wed, task.Thu, task.Fri, task.Sat, task.Sun};
    for (int i = 0; i < 7; ++i)
        m_days[i]->setChecked(TextToBool(flags[i]).value_or(false));
}

void TasksTab::taskSelected()
{
    // The row is -1 when the list is empty or has just been cleared.
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    ShowTask(row);
    // The built-in manual task keeps its name and its mode.
    const bool manual = m_list->item(row)->text() == kManually;
    m_scheduled->setVisible(!manual);
    m_name->setEnabled(!manual);
}

void TasksTab::manualModeClicked()
{
    m_schedule->hide();
}

void TasksTab::schedulerModeClicked()
{
    m_schedule->show();
}

void TasksTab::taskNameEntered()
{
    applyTask();
}

int TasksTab::SelectedTaskRow() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current item can also be unselected; then the result is -1, and Apply and Delete do
    // nothing.
    return item && item->isSelected() ? m_list->row(item) : -1;
}

// Apply. The new values are checked first (the name, and in scheduled mode the next check), so a task that
// cannot be stored changes nothing: neither the favorites nor the table are touched then.
void TasksTab::applyTask()
{
    ProgramState& state = m_shell.State();
    const int i = SelectedTaskRow();
    // The manual row is refused here as well, even though its name field is already disabled.
    if (i < 0 || i >= state.Tasks.Count() || m_list->item(i)->text() == kManually)
        return;
    const QString newName = m_name->text();
    if (const QString why = TaskNameError(newName); !why.isEmpty()) {
        Seams::Critical(window(), why);
        return;
    }
    // This is a working copy: the table changes only at the assignment below, after every check
    // has passed.
    TTask task = state.Tasks.At(i);
    const QString oldName = task.Name;
    task.Name = newName;
    // Manual mode is stored as "-1" and scheduled mode as "0".
    task.Manually = m_manual->isChecked() ? u"-1"_s : u"0"_s;
    task.Interval = m_interval->text();
    task.IntType = m_unit->currentText();
    QString* const flags[] = {&task.Mon, &task.Tue, &task.Wed, &task.Thu, &task.Fri, &task.Sat, &task.Sun};
    for (int d = 0; d < 7; ++d)
        *flags[d] = BoolToText(m_days[d]->isChecked());
    QString error;
    if (task.Manually != u"0"_s) {
        task.NextCheck = kManually;
    } else if (const auto interval = TextToInt(task.Interval); interval && *interval < 1) {
        // Else the next check would never move past the last one and the task would run every second.
        Seams::Critical(window(), u"The interval must be at least 1."_s);
        return;
    } else if (!NextCheckFromLastCheck(task, &error)) {
        Seams::Critical(window(), task.Name + u": "_s + error);
        return;
    }

    // The groups are rewritten even when the name did not change.
    QStringList errors = MoveFavoritesToTask(state.Groups, oldName, newName);
    state.Tasks.At(i) = task;
    if (!state.Tasks.SaveTasks(state.DataDir(), &error))
        errors.append(error);
    // The list row takes the new name directly, without reading the table again.
    m_list->item(i)->setText(newName);
    Q_EMIT taskNamesChanged();
    if (!errors.isEmpty())
        Seams::Critical(window(), errors.join(u'\n'));
}

void TasksTab::addTask()
{
    {
        // Blocked so that the new row cannot reach taskSelected before the table holds its task.
        const QSignalBlocker block(m_list);
        m_list->addItem(kNewTask);
    }
    m_manual->setChecked(true);
    manualModeClicked();
    m_name->setText(kNewTask);
    m_interval->setText(u"5"_s);
    m_unit->setCurrentIndex(0);
    for (QCheckBox* box : m_days)
        box->setChecked(true);

    TTask task;
    task.Name = kNewTask;
    // "1" makes the task manual, and its last check is set to the current time.
    task.Manually = u"1"_s;
    task.Interval = u"5"_s;
    task.IntType = u"Minutes"_s;
    for (QString* flag : {&task.Mon, &task.Tue, &task.Wed, &task.Thu, &task.Fri, &task.Sat, &task.Sun})
        *flag = u"1"_s;
    task.LastCheck = DateTimeToText(QDateTime::currentDateTime());
    task.NextCheck = kManually;
    task.Run = u"No"_s;
    ProgramState& state = m_shell.State();
    // The task is appended at the end, so its table index equals the list's last row.
    state.Tasks.Append(task);
    QString error;
    if (!state.Tasks.SaveTasks(state.DataDir(), &error))
        Seams::Critical(window(), error);
    // Selected as a click would: the name field and the mode choice open for the new task.
    m_list->setCurrentRow(m_list->count() - 1);
}

void TasksTab::deleteTask()
{
    // In test mode, with no answer queued, this counts as Yes.
    if (!Seams::AskYesNo(u"Warning!"_s, u"Are you sure you want to delete?"_s))
        return;
    // When only one row is left, nothing is deleted.
    if (m_list->count() <= 1)
        return;
    ProgramState& state = m_shell.State();
    const int i = SelectedTaskRow();
    if (i < 0 || i >= state.Tasks.Count() || m_list->item(i)->text() == kManually)
        return;
    const QString name = state.Tasks.At(i).Name;
    // The favorites of the deleted task move to the built-in manual task.
    QStringList errors = MoveFavoritesToTask(state.Groups, name, kManually);
    state.Tasks.RemoveAt(i);
    {
        // The row is removed and row 0 selected with signals off, so taskSelected runs exactly
        // once, below, after the list is consistent again.
        const QSignalBlocker block(m_list);
        delete m_list->takeItem(i);
        m_list->setCurrentRow(0);
    }
    taskSelected();
    QString error;
    if (!state.Tasks.SaveTasks(state.DataDir(), &error))
        errors.append(error);
    Q_EMIT taskNamesChanged();
    if (!errors.isEmpty())
        Seams::Critical(window(), errors.join(u'\n'));
}
