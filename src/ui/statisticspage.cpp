// The Statistics page: every task with its last and next check.
#include "monitor/programstate.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* TForm1::BuildStatisticsPage()
{
    Statistics = Pages::MakePage(u"Statistics"_s, u"Statistics"_s);
    QVBoxLayout* content = Pages::PageLayout(Statistics);
    content->addWidget(Pages::PageTitle(tr("Statistics"), Statistics));

    StatView1 = new QTreeWidget(Statistics);
    StatView1->setObjectName(u"StatView1"_s);
    StatView1->setAccessibleName(u"Statistics"_s);
    StatView1->setHeaderLabels({u"Task"_s, u"Last check"_s, u"Next check"_s});
    StatView1->setRootIsDecorated(false);
    StatView1->setUniformRowHeights(true);
    StatView1->setAlternatingRowColors(true);
    StatView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatView1->setSelectionMode(QAbstractItemView::SingleSelection);
    StatView1->header()->setMinimumSectionSize(150);
    StatView1->setColumnWidth(0, 220);
    StatView1->setColumnWidth(1, 150);
    StatView1->setColumnWidth(2, 150);
    content->addWidget(StatView1);
    return Statistics;
}

void TForm1::FillStatistics()
{
    StatView1->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TTask& task : m_state->Tasks.Rows())
        rows.append(new QTreeWidgetItem({task.Name, task.LastCheck, task.NextCheck}));
    StatView1->addTopLevelItems(rows);
}
