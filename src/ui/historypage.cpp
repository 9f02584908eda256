/*
 * Shows the program state's history as a read-only tree with no header, under a toolbar with Clear
 * and Expand/Collapse. ShowHistory rebuilds the tree from State().History and keeps the opened
 * top-level entries open. The expand toggle keeps its direction in the shared ProgramState flag
 * HistoryExpanded, so the next click does the opposite even after a rebuild. Clearing empties both
 * the tree and the stored history.
 */
#include "ui/historypage.h"

#include "monitor/history.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QAction>
#include <QSet>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Copies the nodes depth-first. A null parent puts an item at the top of the tree; each child goes
// under the item made for its node, so the items keep the order of the nodes.
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const TreeNodes& nodes)
{
    for (const TreeNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.text);
        AddNodes(item, tree, node.children);
    }
}

} // namespace

HistoryPage::HistoryPage(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"History"_s);
    setAccessibleName(u"History"_s);
    QToolBar* toolBar = Pages::MakeToolBar(u"HistoryToolBar"_s, this);
    m_clear = Pages::MakeAction(this, u"clearHistoryAction"_s, u"Clear history"_s,
                                ThemeIcon(u"edit-clear-history"_s, QStyle::SP_DialogResetButton),
                                tr("Remove every entry of the history"));
    m_expand = Pages::MakeAction(
        this, u"expandHistoryAction"_s, u"Expand/Collapse"_s,
        ThemeIcon({u"view-list-tree"_s, u"view-sort-ascending"_s}, QStyle::SP_ToolBarVerticalExtensionButton),
        tr("Expand or collapse every entry"));
    toolBar->addActions({m_clear, m_expand});
    connect(m_clear, &QAction::triggered, this, &HistoryPage::clearHistory);
    connect(m_expand, &QAction::triggered, this, &HistoryPage::expandOrCollapseHistory);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"historyTree"_s);
    m_tree->setAccessibleName(u"History"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Pages::SetEmptyHint(m_tree, tr("The scheduled checks record here what they found."));
    Pages::PageLayout(this, toolBar)->addWidget(m_tree);
}

void HistoryPage::ShowHistory()
{
    // Open entries are remembered by header text because clear() deletes the items. Two entries
    // with the same header open or close together.
    QSet<QString> expanded;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* entry = m_tree->topLevelItem(i);
        if (entry->isExpanded())
            expanded.insert(entry->text(0));
    }
    m_tree->clear();
    AddNodes(nullptr, m_tree, m_shell.State().History);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = m_tree->topLevelItem(i);
        if (expanded.contains(entry->text(0)))
            entry->setExpanded(true);
    }
}

void HistoryPage::expandOrCollapseHistory()
{
    ProgramState& state = m_shell.State();
    if (!state.HistoryExpanded) {
        m_tree->expandAll();
        state.HistoryExpanded = true;
    } else {
        m_tree->collapseAll();
        state.HistoryExpanded = false;
    }
}

void HistoryPage::clearHistory()
{
    // The tree is emptied before the stored history is cleared, so it stays empty even when
    // ClearHistory fails and reports an error.
    m_tree->clear();
    QString error;
    if (!ClearHistory(m_shell.State().History, m_shell.State().DataDir(), &error))
        Seams::Critical(this, error);
}
