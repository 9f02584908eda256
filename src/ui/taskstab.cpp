// The Tasks tab of the Presets page: the task list and the properties of the selected task.
#include "app/texts.h"
#include "favorites/mylistview.h"
#include "monitor/programstate.h"
#include "monitor/schedule.h"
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
#include <QTreeWidget>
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

QWidget* TForm1::BuildTasksTab()
{
    cxTabSheet7 = Pages::MakePage(u"cxTabSheet7"_s, u"Tasks"_s);
    TasksToolBar = MakeToolBar(u"TasksToolBar"_s, cxTabSheet7);
    dxBarButton19 = MakeAction(u"dxBarButton19"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                               tr("Add a task"));
    dxBarButton21 = MakeAction(u"dxBarButton21"_s, u"Delete"_s,
                               ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                               tr("Delete the selected task"));
    TasksToolBar->addActions({dxBarButton19, dxBarButton21});

    ListTasks = new QListWidget(cxTabSheet7);
    ListTasks->setObjectName(u"ListTasks"_s);
    ListTasks->setAccessibleName(u"Tasks"_s);
    ListTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    ListTasks->setMinimumWidth(160);
    ListTasks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListTasks->setTextElideMode(Qt::ElideRight);
    connect(ListTasks, &QListWidget::currentRowChanged, this, &TForm1::ListTasksClick);
    // A click on the task already selected shows it again as stored, dropping edits not applied.
    connect(ListTasks, &QListWidget::itemClicked, this, &TForm1::ListTasksClick);

    cxGroupBox1 = new QGroupBox(u" Properties "_s, cxTabSheet7);
    cxGroupBox1->setObjectName(u"cxGroupBox1"_s);
    cxGroupBox1->setAccessibleName(u" Properties "_s);
    auto* props = new QVBoxLayout(cxGroupBox1);

    TextEdit1 = new QLineEdit(cxGroupBox1);
    TextEdit1->setObjectName(u"TextEdit1"_s);
    TextEdit1->setAccessibleName(tr("Task name"));
    TextEdit1->setToolTip(tr("The task's name; favorites refer to their task by it"));
    auto* nameRow = new QFormLayout;
    nameRow->addRow(tr("Name:"), TextEdit1);
    props->addLayout(nameRow);

    RadioButton1 = new QRadioButton(u"Manually"_s, cxGroupBox1);
    RadioButton1->setObjectName(u"RadioButton1"_s);
    RadioButton1->setAccessibleName(u"Manually"_s);
    RadioButton1->setToolTip(tr("Check only when asked"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(u"Scheduler"_s, cxGroupBox1);
    RadioButton2->setObjectName(u"RadioButton2"_s);
    RadioButton2->setAccessibleName(u"Scheduler"_s);
    RadioButton2->setToolTip(tr("Check by itself at the interval below"));
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
    auto* modes = new QHBoxLayout;
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addStretch();
    props->addLayout(modes);

    GroupBox2 = new QGroupBox(cxGroupBox1);
    GroupBox2->setObjectName(u"GroupBox2"_s);
    GroupBox2->setAccessibleName(tr("Schedule"));
    GroupBox2->setFlat(true);
    auto* schedule = new QVBoxLayout(GroupBox2);
    schedule->setContentsMargins(0, 0, 0, 0);
    auto* every = new QHBoxLayout;
    auto* everyLabel = new QLabel(u"Every"_s, GroupBox2);
    MaskEdit1 = new QLineEdit(GroupBox2);
    MaskEdit1->setObjectName(u"MaskEdit1"_s);
    MaskEdit1->setAccessibleName(u"Every"_s);
    MaskEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]+"_s), MaskEdit1));
    MaskEdit1->setMaximumWidth(70);
    everyLabel->setBuddy(MaskEdit1);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->setAccessibleName(tr("Interval unit"));
    ComboBox1->addItems({u"Minutes"_s, u"Hours"_s, u"Days"_s, u"Weeks"_s});
    every->addWidget(everyLabel);
    every->addWidget(MaskEdit1);
    every->addWidget(ComboBox1);
    every->addStretch();
    schedule->addLayout(every);
    auto* days = new QHBoxLayout;
    const QStringList dayNames = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    QCheckBox** boxes[] = {&cxCheckBox1, &cxCheckBox2, &cxCheckBox3, &cxCheckBox4,
                           &cxCheckBox5, &cxCheckBox6, &cxCheckBox7};
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(dayNames.at(i), GroupBox2);
        box->setObjectName(u"cxCheckBox%1"_s.arg(i + 1));
        box->setAccessibleName(dayNames.at(i));
        box->setChecked(true);
        days->addWidget(box);
        *boxes[i] = box;
    }
    days->addStretch();
    schedule->addLayout(days);
    GroupBox2->hide();
    props->addWidget(GroupBox2);
    props->addStretch();

    cxButton1 = new QPushButton(u"Apply"_s, cxGroupBox1);
    cxButton1->setObjectName(u"cxButton1"_s);
    cxButton1->setAccessibleName(u"Apply"_s);
    cxButton1->setToolTip(tr("Store the properties into the selected task"));
    connect(cxButton1, &QPushButton::clicked, this, &TForm1::cxButton1Click);
    connect(TextEdit1, &QLineEdit::returnPressed, this, &TForm1::TextEdit1KeyPress);
    connect(dxBarButton19, &QAction::triggered, this, &TForm1::dxBarButton19Click);
    connect(dxBarButton21, &QAction::triggered, this, &TForm1::dxBarButton21Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    props->addLayout(buttons);

    auto* row = new QHBoxLayout;
    row->addWidget(ListTasks, 2);
    row->addWidget(cxGroupBox1, 3);
    Pages::PageLayout(cxTabSheet7, TasksToolBar)->addLayout(row);
    return cxTabSheet7;
}

void TForm1::ShowTaskList()
{
    ListTasks->clear();
    ListTasks->addItems(m_state->Tasks.Names());
    if (ListTasks->count() > 0 && ListTasks->item(0)->text() == kManually) {
        RadioButton2->hide();
        TextEdit1->setEnabled(false);
    }
}

void TForm1::ShowTask(int index)
{
    if (index < 0 || index >= m_state->Tasks.Count())
        return;
    const TTask& task = m_state->Tasks.At(index);
    {
        const QSignalBlocker block(ListTasks);
        ListTasks->setCurrentRow(index);
    }
    TextEdit1->setText(task.Name);
    if (task.Manually != u"0"_s) {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    } else {
        RadioButton2->setChecked(true);
        RadioButton2Click();
    }
    MaskEdit1->setText(task.Interval);
    ComboBox1->setCurrentIndex(qMax(ComboBox1->findText(task.IntType), 0));
    const QString flags[] = {task.Mon, task.Tue, task.Wed, task.Thu, task.Fri, task.Sat, task.Sun};
    QCheckBox* boxes[] = {cxCheckBox1, cxCheckBox2, cxCheckBox3, cxCheckBox4, cxCheckBox5, cxCheckBox6, cxCheckBox7};
    for (int i = 0; i < 7; ++i)
        boxes[i]->setChecked(TextToBool(flags[i]).value_or(false));
}

void TForm1::ListTasksClick()
{
    const int row = ListTasks->currentRow();
    if (row < 0)
        return;
    ShowTask(row);
    // The built-in manual task keeps its name and its mode.
    const bool manual = ListTasks->item(row)->text() == kManually;
    RadioButton2->setVisible(!manual);
    TextEdit1->setEnabled(!manual);
}

void TForm1::RadioButton1Click()
{
    GroupBox2->hide();
}

void TForm1::RadioButton2Click()
{
    GroupBox2->show();
}

void TForm1::TextEdit1KeyPress()
{
    cxButton1Click();
}

int TForm1::SelectedTaskRow() const
{
    const QListWidgetItem* item = ListTasks->currentItem();
    return item && item->isSelected() ? ListTasks->row(item) : -1;
}

// The Task column of the shown favorites, after their task was renamed or deleted.
void TForm1::ShowFavoriteTasks()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        if (const auto place = m_state->Groups.FindFavorite(FavoriteIdAt(i)))
            ListView1->topLevelItem(i)->setText(2, place->view->Item(place->row).TaskName());
    }
}

