// The Tasks tab of the Presets page: the task list and the properties of the selected task.
#include "app/texts.h"
#include "favorites/mylistview.h"
#include "monitor/programstate.h"
#include "monitor/schedule.h"
#include "ui/favoritespage.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/seams.h"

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

const QString kManually = u"Manually"_s;
const QString kNewTask = u"New task"_s;

// Every favorite whose task is `from` (letter case significant) gets `to`, and every group file is saved, changed
// or not. The errors of the saves, one per file.
QStringList MoveFavoritesToTask(FavoriteGroups& groups, const QString& from, const QString& to)
{
    QStringList errors;
    for (int g = 0; g < groups.Count(); ++g) {
        TMyListView* view = groups.GroupViewAt(g);
        if (!view)
            continue;
        for (int row = 0; row < view->Count(); ++row) {
            Favorite& favorite = view->Item(row);
            if (favorite.TaskName() == from)
                favorite.SetTaskName(to);
        }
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

QWidget* MainWindow::BuildTasksTab()
{
    tasksTab = Pages::MakePage(u"tasksTab"_s, u"Tasks"_s);
    TasksToolBar = MakeToolBar(u"TasksToolBar"_s, tasksTab);
    addTaskAction = MakeAction(u"addTaskAction"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                               tr("Add a task"));
    deleteTaskAction = MakeAction(u"deleteTaskAction"_s, u"Delete"_s,
                                  ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                                  tr("Delete the selected task"));
    TasksToolBar->addActions({addTaskAction, deleteTaskAction});

    ListTasks = new QListWidget(tasksTab);
    ListTasks->setObjectName(u"ListTasks"_s);
    ListTasks->setAccessibleName(u"Tasks"_s);
    ListTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    ListTasks->setMinimumWidth(160);
    ListTasks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListTasks->setTextElideMode(Qt::ElideRight);
    connect(ListTasks, &QListWidget::currentRowChanged, this, &MainWindow::taskSelected);
    // A click on the task already selected shows it again as stored, dropping edits not applied.
    connect(ListTasks, &QListWidget::itemClicked, this, &MainWindow::taskSelected);

    taskPropertiesBox = new QGroupBox(u" Properties "_s, tasksTab);
    taskPropertiesBox->setObjectName(u"taskPropertiesBox"_s);
    taskPropertiesBox->setAccessibleName(u" Properties "_s);
    auto* props = new QVBoxLayout(taskPropertiesBox);

    taskNameEdit = new QLineEdit(taskPropertiesBox);
    taskNameEdit->setObjectName(u"taskNameEdit"_s);
    taskNameEdit->setAccessibleName(tr("Task name"));
    taskNameEdit->setToolTip(tr("The task's name; favorites refer to their task by it"));
    auto* nameRow = new QFormLayout;
    nameRow->addRow(tr("Name:"), taskNameEdit);
    props->addLayout(nameRow);

    manualModeRadio = new QRadioButton(u"Manually"_s, taskPropertiesBox);
    manualModeRadio->setObjectName(u"manualModeRadio"_s);
    manualModeRadio->setAccessibleName(u"Manually"_s);
    manualModeRadio->setToolTip(tr("Check only when asked"));
    manualModeRadio->setChecked(true);
    schedulerModeRadio = new QRadioButton(u"Scheduler"_s, taskPropertiesBox);
    schedulerModeRadio->setObjectName(u"schedulerModeRadio"_s);
    schedulerModeRadio->setAccessibleName(u"Scheduler"_s);
    schedulerModeRadio->setToolTip(tr("Check by itself at the interval below"));
    connect(manualModeRadio, &QRadioButton::clicked, this, &MainWindow::manualModeClicked);
    connect(schedulerModeRadio, &QRadioButton::clicked, this, &MainWindow::schedulerModeClicked);
    auto* modes = new QHBoxLayout;
    modes->addWidget(manualModeRadio);
    modes->addWidget(schedulerModeRadio);
    modes->addStretch();
    props->addLayout(modes);

    scheduleBox = new QGroupBox(taskPropertiesBox);
    scheduleBox->setObjectName(u"scheduleBox"_s);
    scheduleBox->setAccessibleName(tr("Schedule"));
    scheduleBox->setFlat(true);
    auto* schedule = new QVBoxLayout(scheduleBox);
    schedule->setContentsMargins(0, 0, 0, 0);
    auto* every = new QHBoxLayout;
    auto* everyLabel = new QLabel(u"Every"_s, scheduleBox);
    intervalEdit = new QLineEdit(scheduleBox);
    intervalEdit->setObjectName(u"intervalEdit"_s);
    intervalEdit->setAccessibleName(u"Every"_s);
    intervalEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]+"_s), intervalEdit));
    intervalEdit->setMaximumWidth(70);
    everyLabel->setBuddy(intervalEdit);
    intervalUnitChoice = new QComboBox(scheduleBox);
    intervalUnitChoice->setObjectName(u"intervalUnitChoice"_s);
    intervalUnitChoice->setAccessibleName(tr("Interval unit"));
    intervalUnitChoice->addItems({u"Minutes"_s, u"Hours"_s, u"Days"_s, u"Weeks"_s});
    every->addWidget(everyLabel);
    every->addWidget(intervalEdit);
    every->addWidget(intervalUnitChoice);
    every->addStretch();
    schedule->addLayout(every);
    auto* days = new QHBoxLayout;
    const QString dayObjectNames[] = {u"mondayCheck"_s, u"tuesdayCheck"_s,  u"wednesdayCheck"_s, u"thursdayCheck"_s,
                                      u"fridayCheck"_s, u"saturdayCheck"_s, u"sundayCheck"_s};
    const QStringList dayNames = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    QCheckBox** boxes[] = {&mondayCheck, &tuesdayCheck,  &wednesdayCheck, &thursdayCheck,
                           &fridayCheck, &saturdayCheck, &sundayCheck};
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(dayNames.at(i), scheduleBox);
        box->setObjectName(dayObjectNames[i]);
        box->setAccessibleName(dayNames.at(i));
        box->setChecked(true);
        days->addWidget(box);
        *boxes[i] = box;
    }
    days->addStretch();
    schedule->addLayout(days);
    scheduleBox->hide();
    props->addWidget(scheduleBox);
    props->addStretch();

    applyTaskButton = new QPushButton(u"Apply"_s, taskPropertiesBox);
    applyTaskButton->setObjectName(u"applyTaskButton"_s);
    applyTaskButton->setAccessibleName(u"Apply"_s);
    applyTaskButton->setToolTip(tr("Store the properties into the selected task"));
    connect(applyTaskButton, &QPushButton::clicked, this, &MainWindow::applyTask);
    connect(taskNameEdit, &QLineEdit::returnPressed, this, &MainWindow::taskNameEntered);
    connect(addTaskAction, &QAction::triggered, this, &MainWindow::addTask);
    connect(deleteTaskAction, &QAction::triggered, this, &MainWindow::deleteTask);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyTaskButton);
    props->addLayout(buttons);

    auto* row = new QHBoxLayout;
    row->addWidget(ListTasks, 2);
    row->addWidget(taskPropertiesBox, 3);
    Pages::PageLayout(tasksTab, TasksToolBar)->addLayout(row);
    return tasksTab;
}

