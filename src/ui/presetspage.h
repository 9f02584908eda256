/*
 * Declares the Presets page and its Tab enum. Each enum value indexes a tab in the order the tabs
 * are added, and the accessors return the tabs, which the page's tab widget owns.
 */
#pragma once

#include <QWidget>

class GroupsTab;
class PageShell;
class QTabWidget;
class ScannerTab;
class TasksTab;

// The Presets page: the Groups, Tasks and Scanner tabs, in that order.
class PresetsPage : public QWidget
{
    Q_OBJECT
public:
    enum class Tab
    {
        Groups,
        Tasks,
        Scanner,
    };

    explicit PresetsPage(PageShell& shell, QWidget* parent = nullptr);

    GroupsTab& Groups() const { return *m_groups; }
    TasksTab& Tasks() const { return *m_tasks; }
    ScannerTab& Scanner() const { return *m_scanner; }
    void ShowTab(Tab tab);

private:
    QTabWidget* m_tabs = nullptr; // "PagePresets"
    GroupsTab* m_groups = nullptr;
    TasksTab* m_tasks = nullptr;
    ScannerTab* m_scanner = nullptr;
};
