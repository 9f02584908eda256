/*
 * Builds the Scanner tab and keeps its address range list in step with the file under the data
 * directory. The scanner and login fields are first filled from the settings and then bound to
 * them. The Apply button writes those settings to disk. The range list lives in m_ranges. Each
 * edit (add, delete, move) goes through RangesEdited, which redraws the list, emits rangesChanged
 * and reports a failed write. Each time the tab is shown, the list is read again from the file.
 * The Range boxes of other pages are filled through FillRangeBox.
 */
#include "ui/scannertab.h"

#include "app/settings.h"
#include "discovery/addresses.h"
#include "discovery/reachability.h"
#include "monitor/networkservices.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QCheckBox>
#include <QComboBox>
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

using namespace Qt::StringLiterals;

namespace {

// An address editor takes only what can still become a dotted address; it is complete once it is one.
class AddressValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Three outcomes. A full address is Acceptable. Text that still has the shape of up to four
    // dot-separated groups of at most three digits is Intermediate, so "192.168." can still be
    // typed. Anything else is Invalid and is refused as it is typed, such as a fifth group or a
    // letter. Text with the right shape that AddressFromText refuses also stays Intermediate, so
    // hasAcceptableInput stays false for it.
    State validate(QString& input, int&) const override
    {
        if (AddressFromText(input))
            return Acceptable;
        static const QRegularExpression partial(u"^\\d{0,3}(\\.\\d{0,3}){0,3}$"_s);
        return partial.match(input).hasMatch() ? Intermediate : Invalid;
    }
};

// The button shows only its icon; the caption serves as its accessible name, so screen readers
// still have a label.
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

