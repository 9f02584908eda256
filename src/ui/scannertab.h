#pragma once

#include "discovery/ranges.h"

#include <QWidget>

class PageShell;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The Scanner tab of the Presets page: the address ranges, what the scanner lists, the FTP login and the SMB login.
// It keeps the range list, which the Range boxes of the Find pages offer.
class ScannerTab : public QWidget
{
    Q_OBJECT
public:
    explicit ScannerTab(PageShell& shell, QWidget* parent = nullptr);

    // Fills a Range box with the ranges (the local network while there are none). With `keepChoice` false the
    // list is read again from its file and the first range is chosen, as when a Find page is reached; after an
    // edit of the list the box keeps its choice while the list still holds it.
    void FillRangeBox(QComboBox* box, bool keepChoice);

Q_SIGNALS:
    // The range list was edited here: the filled Range boxes follow with FillRangeBox(box, true).
    void rangesChanged();

public Q_SLOTS:
    void applyScannerSettings();
    void addRange();
    void deleteRange();
    void moveRangeUp();
    void moveRangeDown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSettings();
    void BindSettings();
    // The list read again from its file; the editors propose the local network while it is empty.
    void scannerTabShown();
    QString LocalAddress();
    void ShowRanges(int current);
    void RangesEdited(bool written, const QString& error, int current);
    void UpdateRangeEditors();
    int SelectedRange() const;

    PageShell& m_shell;
    RangeList m_ranges;
    QCheckBox* m_netBios = nullptr;      // "NetBios"
    QCheckBox* m_ftp = nullptr;          // "FTP"
    QLineEdit* m_ftpUser = nullptr;      // "User"
    QLineEdit* m_ftpPassword = nullptr;  // "Pass"
    QCheckBox* m_passiveMode = nullptr;  // "Passive mode"
    QLineEdit* m_smbUser = nullptr;      // "SMB user"
    QLineEdit* m_smbPassword = nullptr;  // "SMB password"
    QLineEdit* m_smbWorkgroup = nullptr; // "Workgroup"
    QLineEdit* m_rangeFrom = nullptr;    // "From"
    QLineEdit* m_rangeTo = nullptr;      // "To"
    QPushButton* m_addRange = nullptr;   // "Add"
    QListWidget* m_list = nullptr;       // "ListIP"
};
