#pragma once

#include <QWidget>

class PageShell;
class QTreeWidget;

// The Statistics page: every task with its last and next check, filled each time the page is shown.
class StatisticsPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatisticsPage(PageShell& shell, QWidget* parent = nullptr);

    void Fill();

private:
    PageShell& m_shell;
    QTreeWidget* m_tree = nullptr;
};
