/*
 * Shows a read-only, single-selection list of three columns and refills it from the shared state's
 * task table on every Fill call, one row per task with its name, last check and next check, as the
 * task holds them.
 */
#include "ui/statisticspage.h"

#include "monitor/programstate.h"
#include "ui/pages.h"
#include "ui/pageshell.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StatisticsPage::StatisticsPage(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"Statistics"_s);
    setAccessibleName(u"Statistics"_s);
    QVBoxLayout* content = Pages::PageLayout(this);
    content->addWidget(Pages::PageTitle(tr("Statistics"), this));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"statisticsTree"_s);
    m_tree->setAccessibleName(u"Statistics"_s);
    m_tree->setHeaderLabels({u"Task"_s, u"Last check"_s, u"Next check"_s});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The minimum section size of 150 keeps every column at least as wide as the 150 set for the
    // two time columns.
    m_tree->header()->setMinimumSectionSize(150);
    m_tree->setColumnWidth(0, 220);
    m_tree->setColumnWidth(1, 150);
    m_tree->setColumnWidth(2, 150);
    content->addWidget(m_tree);
}

void StatisticsPage::Fill()
{
    // clear() deletes the old items, so no row from an earlier fill remains; all new rows are then
    // added in one call.
    m_tree->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TTask& task : m_shell.State().Tasks.Rows())
        rows.append(new QTreeWidgetItem({task.Name, task.LastCheck, task.NextCheck}));
    m_tree->addTopLevelItems(rows);
}
