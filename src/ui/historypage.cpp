// The History page: the tree of past check runs.
#include "monitor/history.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/seams.h"

#include <QSet>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const TreeNodes& nodes)
{
    for (const TreeNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.text);
        AddNodes(item, tree, node.children);
    }
}

} // namespace

QWidget* MainWindow::BuildHistoryPage()
{
    History = Pages::MakePage(u"History"_s, u"History"_s);
    HistoryToolBar = MakeToolBar(u"HistoryToolBar"_s, History);
    clearHistoryAction = MakeAction(u"clearHistoryAction"_s, u"Clear history"_s,
                                    ThemeIcon(u"edit-clear-history"_s, QStyle::SP_DialogResetButton),
                                    tr("Remove every entry of the history"));
    expandHistoryAction = MakeAction(
        u"expandHistoryAction"_s, u"Expand/Collapse"_s,
        ThemeIcon({u"view-list-tree"_s, u"view-sort-ascending"_s}, QStyle::SP_ToolBarVerticalExtensionButton),
        tr("Expand or collapse every entry"));
    HistoryToolBar->addActions({clearHistoryAction, expandHistoryAction});
    connect(clearHistoryAction, &QAction::triggered, this, &MainWindow::clearHistory);
    connect(expandHistoryAction, &QAction::triggered, this, &MainWindow::expandOrCollapseHistory);

    historyTree = new QTreeWidget(History);
    historyTree->setObjectName(u"historyTree"_s);
    historyTree->setAccessibleName(u"History"_s);
    historyTree->setHeaderHidden(true);
    historyTree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Pages::SetEmptyHint(historyTree, tr("The scheduled checks record here what they found."));
    Pages::PageLayout(History, HistoryToolBar)->addWidget(historyTree);
    return History;
}

// Shown anew after every run: the entries the user opened stay open (an entry is known by its header, the run's
// start and task), a new entry comes closed.
void MainWindow::ShowHistory()
{
    QSet<QString> expanded;
    for (int i = 0; i < historyTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* entry = historyTree->topLevelItem(i);
        if (entry->isExpanded())
            expanded.insert(entry->text(0));
    }
    historyTree->clear();
    AddNodes(nullptr, historyTree, m_state->History);
    for (int i = 0; i < historyTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = historyTree->topLevelItem(i);
        if (expanded.contains(entry->text(0)))
            entry->setExpanded(true);
    }
}

void MainWindow::expandOrCollapseHistory()
{
    if (!m_state->HistoryExpanded) {
        historyTree->expandAll();
        m_state->HistoryExpanded = true;
    } else {
        historyTree->collapseAll();
        m_state->HistoryExpanded = false;
    }
}

void MainWindow::clearHistory()
{
    historyTree->clear();
    QString error;
    if (!ClearHistory(m_state->History, m_state->DataDir(), &error))
        Seams::Critical(this, error);
}
