#pragma once

#include "monitor/networkservices.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class PageShell;
class QAction;
class QComboBox;
class QTreeWidget;
class ScanSession;

// The Find folders page: the discovery tree, its scan over a range, and what can be done with a found folder.
// The window fills the Range box and opens the favorite editor when asked.
class FindFoldersPage : public QWidget
{
    Q_OBJECT
public:
    explicit FindFoldersPage(PageShell& shell, QWidget* parent = nullptr);
    ~FindFoldersPage() override;

    // The tree as the program loaded it.
    void ShowDiscoveryTree();
    // The Range box, which offers the Scanner tab's ranges.
    QComboBox* RangeChoice() const { return m_range; }

public Q_SLOTS:
    void startScan();
    void stopScan();
    void openFolderInWindow();
    void addFolderToFavorites();
    void clearFolders();
    // "Export...": the tree as CSV or JSON.
    void exportFolders();
    void folderSelected();

Q_SIGNALS:
    // "Add to favorites": the favorite editor, proposing the found folder and a title for it.
    void addToFavoritesRequested(const QString& title, const QString& folder);
    // A scan has ended and its outcome is shown; the sound follows.
    void scanEnded();

private:
    ScanSession* Session();
    void ShowScanStatus(const QString& text);
    void ScanHostAdded(int root);
    void ShowPendingHosts();
    void ScanFinished(const QString& error, int cutWalks);
    void EnableFolderCommands(bool on);

    PageShell& m_shell;
    QComboBox* m_range = nullptr;
    QAction* m_scan = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_openInWindow = nullptr;
    QAction* m_addToFavorites = nullptr;
    QAction* m_clear = nullptr;
    QAction* m_export = nullptr;
    QTreeWidget* m_tree = nullptr;
    // The services the scan was made with. The session comes after them, so its threads have ended (joined by
    // its destructor) before the services go.
    NetworkServices m_scanServices;
    std::unique_ptr<ScanSession> m_session;
    // Hosts handed over by the scan and not yet in the view, and the end of the run, which waits for them.
    QList<int> m_pendingHosts;
    std::function<void()> m_pendingEnd;
};
