#pragma once

#include <QWidget>

class PageShell;
class QAction;
class QListWidget;

// The Found page: the new files of one favorite, opened or copied to this computer.
class FoundPage : public QWidget
{
    Q_OBJECT
public:
    explicit FoundPage(PageShell& shell, QWidget* parent = nullptr);

    // The list replaced by `entries` (UNC paths or ftp:// URLs).
    void ShowFiles(const QStringList& entries);

public Q_SLOTS:
    void openFoundFolder();
    void openFoundFile();
    void saveFoundFile();

private:
    QString FocusedEntry() const;

    PageShell& m_shell;
    QAction* m_openFolder = nullptr;
    QAction* m_openFile = nullptr;
    QAction* m_save = nullptr;
    QListWidget* m_list = nullptr;
};
