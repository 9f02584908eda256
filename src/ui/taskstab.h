#pragma once

#include <QWidget>
#include <array>

class PageShell;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

// The Tasks tab of the Presets page: the task list and the properties of the selected task. The built-in manual
// task keeps its name and its mode.
class TasksTab : public QWidget
{
    Q_OBJECT
public:
    explicit TasksTab(PageShell& shell, QWidget* parent = nullptr);

    // The list filled from the task table.
    void ShowTasks();
    // The task at `index` selected and its properties shown; nothing for an index out of the table.
    void ShowTask(int index);

public Q_SLOTS:
    void taskSelected();
    void manualModeClicked();
    void schedulerModeClicked();
    void applyTask();
    void taskNameEntered();
    void addTask();
    void deleteTask();

Q_SIGNALS:
    // A task was renamed or deleted: favorites of that task now name another one.
    void taskNamesChanged();

private:
    QGroupBox* BuildProperties();
    QGroupBox* BuildSchedule(QWidget* parent);
    int SelectedTaskRow() const;

    PageShell& m_shell;
    QListWidget* m_list = nullptr;         // "ListTasks"
    QLineEdit* m_name = nullptr;           // "taskNameEdit"
    QRadioButton* m_manual = nullptr;      // "Manually"
    QRadioButton* m_scheduled = nullptr;   // "Scheduler"
    QGroupBox* m_schedule = nullptr;       // "scheduleBox"
    QLineEdit* m_interval = nullptr;       // "Every"
    QComboBox* m_unit = nullptr;           // "intervalUnitChoice"
    std::array<QCheckBox*, 7> m_days = {}; // "Mon" to "Sun"
};
