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

QWidget* TForm1::BuildHistoryPage()
{
    History = Pages::MakePage(u"History"_s, u"History"_s);
    HistoryToolBar = MakeToolBar(u"HistoryToolBar"_s, History);
    dxBarButton57 = MakeAction(u"dxBarButton57"_s, u"Clear history"_s,
                               ThemeIcon(u"edit-clear-history"_s, QStyle::SP_DialogResetButton),
                               tr("Remove every entry of the history"));
    dxBarButton58 = MakeAction(
        u"dxBarButton58"_s, u"Expand/Collapse"_s,
        ThemeIcon({u"view-list-tree"_s, u"view-sort-ascending"_s}, QStyle::SP_ToolBarVerticalExtensionButton),
        tr("Expand or collapse every entry"));
    HistoryToolBar->addActions({dxBarButton57, dxBarButton58});
    connect(dxBarButton57, &QAction::triggered, this, &TForm1::dxBarButton57Click);
    connect(dxBarButton58, &QAction::triggered, this, &TForm1::dxBarButton58Click);

    History1 = new QTreeWidget(History);
    History1->setObjectName(u"History1"_s);
    History1->setAccessibleName(u"History"_s);
    History1->setHeaderHidden(true);
    History1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Pages::SetEmptyHint(History1, tr("The scheduled checks record here what they found."));
    Pages::PageLayout(History, HistoryToolBar)->addWidget(History1);
    return History;
}

// Shown anew after every run: the entries the user opened stay open (an entry is known by its header, the run's
// start and task), a new entry comes closed.
void TForm1::ShowHistory()
{
    QSet<QString> expanded;
    for (int i = 0; i < History1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* entry = History1->topLevelItem(i);
        if (entry->isExpanded())
            expanded.insert(entry->text(0));
    }
    History1->clear();
    AddNodes(nullptr, History1, m_state->History);
    for (int i = 0; i < History1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = History1->topLevelItem(i);
        if (expanded.contains(entry->text(0)))
            entry->setExpanded(true);
    }
}

void TForm1::dxBarButton58Click()
{
    if (!m_state->HistoryExpanded) {
        History1->expandAll();
        m_state->HistoryExpanded = true;
    } else {
        History1->collapseAll();
        m_state->HistoryExpanded = false;
    }
}

void TForm1::dxBarButton57Click()
{
    History1->clear();
    QString error;
    if (!ClearHistory(m_state->History, m_state->DataDir(), &error))
        Seams::Critical(this, error);
}
