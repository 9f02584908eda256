// The Scanner tab of the Presets page: the address ranges, what the scanner lists, the FTP login and the SMB login;
// and the Range boxes of the two Find pages, which offer the ranges.
#include "app/settings.h"
#include "discovery/addresses.h"
#include "discovery/reachability.h"
#include "monitor/programstate.h"
#include "ui/discoverystate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"
#include "ui/pages.h"
#include "ui/seams.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QValidator>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// An address editor takes only what can still become a dotted address; it is complete once it is one.
class AddressValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        if (AddressFromText(input))
            return Acceptable;
        static const QRegularExpression partial(u"^\\d{0,3}(\\.\\d{0,3}){0,3}$"_s);
        return partial.match(input).hasMatch() ? Intermediate : Invalid;
    }
};

// Runs a handler each time the watched widget is shown.
class ShowWatcher : public QObject
{
public:
    ShowWatcher(QWidget* watched, std::function<void()> onShow) : QObject(watched), m_onShow(std::move(onShow))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_onShow();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onShow;
};

QPushButton* MakeSmallButton(const QString& name, const QString& caption, const QIcon& icon, const QString& hint,
                             QWidget* parent)
{
    auto* button = new QPushButton(icon, QString(), parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setToolTip(hint);
    return button;
}

QLineEdit* MakeAddressEditor(const QString& name, const QString& caption, const QString& text, QWidget* parent)
{
    auto* editor = new QLineEdit(text, parent);
    editor->setObjectName(name);
    editor->setAccessibleName(caption);
    editor->setValidator(new AddressValidator(editor));
    editor->setMaxLength(15);
    return editor;
}

} // namespace

