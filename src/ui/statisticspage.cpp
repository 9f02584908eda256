// The Statistics page: every task with its last and next check.
#include "monitor/programstate.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* MainWindow::BuildStatisticsPage()
{
    Statistics = Pages::MakePage(u"Statistics"_s, u"Statistics"_s);
    QVBoxLayout* content = Pages::PageLayout(Statistics);
    content->addWidget(Pages::PageTitle(tr("Statistics"), Statistics));

    statisticsTree = new QTreeWidget(Statistics);
    statisticsTree->setObjectName(u"statisticsTree"_s);
    statisticsTree->setAccessibleName(u"Statistics"_s);
    statisticsTree->setHeaderLabels({u"Task"_s, u"Last check"_s, u"Next check"_s});
    statisticsTree->setRootIsDecorated(false);
    statisticsTree->setUniformRowHeights(true);
    statisticsTree->setAlternatingRowColors(true);
    statisticsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statisticsTree->setSelectionMode(QAbstractItemView::SingleSelection);
    statisticsTree->header()->setMinimumSectionSize(150);
    statisticsTree->setColumnWidth(0, 220);
    statisticsTree->setColumnWidth(1, 150);
    statisticsTree->setColumnWidth(2, 150);
    content->addWidget(statisticsTree);
    return Statistics;
}

void MainWindow::FillStatistics()
{
    statisticsTree->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TTask& task : m_state->Tasks.Rows())
        rows.append(new QTreeWidgetItem({task.Name, task.LastCheck, task.NextCheck}));
    statisticsTree->addTopLevelItems(rows);
}
