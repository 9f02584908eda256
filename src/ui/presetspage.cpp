/*
 * Builds the Presets page: a document-mode tab widget holding the Groups, Tasks and Scanner tabs,
 * each made with the page shell. ShowTab picks a tab by the position of its Tab value.
 */
#include "ui/presetspage.h"

#include "ui/groupstab.h"
#include "ui/icons.h"
#include "ui/scannertab.h"
#include "ui/taskstab.h"

#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PresetsPage::PresetsPage(PageShell& shell, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"Presets"_s);
    setAccessibleName(u"Presets"_s);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"PagePresets"_s);
    m_tabs->setAccessibleName(u"Presets"_s);
    m_tabs->setDocumentMode(true);
    // Created without a parent; addTab reparents each tab into the tab widget.
    m_groups = new GroupsTab(shell);
    m_tasks = new TasksTab(shell);
    m_scanner = new ScannerTab(shell);
    m_tabs->addTab(m_groups, ThemeIcon(u"folder"_s, QStyle::SP_DirIcon), u"Groups"_s);
    m_tabs->addTab(m_tasks, ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload), u"Tasks"_s);
    m_tabs->addTab(m_scanner, ThemeIcon(u"network-workgroup"_s, QStyle::SP_DriveNetIcon), u"Scanner"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_tabs);
}

void PresetsPage::ShowTab(Tab tab)
{
    // The array order must match both the Tab enum and the addTab order.
    QWidget* const tabs[] = {m_groups, m_tasks, m_scanner};
    m_tabs->setCurrentWidget(tabs[int(tab)]);
}