void MainWindow::ShowTaskList()
{
    ListTasks->clear();
    ListTasks->addItems(m_state->Tasks.Names());
    if (ListTasks->count() > 0 && ListTasks->item(0)->text() == kManually) {
        schedulerModeRadio->hide();
        taskNameEdit->setEnabled(false);
    }
}

void MainWindow::ShowTask(int index)
{
    if (index < 0 || index >= m_state->Tasks.Count())
        return;
    const TTask& task = m_state->Tasks.At(index);
    {
        const QSignalBlocker block(ListTasks);
        ListTasks->setCurrentRow(index);
    }
    taskNameEdit->setText(task.Name);
    if (task.Manually != u"0"_s) {
        manualModeRadio->setChecked(true);
        manualModeClicked();
    } else {
        schedulerModeRadio->setChecked(true);
        schedulerModeClicked();
    }
    intervalEdit->setText(task.Interval);
    intervalUnitChoice->setCurrentIndex(qMax(intervalUnitChoice->findText(task.IntType), 0));
    const QString flags[] = {task.Mon, task.Tue, task.Wed, task.Thu, task.Fri, task.Sat, task.Sun};
    QCheckBox* boxes[] = {mondayCheck, tuesdayCheck,  wednesdayCheck, thursdayCheck,
                          fridayCheck, saturdayCheck, sundayCheck};
    for (int i = 0; i < 7; ++i)
        boxes[i]->setChecked(TextToBool(flags[i]).value_or(false));
}

void MainWindow::taskSelected()
{
    const int row = ListTasks->currentRow();
    if (row < 0)
        return;
    ShowTask(row);
    // The built-in manual task keeps its name and its mode.
    const bool manual = ListTasks->item(row)->text() == kManually;
    schedulerModeRadio->setVisible(!manual);
    taskNameEdit->setEnabled(!manual);
}

void MainWindow::manualModeClicked()
{
    scheduleBox->hide();
}

void MainWindow::schedulerModeClicked()
{
    scheduleBox->show();
}

void MainWindow::taskNameEntered()
{
    applyTask();
}

int MainWindow::SelectedTaskRow() const
{
    const QListWidgetItem* item = ListTasks->currentItem();
    return item && item->isSelected() ? ListTasks->row(item) : -1;
}