QWidget* MainWindow::BuildScannerTab()
{
    scannerTab = Pages::MakePage(u"scannerTab"_s, u"Scanner"_s);
    QVBoxLayout* content = Pages::PageLayout(scannerTab);

    ResourcesBox = new QGroupBox(u"Resources"_s, scannerTab);
    ResourcesBox->setObjectName(u"ResourcesBox"_s);
    ResourcesBox->setAccessibleName(u"Resources"_s);
    netBiosCheck = Pages::MakeCheckBox(u"netBiosCheck"_s, u"NetBios"_s,
                                       tr("List the shared folders of the hosts found"), ResourcesBox);
    ftpCheck =
        Pages::MakeCheckBox(u"ftpCheck"_s, u"FTP"_s, tr("List the FTP folders of the hosts found"), ResourcesBox);
    auto* resources = new QHBoxLayout(ResourcesBox);
    resources->addWidget(netBiosCheck);
    resources->addWidget(ftpCheck);
    resources->addStretch();

    FtpPropertiesBox = new QGroupBox(u"FTP Properties"_s, scannerTab);
    FtpPropertiesBox->setObjectName(u"FtpPropertiesBox"_s);
    FtpPropertiesBox->setAccessibleName(u"FTP Properties"_s);
    ftpUserEdit = Pages::MakeEdit(u"ftpUserEdit"_s, u"User"_s, tr("The FTP login used to list and open FTP folders"),
                                  FtpPropertiesBox);
    ftpPasswordEdit = Pages::MakeEdit(u"ftpPasswordEdit"_s, u"Pass"_s, tr("The FTP password; stored scrambled"),
                                      FtpPropertiesBox, true);
    passiveModeCheck = Pages::MakeCheckBox(
        u"passiveModeCheck"_s, u"Passive mode"_s,
        tr("Let the server open the data connections (works through most firewalls)"), FtpPropertiesBox);
    auto* ftp = new QFormLayout(FtpPropertiesBox);
    ftp->addRow(u"User"_s, ftpUserEdit);
    ftp->addRow(u"Pass"_s, ftpPasswordEdit);
    ftp->addRow(QString(), passiveModeCheck);

    SmbLoginBox = new QGroupBox(tr("Shared folders (SMB)"), scannerTab);
    SmbLoginBox->setObjectName(u"SmbLoginBox"_s);
    SmbLoginBox->setAccessibleName(tr("Shared folders (SMB)"));
    SmbUser = Pages::MakeEdit(u"SmbUser"_s, u"SMB user"_s, tr("Leave empty to reach shares as guest"), SmbLoginBox);
    SmbPassword = Pages::MakeEdit(u"SmbPassword"_s, u"SMB password"_s, tr("Stored scrambled"), SmbLoginBox, true);
    SmbWorkgroup =
        Pages::MakeEdit(u"SmbWorkgroup"_s, u"Workgroup"_s, tr("The workgroup or domain of the SMB user"), SmbLoginBox);
    auto* smb = new QFormLayout(SmbLoginBox);
    smb->addRow(u"SMB user"_s, SmbUser);
    smb->addRow(u"SMB password"_s, SmbPassword);
    smb->addRow(u"Workgroup"_s, SmbWorkgroup);

    applyScannerButton = new QPushButton(u"Apply"_s, scannerTab);
    applyScannerButton->setObjectName(u"applyScannerButton"_s);
    applyScannerButton->setAccessibleName(u"Apply"_s);
    applyScannerButton->setToolTip(tr("Store the scanner settings"));
    connect(applyScannerButton, &QPushButton::clicked, this, &MainWindow::applyScannerSettings);

    RangesBox = new QGroupBox(u"Ranges"_s, scannerTab);
    RangesBox->setObjectName(u"RangesBox"_s);
    RangesBox->setAccessibleName(u"Ranges"_s);
    rangeFromEdit = MakeAddressEditor(u"rangeFromEdit"_s, u"From"_s, u"192.168.0.1"_s, RangesBox);
    rangeToEdit = MakeAddressEditor(u"rangeToEdit"_s, u"To"_s, u"192.168.0.254"_s, RangesBox);
    addRangeButton =
        MakeSmallButton(u"addRangeButton"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                        tr("Add the range from the first to the last address"), RangesBox);
    addRangeButton->setText(u"Add"_s);
    ListIP = new QListWidget(RangesBox);
    ListIP->setObjectName(u"ListIP"_s);
    ListIP->setAccessibleName(tr("Address ranges"));
    ListIP->setUniformItemSizes(true);
    Pages::SetEmptyHint(ListIP, tr("No ranges: the scans offer the local network."));
    rangeUpButton = MakeSmallButton(u"rangeUpButton"_s, u"Up"_s, ThemeIcon(u"go-up"_s, QStyle::SP_ArrowUp),
                                    tr("Move the selected range up"), RangesBox);
    rangeDownButton = MakeSmallButton(u"rangeDownButton"_s, u"Down"_s, ThemeIcon(u"go-down"_s, QStyle::SP_ArrowDown),
                                      tr("Move the selected range down"), RangesBox);
    deleteRangeButton =
        MakeSmallButton(u"deleteRangeButton"_s, u"Delete"_s, ThemeIcon(u"list-remove"_s, QStyle::SP_TrashIcon),
                        tr("Delete the selected range"), RangesBox);
    auto* fromLabel = new QLabel(u"From"_s, RangesBox);
    fromLabel->setBuddy(rangeFromEdit);
    auto* toLabel = new QLabel(u"To"_s, RangesBox);
    toLabel->setBuddy(rangeToEdit);
    auto* ranges = new QGridLayout(RangesBox);
    ranges->addWidget(fromLabel, 0, 0);
    ranges->addWidget(rangeFromEdit, 0, 1, 1, 2);
    ranges->addWidget(toLabel, 1, 0);
    ranges->addWidget(rangeToEdit, 1, 1);
    ranges->addWidget(addRangeButton, 1, 2);
    auto* moves = new QVBoxLayout;
    moves->addWidget(rangeUpButton);
    moves->addWidget(rangeDownButton);
    moves->addWidget(deleteRangeButton);
    moves->addStretch();
    ranges->addLayout(moves, 2, 0);
    ranges->addWidget(ListIP, 2, 1, 1, 2);
    ranges->setRowStretch(2, 1);
    ranges->setColumnStretch(1, 1);

    connect(addRangeButton, &QPushButton::clicked, this, &MainWindow::addRange);
    connect(deleteRangeButton, &QPushButton::clicked, this, &MainWindow::deleteRange);
    connect(rangeUpButton, &QPushButton::clicked, this, &MainWindow::moveRangeUp);
    connect(rangeDownButton, &QPushButton::clicked, this, &MainWindow::moveRangeDown);
    connect(rangeFromEdit, &QLineEdit::textChanged, this, &MainWindow::UpdateRangeEditors);
    connect(rangeToEdit, &QLineEdit::textChanged, this, &MainWindow::UpdateRangeEditors);
    new ShowWatcher(scannerTab, [this] { scannerTabShown(); });
    // The range part of the two Find pages' navigation items.
    connect(findFoldersItem, &QAbstractButton::clicked, this, [this] { FillRangeBox(folderRangeChoice, false); });
    connect(findFilesItem, &QAbstractButton::clicked, this, [this] { FillRangeBox(fileRangeChoice, false); });

    auto* columns = new QHBoxLayout;
    columns->addWidget(RangesBox, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(ResourcesBox);
    right->addWidget(FtpPropertiesBox);
    right->addWidget(SmbLoginBox);
    right->addStretch();
    columns->addLayout(right, 1);
    content->addLayout(columns, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyScannerButton);
    content->addLayout(buttons);
    return scannerTab;
}

void MainWindow::applyScannerSettings()
{
    QString error;
    if (!SaveScannerSettings(m_state->settings, m_state->DataDir(), &error) ||
        !SaveSmbLogin(m_state->settings, m_state->DataDir(), &error))
        Seams::Critical(this, error);
}

DiscoveryState& MainWindow::Discovery()
{
    if (!m_discovery)
        m_discovery = new DiscoveryState(m_state->DataDir(), this);
    return *m_discovery;
}

QString MainWindow::LocalAddress()
{
    return GetLocalAddress(*m_services.network);
}

// From the navigation the list is read again from its file and the first range is chosen; after an edit of the
// list the box keeps its choice while the list still holds it.
void MainWindow::FillRangeBox(QComboBox* box, bool keepChoice)
{
    RangeList& ranges = Discovery().ranges;
    QString error;
    if (!keepChoice && !ranges.Reload(&error))
        Seams::Critical(this, error);
    const QString chosen = box->currentText();
    box->clear();
    // The local address only matters while the list is empty.
    box->addItems(RangeChoices(ranges.Items(), ranges.Items().isEmpty() ? LocalAddress() : QString()));
    box->setCurrentIndex(keepChoice ? qMax(box->findText(chosen), 0) : 0);
}

void MainWindow::ShowRanges(int current)
{
    ListIP->clear();
    ListIP->addItems(Discovery().ranges.Items());
    if (current >= 0 && current < ListIP->count())
        ListIP->setCurrentRow(current);
}

void MainWindow::RangesEdited(bool written, const QString& error, int current)
{
    ShowRanges(current);
    if (folderRangeChoice->count() > 0)
        FillRangeBox(folderRangeChoice, true);
    if (fileRangeChoice->count() > 0)
        FillRangeBox(fileRangeChoice, true);
    if (!written)
        Seams::Critical(this, error);
}

void MainWindow::UpdateRangeEditors()
{
    addRangeButton->setEnabled(rangeFromEdit->hasAcceptableInput() && rangeToEdit->hasAcceptableInput());
}

void MainWindow::addRange()
{
    const std::optional<quint32> from = AddressFromText(rangeFromEdit->text());
    const std::optional<quint32> to = AddressFromText(rangeToEdit->text());
    if (!from || !to)
        return;
    RangeList& ranges = Discovery().ranges;
    QString error;
    const bool written = ranges.Add(AddressToText(*from), AddressToText(*to), &error);
    RangesEdited(written, error, int(ranges.Items().size()) - 1);
}

void MainWindow::moveRangeUp()
{
    const int row = ListIP->currentItem() ? ListIP->currentRow() : -1;
    if (row <= 0)
        return;
    QString error;
    const bool written = Discovery().ranges.Up(row, &error);
    RangesEdited(written, error, row - 1);
}

void MainWindow::moveRangeDown()
{
    const int row = ListIP->currentItem() ? ListIP->currentRow() : -1;
    if (row < 0 || row + 1 >= ListIP->count())
        return;
    QString error;
    const bool written = Discovery().ranges.Down(row, &error);
    RangesEdited(written, error, row + 1);
}

void MainWindow::deleteRange()
{
    const int row = ListIP->currentItem() ? ListIP->currentRow() : -1;
    if (row < 0)
        return;
    QString error;
    const bool written = Discovery().ranges.Delete(row, &error);
    RangesEdited(written, error, qMin(row, ListIP->count() - 2));
}

void MainWindow::scannerTabShown()
{
    RangeList& ranges = Discovery().ranges;
    QString error;
    if (!ranges.Reload(&error))
        Seams::Critical(this, error);
    ShowRanges(ListIP->currentRow());
    if (ranges.Items().isEmpty()) {
        const DefaultEditorTexts defaults = DefaultEditors(LocalAddress());
        rangeFromEdit->setText(defaults.from);
        rangeToEdit->setText(defaults.to);
    }
}