ScannerTab::ScannerTab(PageShell& shell, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_ranges(shell.State().DataDir())
{
    setObjectName(u"scannerTab"_s);
    setAccessibleName(u"Scanner"_s);
    QVBoxLayout* content = Pages::PageLayout(this);

    auto* resourcesBox = new QGroupBox(u"Resources"_s, this);
    resourcesBox->setObjectName(u"ResourcesBox"_s);
    resourcesBox->setAccessibleName(u"Resources"_s);
    m_netBios = Pages::MakeCheckBox(u"netBiosCheck"_s, u"NetBios"_s, tr("List the shared folders of the hosts found"),
                                    resourcesBox);
    m_ftp = Pages::MakeCheckBox(u"ftpCheck"_s, u"FTP"_s, tr("List the FTP folders of the hosts found"), resourcesBox);
    auto* resources = new QHBoxLayout(resourcesBox);
    resources->addWidget(m_netBios);
    resources->addWidget(m_ftp);
    resources->addStretch();

    auto* ftpBox = new QGroupBox(u"FTP Properties"_s, this);
    ftpBox->setObjectName(u"FtpPropertiesBox"_s);
    ftpBox->setAccessibleName(u"FTP Properties"_s);
    m_ftpUser =
        Pages::MakeEdit(u"ftpUserEdit"_s, u"User"_s, tr("The FTP login used to list and open FTP folders"), ftpBox);
    m_ftpPassword =
        Pages::MakeEdit(u"ftpPasswordEdit"_s, u"Pass"_s, tr("The FTP password; stored scrambled"), ftpBox, true);
    m_passiveMode =
        Pages::MakeCheckBox(u"passiveModeCheck"_s, u"Passive mode"_s,
                            tr("Let the server open the data connections (works through most firewalls)"), ftpBox);
    auto* ftp = new QFormLayout(ftpBox);
    ftp->addRow(u"User"_s, m_ftpUser);
    ftp->addRow(u"Pass"_s, m_ftpPassword);
    ftp->addRow(QString(), m_passiveMode);

    auto* smbBox = new QGroupBox(tr("Shared folders (SMB)"), this);
    smbBox->setObjectName(u"SmbLoginBox"_s);
    smbBox->setAccessibleName(tr("Shared folders (SMB)"));
    m_smbUser = Pages::MakeEdit(u"SmbUser"_s, u"SMB user"_s, tr("Leave empty to reach shares as guest"), smbBox);
    m_smbPassword = Pages::MakeEdit(u"SmbPassword"_s, u"SMB password"_s, tr("Stored scrambled"), smbBox, true);
    m_smbWorkgroup =
        Pages::MakeEdit(u"SmbWorkgroup"_s, u"Workgroup"_s, tr("The workgroup or domain of the SMB user"), smbBox);
    auto* smb = new QFormLayout(smbBox);
    smb->addRow(u"SMB user"_s, m_smbUser);
    smb->addRow(u"SMB password"_s, m_smbPassword);
    smb->addRow(u"Workgroup"_s, m_smbWorkgroup);

    auto* applyButton = new QPushButton(u"Apply"_s, this);
    applyButton->setObjectName(u"applyScannerButton"_s);
    applyButton->setAccessibleName(u"Apply"_s);
    applyButton->setToolTip(tr("Store the scanner settings"));
    connect(applyButton, &QPushButton::clicked, this, &ScannerTab::applyScannerSettings);

    auto* rangesBox = new QGroupBox(u"Ranges"_s, this);
    rangesBox->setObjectName(u"RangesBox"_s);
    rangesBox->setAccessibleName(u"Ranges"_s);
    m_rangeFrom = MakeAddressEditor(u"rangeFromEdit"_s, u"From"_s, u"192.168.0.1"_s, rangesBox);
    m_rangeTo = MakeAddressEditor(u"rangeToEdit"_s, u"To"_s, u"192.168.0.254"_s, rangesBox);
    m_addRange =
        MakeSmallButton(u"addRangeButton"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                        tr("Add the range from the first to the last address"), rangesBox);
    // Unlike the other small buttons, Add also shows its caption next to the icon.
    m_addRange->setText(u"Add"_s);
    m_list = new QListWidget(rangesBox);
    m_list->setObjectName(u"ListIP"_s);
    m_list->setAccessibleName(tr("Address ranges"));
    m_list->setUniformItemSizes(true);
    // The empty hint tells the user what an empty list means: FillRangeBox then offers the local
    // address instead of ranges.
    Pages::SetEmptyHint(m_list, tr("No ranges: the scans offer the local network."));
    QPushButton* upButton = MakeSmallButton(u"rangeUpButton"_s, u"Up"_s, ThemeIcon(u"go-up"_s, QStyle::SP_ArrowUp),
                                            tr("Move the selected range up"), rangesBox);
    QPushButton* downButton =
        MakeSmallButton(u"rangeDownButton"_s, u"Down"_s, ThemeIcon(u"go-down"_s, QStyle::SP_ArrowDown),
                        tr("Move the selected range down"), rangesBox);
    QPushButton* deleteButton =
        MakeSmallButton(u"deleteRangeButton"_s, u"Delete"_s, ThemeIcon(u"list-remove"_s, QStyle::SP_TrashIcon),
                        tr("Delete the selected range"), rangesBox);
    auto* fromLabel = new QLabel(u"From"_s, rangesBox);
    fromLabel->setBuddy(m_rangeFrom);
    auto* toLabel = new QLabel(u"To"_s, rangesBox);
    toLabel->setBuddy(m_rangeTo);
    auto* ranges = new QGridLayout(rangesBox);
    ranges->addWidget(fromLabel, 0, 0);
    ranges->addWidget(m_rangeFrom, 0, 1, 1, 2);
    ranges->addWidget(toLabel, 1, 0);
    ranges->addWidget(m_rangeTo, 1, 1);
    ranges->addWidget(m_addRange, 1, 2);
    auto* moves = new QVBoxLayout;
    moves->addWidget(upButton);
    moves->addWidget(downButton);
    moves->addWidget(deleteButton);
    moves->addStretch();
    ranges->addLayout(moves, 2, 0);
    ranges->addWidget(m_list, 2, 1, 1, 2);
    ranges->setRowStretch(2, 1);
    ranges->setColumnStretch(1, 1);

    connect(m_addRange, &QPushButton::clicked, this, &ScannerTab::addRange);
    connect(deleteButton, &QPushButton::clicked, this, &ScannerTab::deleteRange);
    connect(upButton, &QPushButton::clicked, this, &ScannerTab::moveRangeUp);
    connect(downButton, &QPushButton::clicked, this, &ScannerTab::moveRangeDown);
    // Add is enabled only while both editors hold a complete address, and this is checked again on
    // every change in either editor.
    connect(m_rangeFrom, &QLineEdit::textChanged, this, &ScannerTab::UpdateRangeEditors);
    connect(m_rangeTo, &QLineEdit::textChanged, this, &ScannerTab::UpdateRangeEditors);

    auto* columns = new QHBoxLayout;
    columns->addWidget(rangesBox, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(resourcesBox);
    right->addWidget(ftpBox);
    right->addWidget(smbBox);
    right->addStretch();
    columns->addLayout(right, 1);
    content->addLayout(columns, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    content->addLayout(buttons);

    // Shown before bound, as on the Options page.
    ShowSettings();
    BindSettings();
}

void ScannerTab::ShowSettings()
{
    const Settings& s = m_shell.State().settings;
    m_netBios->setChecked(s.ScanNetBios);
    m_ftp->setChecked(s.ScanFtp);
    m_ftpUser->setText(s.FtpUser);
    m_ftpPassword->setText(s.FtpPassword);
    m_passiveMode->setChecked(s.FtpPassive);
    m_smbUser->setText(s.SmbUser);
    m_smbPassword->setText(s.SmbPassword);
    m_smbWorkgroup->setText(s.SmbWorkgroup);
}

void ScannerTab::BindSettings()
{
    Settings& s = m_shell.State().settings;
    Pages::Bind(m_netBios, &s.ScanNetBios, this);
    Pages::Bind(m_ftp, &s.ScanFtp, this);
    Pages::Bind(m_ftpUser, &s.FtpUser, this);
    Pages::Bind(m_ftpPassword, &s.FtpPassword, this);
    Pages::Bind(m_passiveMode, &s.FtpPassive, this);
    Pages::Bind(m_smbUser, &s.SmbUser, this);
    Pages::Bind(m_smbPassword, &s.SmbPassword, this);
    Pages::Bind(m_smbWorkgroup, &s.SmbWorkgroup, this);
}

void ScannerTab::applyScannerSettings()
{
    QString error;
    // Short-circuiting stops at the first failed save, so the SMB login is not written after the
    // scanner settings fail, and only one error is shown.
    if (!SaveScannerSettings(m_shell.State().settings, m_shell.State().DataDir(), &error) ||
        !SaveSmbLogin(m_shell.State().settings, m_shell.State().DataDir(), &error))
        Seams::Critical(window(), error);
}

QString ScannerTab::LocalAddress()
{
    return GetLocalAddress(*m_shell.Services().network);
}

void ScannerTab::FillRangeBox(QComboBox* box, bool keepChoice)
{
    QString error;
    // With keepChoice true the file is not read again, and a failed reload still fills the box
    // from the list as it stands in memory.
    if (!keepChoice && !m_ranges.Reload(&error))
        Seams::Critical(window(), error);
    const QString chosen = box->currentText();
    box->clear();
    // The local address only matters while the list is empty.
    box->addItems(RangeChoices(m_ranges.Items(), m_ranges.Items().isEmpty() ? LocalAddress() : QString()));
    // findText gives -1 when the kept text is no longer listed, and qMax turns that into the first
    // entry. For example, a deleted range falls back to index 0.
    box->setCurrentIndex(keepChoice ? qMax(box->findText(chosen), 0) : 0);
}

void ScannerTab::ShowRanges(int current)
{
    m_list->clear();
    m_list->addItems(m_ranges.Items());
    // An out-of-range row (including -1) leaves the list with no selection.
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
}

void ScannerTab::RangesEdited(bool written, const QString& error, int current)
{
    // The list is redrawn and rangesChanged is emitted even when the write failed, so every view
    // shows m_ranges as it stands in memory.
    ShowRanges(current);
    Q_EMIT rangesChanged();
    if (!written)
        Seams::Critical(window(), error);
}

void ScannerTab::UpdateRangeEditors()
{
    m_addRange->setEnabled(m_rangeFrom->hasAcceptableInput() && m_rangeTo->hasAcceptableInput());
}

void ScannerTab::addRange()
{
    const std::optional<quint32> from = AddressFromText(m_rangeFrom->text());
    const std::optional<quint32> to = AddressFromText(m_rangeTo->text());
    // This also guards a click that arrives while an editor is incomplete. Both texts are parsed
    // and written back through AddressToText, so the stored form is the parsed address, not the
    // raw text.
    if (!from || !to)
        return;
    QString error;
    const bool written = m_ranges.Add(AddressToText(*from), AddressToText(*to), &error);
    // The last row gets selected after the add.
    RangesEdited(written, error, int(m_ranges.Items().size()) - 1);
}

int ScannerTab::SelectedRange() const
{
    // With no current item the result is -1, which every caller treats as "nothing selected".
    return m_list->currentItem() ? m_list->currentRow() : -1;
}

void ScannerTab::moveRangeUp()
{
    const int row = SelectedRange();
    // Row 0 has nothing above it, and -1 means no selection; neither changes the list.
    if (row <= 0)
        return;
    QString error;
    const bool written = m_ranges.Up(row, &error);
    RangesEdited(written, error, row - 1);
}

void ScannerTab::moveRangeDown()
{
    const int row = SelectedRange();
    // The last row cannot move down; for example, with 3 rows, row 2 returns here.
    if (row < 0 || row + 1 >= m_list->count())
        return;
    QString error;
    const bool written = m_ranges.Down(row, &error);
    RangesEdited(written, error, row + 1);
}

void ScannerTab::deleteRange()
{
    const int row = SelectedRange();
    if (row < 0)
        return;
    QString error;
    const bool written = m_ranges.Delete(row, &error);
    // The list widget still shows the old rows here, so count() - 2 is the last row once one is
    // gone. With 3 rows, deleting row 2 selects row 1 and deleting row 0 selects row 0. Deleting
    // the only row gives -1, which leaves nothing selected.
    RangesEdited(written, error, qMin(row, m_list->count() - 2));
}

void ScannerTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every showing reloads the list from its file, so edits made elsewhere are picked up.
    scannerTabShown();
}

void ScannerTab::scannerTabShown()
{
    QString error;
    if (!m_ranges.Reload(&error))
        Seams::Critical(window(), error);
    // The current row is kept across the reload when it still exists.
    ShowRanges(m_list->currentRow());
    // The editors are overwritten only while there are no ranges; with any range they keep what
    // was typed.
    if (m_ranges.Items().isEmpty()) {
        const DefaultEditorTexts defaults = DefaultEditors(LocalAddress());
        m_rangeFrom->setText(defaults.from);
        m_rangeTo->setText(defaults.to);
    }
}
