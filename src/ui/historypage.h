#pragma once

#include <QWidget>

class PageShell;
class QAction;
class QTreeWidget;

// The History page: the tree of past check runs.
class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryPage(PageShell& shell, QWidget* parent = nullptr);

    // Shown anew after every run: the entries the user opened stay open (an entry is known by its header, the
    // run's start and task), a new entry comes closed.
    void ShowHistory();

public Q_SLOTS:
    void clearHistory();
    void expandOrCollapseHistory();

private:
    PageShell& m_shell;
    QAction* m_clear = nullptr;
    QAction* m_expand = nullptr;
    QTreeWidget* m_tree = nullptr;
};