// The Task column of the shown favorites, after their task was renamed or deleted.
void MainWindow::ShowFavoriteTasks()
{
    Favorites->ShowTaskNames();
}

// Apply. The new values are checked first (the name, and in scheduled mode the next check), so a task that
// cannot be stored changes nothing: neither the favorites nor the table are touched then.
void MainWindow::applyTask()
{
    const int i = SelectedTaskRow();
    if (i < 0 || i >= m_state->Tasks.Count() || ListTasks->item(i)->text() == kManually)
        return;
    const QString newName = taskNameEdit->text();
    if (const QString why = TaskNameError(newName); !why.isEmpty()) {
        Seams::Critical(this, why);
        return;
    }
    TTask task = m_state->Tasks.At(i);
    const QString oldName = task.Name;
    task.Name = newName;
    task.Manually = manualModeRadio->isChecked() ? u"-1"_s : u"0"_s;
    task.Interval = intervalEdit->text();
    task.IntType = intervalUnitChoice->currentText();
    QString* const flags[] = {&task.Mon, &task.Tue, &task.Wed, &task.Thu, &task.Fri, &task.Sat, &task.Sun};
    const QCheckBox* const boxes[] = {mondayCheck, tuesdayCheck,  wednesdayCheck, thursdayCheck,
                                      fridayCheck, saturdayCheck, sundayCheck};
    for (int d = 0; d < 7; ++d)
        *flags[d] = BoolToText(boxes[d]->isChecked());
    QString error;
    if (task.Manually != u"0"_s) {
        task.NextCheck = kManually;
    } else if (const auto interval = TextToInt(task.Interval); interval && *interval < 1) {
        // Else the next check would never move past the last one and the task would run every second.
        Seams::Critical(this, u"The interval must be at least 1."_s);
        return;
    } else if (!NextCheckFromLastCheck(task, &error)) {
        Seams::Critical(this, task.Name + u": "_s + error);
        return;
    }

    QStringList errors = MoveFavoritesToTask(m_state->Groups, oldName, newName);
    m_state->Tasks.At(i) = task;
    if (!m_state->Tasks.SaveTasks(m_state->DataDir(), &error))
        errors.append(error);
    ListTasks->item(i)->setText(newName);
    ShowFavoriteTasks();
    if (!errors.isEmpty())
        Seams::Critical(this, errors.join(u'\n'));
}

void MainWindow::addTask()
{
    {
        const QSignalBlocker block(ListTasks);
        ListTasks->addItem(kNewTask);
    }
    manualModeRadio->setChecked(true);
    manualModeClicked();
    taskNameEdit->setText(kNewTask);
    intervalEdit->setText(u"5"_s);
    intervalUnitChoice->setCurrentIndex(0);
    for (QCheckBox* box :
         {mondayCheck, tuesdayCheck, wednesdayCheck, thursdayCheck, fridayCheck, saturdayCheck, sundayCheck})
        box->setChecked(true);

    TTask task;
    task.Name = kNewTask;
    task.Manually = u"1"_s;
    task.Interval = u"5"_s;
    task.IntType = u"Minutes"_s;
    for (QString* flag : {&task.Mon, &task.Tue, &task.Wed, &task.Thu, &task.Fri, &task.Sat, &task.Sun})
        *flag = u"1"_s;
    task.LastCheck = DateTimeToText(QDateTime::currentDateTime());
    task.NextCheck = kManually;
    task.Run = u"No"_s;
    m_state->Tasks.Append(task);
    QString error;
    if (!m_state->Tasks.SaveTasks(m_state->DataDir(), &error))
        Seams::Critical(this, error);
    // Selected as a click would: the name field and the mode choice open for the new task.
    ListTasks->setCurrentRow(ListTasks->count() - 1);
}

void MainWindow::deleteTask()
{
    if (!Seams::AskYesNo(u"Warning!"_s, u"Are you sure you want to delete?"_s))
        return;
    if (ListTasks->count() <= 1)
        return;
    const int i = SelectedTaskRow();
    if (i < 0 || i >= m_state->Tasks.Count() || ListTasks->item(i)->text() == kManually)
        return;
    const QString name = m_state->Tasks.At(i).Name;
    QStringList errors = MoveFavoritesToTask(m_state->Groups, name, kManually);
    m_state->Tasks.RemoveAt(i);
    {
        const QSignalBlocker block(ListTasks);
        delete ListTasks->takeItem(i);
        ListTasks->setCurrentRow(0);
    }
    taskSelected();
    QString error;
    if (!m_state->Tasks.SaveTasks(m_state->DataDir(), &error))
        errors.append(error);
    ShowFavoriteTasks();
    if (!errors.isEmpty())
        Seams::Critical(this, errors.join(u'\n'));
}
