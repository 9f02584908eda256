#include "ui/pages.h"

#include "monitor/programstate.h"
#include "ui/copying.h"
#include "ui/favoritespage.h"
#include "ui/findfilespage.h"
#include "ui/findfolderspage.h"
#include "ui/foundpage.h"
#include "ui/groupstab.h"
#include "ui/historypage.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"
#include "ui/optionspage.h"
#include "ui/presetspage.h"
#include "ui/properties.h"
#include "ui/scannertab.h"
#include "ui/statisticspage.h"
#include "ui/taskstab.h"
#include "ui/traycontrol.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

class EmptyHint : public QObject
{
public:
    EmptyHint(QAbstractItemView* view, const QString& text) : QObject(view), m_view(view), m_text(text)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched != m_view->viewport() || !m_view->model() ||
            m_view->model()->rowCount() > 0)
            return false;
        QWidget* viewport = m_view->viewport();
        QPainter p(viewport);
        QColor color = viewport->palette().color(QPalette::PlaceholderText);
        p.setPen(color);
        p.drawText(viewport->rect().adjusted(24, 24, -24, -24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   m_text);
        return true;
    }

private:
    QAbstractItemView* m_view;
    QString m_text;
};

} // namespace

namespace Pages {

QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, const QIcon& icon,
                    const QString& hint)
{
    auto* action = new QAction(icon, caption, parent);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    return action;
}

QToolBar* MakeToolBar(const QString& name, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize({16, 16});
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

void SetEmptyHint(QAbstractItemView* view, const QString& text)
{
    new EmptyHint(view, text);
}

QWidget* MakePage(const QString& name, const QString& caption, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    page->setAccessibleName(caption);
    return page;
}

QVBoxLayout* PageLayout(QWidget* page, QToolBar* toolBar)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (toolBar)
        outer->addWidget(toolBar);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(10, toolBar ? 4 : 10, 10, 8);
    content->setSpacing(8);
    outer->addLayout(content, 1);
    return content;
}

QWidget* PageTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    label->setFont(font);
    return label;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setToolTip(hint);
    return box;
}

QLineEdit* MakeEdit(const QString& name, const QString& caption, const QString& hint, QWidget* parent, bool password)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setToolTip(hint);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void Bind(QCheckBox* box, bool* field, QObject* context)
{
    QObject::connect(box, &QCheckBox::toggled, context, [field](bool on) { *field = on; });
}

void Bind(QLineEdit* edit, QString* field, QObject* context)
{
    QObject::connect(edit, &QLineEdit::textChanged, context, [field](const QString& text) { *field = text; });
}

QComboBox* AddRangeChoice(QToolBar* toolBar, const QString& name, const QString& hint)
{
    auto* label = new QLabel(u"Range"_s, toolBar);
    label->setContentsMargins(4, 0, 4, 0);
    auto* combo = new QComboBox(toolBar);
    combo->setObjectName(name);
    combo->setAccessibleName(u"Range"_s);
    combo->setToolTip(hint);
    combo->setMinimumContentsLength(15);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(combo);
    toolBar->addWidget(label);
    toolBar->addWidget(combo);
    return combo;
}

} // namespace Pages

void MainWindow::BuildPages()
{
    pageStack = new QStackedWidget(this);
    pageStack->setObjectName(u"pageStack"_s);
    // In the order of their indexes.
    Favorites = new FavoritesPage(*this);
    connect(Favorites, &FavoritesPage::addRequested, this, [this] {
        if (m_properties)
            m_properties->NewFavorite(FavoritesGroup->SelectedIndex());
    });
    connect(Favorites, &FavoritesPage::editRequested, this, [this] {
        const int row = Favorites->SelectedRow();
        if (m_properties)
            m_properties->EditFavorite(row >= 0 ? Favorites->FavoriteIdAt(row) : 0);
    });
    connect(Favorites, &FavoritesPage::groupShowRequested, this, &MainWindow::ShowGroup);
    connect(Favorites, &FavoritesPage::newFilesShown, this, [this](const QStringList& entries) {
        Found->ShowFiles(entries);
        ShowPage(Found, nullptr);
    });
    connect(Favorites, &FavoritesPage::favoriteDeleted, m_tray, &TrayControl::RebuildMenu);
    pageStack->addWidget(Favorites);
    Presets = new PresetsPage(*this);
    GroupsTab* groups = &Presets->Groups();
    connect(groups, &GroupsTab::addGroupRequested, this, [this] {
        if (m_properties)
            m_properties->NewGroup();
    });
    connect(groups, &GroupsTab::renameGroupRequested, this, [this](int position) {
        if (m_properties)
            m_properties->RenameGroup(position);
    });
    connect(groups, &GroupsTab::groupsChanged, this, [this, groups](int row) {
        LoadGroups();
        groups->SelectGroup(row);
        m_tray->RebuildMenu();
    });
    connect(&Presets->Tasks(), &TasksTab::taskNamesChanged, Favorites, &FavoritesPage::ShowTaskNames);
    pageStack->addWidget(Presets);
    SearchFolders = new FindFoldersPage(*this);
    pageStack->addWidget(SearchFolders);
    // The services as they are when a copy starts.
    m_copier = new FileCopier(this, [this] {
        const Settings& s = m_state->settings;
        const NetworkServices& services = Services();
        return CopyServices{services.network, services.shares, FtpLogin{s.FtpUser, s.FtpPassword, s.FtpPassive}};
    });
    m_copier->setObjectName(u"Copier"_s);
    Found = new FoundPage(*this);
    pageStack->addWidget(Found);
    SearchFiles = new FindFilesPage(*this);
    pageStack->addWidget(SearchFiles);
    History = new HistoryPage(*this);
    pageStack->addWidget(History);
    Options = new OptionsPage(*this);
    pageStack->addWidget(Options);
    Statistics = new StatisticsPage(*this);
    pageStack->addWidget(Statistics);

    // Both Find pages propose a found folder to the favorite editor; Exit asked during their run closes the window
    // at its end.
    const auto addFoundFolder = [this](const QString& title, const QString& folder) {
        if (m_properties)
            m_properties->NewFavorite(title, folder);
    };
    const auto closeIfExitAsked = [this] {
        if (m_state->ExitRequested)
            close();
    };
    connect(SearchFolders, &FindFoldersPage::addToFavoritesRequested, this, addFoundFolder);
    connect(SearchFiles, &FindFilesPage::addToFavoritesRequested, this, addFoundFolder);
    connect(SearchFolders, &FindFoldersPage::scanEnded, this, closeIfExitAsked);
    connect(SearchFiles, &FindFilesPage::scanEnded, this, closeIfExitAsked);

    // The Range boxes of the Find pages offer the Scanner tab's ranges: read again when the page is reached,
    // following an edit of the list once filled.
    connect(findFoldersItem, &QAbstractButton::clicked, this,
            [this] { Presets->Scanner().FillRangeBox(SearchFolders->RangeChoice(), false); });
    connect(findFilesItem, &QAbstractButton::clicked, this,
            [this] { Presets->Scanner().FillRangeBox(SearchFiles->RangeChoice(), false); });
    connect(&Presets->Scanner(), &ScannerTab::rangesChanged, this, [this] {
        for (QComboBox* box : {SearchFolders->RangeChoice(), SearchFiles->RangeChoice()}) {
            if (box->count() > 0)
                Presets->Scanner().FillRangeBox(box, true);
        }
    });
}
