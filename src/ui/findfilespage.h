#pragma once

#include <QWidget>

class FileSearchSession;
class PageShell;
class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;

// The Find files page: the file search over a range, the file list of the last search, and its actions. The
// window fills the Range box and opens the favorite editor when asked.
class FindFilesPage : public QWidget
{
    Q_OBJECT
public:
    explicit FindFilesPage(PageShell& shell, QWidget* parent = nullptr);

    // The list as the program loaded it.
    void ShowFoundFiles();
    // The Range box, which offers the Scanner tab's ranges.
    QComboBox* RangeChoice() const { return m_range; }
    // The list takes the keyboard, as when the page is reached.
    void FocusList();

public Q_SLOTS:
    void startFileSearch();
    void stopFileSearch();
    void clearFiles();
    // "Export...": the list as CSV or JSON.
    void exportFiles();
    void fileSelected();
    void fileActivated();
    void openFileFolder();
    void openFile();
    void saveFile();
    void addFileFolderToFavorites();

Q_SIGNALS:
    // "Add folder to favorites": the favorite editor, proposing the found file's folder and a title for it.
    void addToFavoritesRequested(const QString& title, const QString& folder);
    // A search has ended and its outcome is shown; the sound follows.
    void scanEnded();

private:
    FileSearchSession* FileSearch();
    void FileSearchFinished(const QString& error);
    QString FileListEntry() const;

    PageShell& m_shell;
    QComboBox* m_range = nullptr;
    QLineEdit* m_masks = nullptr;
    QAction* m_search = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_openFile = nullptr;
    QAction* m_save = nullptr;
    QAction* m_addFolder = nullptr;
    QAction* m_clear = nullptr;
    QAction* m_export = nullptr;
    QListWidget* m_list = nullptr;
    // Made at its first use.
    FileSearchSession* m_fileSearch = nullptr;
};