// Apply. The new values are checked first (the name, and in scheduled mode the next check), so a task that
// cannot be stored changes nothing: neither the favorites nor the table are touched then.
void TForm1::cxButton1Click()
{
    const int i = SelectedTaskRow();
    if (i < 0 || i >= m_state->Tasks.Count() || ListTasks->item(i)->text() == kManually)
        return;
    const QString newName = TextEdit1->text();
    if (const QString why = TaskNameError(newName); !why.isEmpty()) {
        Seams::Critical(this, why);
        return;
    }
    TTask task = m_state->Tasks.At(i);
    const QString oldName = task.Name;
    task.Name = newName;
    task.Manually = RadioButton1->isChecked() ? u"-1"_s : u"0"_s;
    task.Interval = MaskEdit1->text();
    task.IntType = ComboBox1->currentText();
    QString* const flags[] = {&task.Mon, &task.Tue, &task.Wed, &task.Thu, &task.Fri, &task.Sat, &task.Sun};
    const QCheckBox* const boxes[] = {cxCheckBox1, cxCheckBox2, cxCheckBox3, cxCheckBox4,
                                      cxCheckBox5, cxCheckBox6, cxCheckBox7};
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

void TForm1::dxBarButton19Click()
{
    {
        const QSignalBlocker block(ListTasks);
        ListTasks->addItem(kNewTask);
    }
    RadioButton1->setChecked(true);
    RadioButton1Click();
    TextEdit1->setText(kNewTask);
    MaskEdit1->setText(u"5"_s);
    ComboBox1->setCurrentIndex(0);
    for (QCheckBox* box : {cxCheckBox1, cxCheckBox2, cxCheckBox3, cxCheckBox4, cxCheckBox5, cxCheckBox6, cxCheckBox7})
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

void TForm1::dxBarButton21Click()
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
    ListTasksClick();
    QString error;
    if (!m_state->Tasks.SaveTasks(m_state->DataDir(), &error))
        errors.append(error);
    ShowFavoriteTasks();
    if (!errors.isEmpty())
        Seams::Critical(this, errors.join(u'\n'));
}
