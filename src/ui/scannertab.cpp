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

QWidget* TForm1::BuildScannerTab()
{
    cxTabSheet8 = Pages::MakePage(u"cxTabSheet8"_s, u"Scanner"_s);
    QVBoxLayout* content = Pages::PageLayout(cxTabSheet8);

    ResourcesBox = new QGroupBox(u"Resources"_s, cxTabSheet8);
    ResourcesBox->setObjectName(u"ResourcesBox"_s);
    ResourcesBox->setAccessibleName(u"Resources"_s);
    cxCheckBox13 = Pages::MakeCheckBox(u"cxCheckBox13"_s, u"NetBios"_s,
                                       tr("List the shared folders of the hosts found"), ResourcesBox);
    cxCheckBox14 =
        Pages::MakeCheckBox(u"cxCheckBox14"_s, u"FTP"_s, tr("List the FTP folders of the hosts found"), ResourcesBox);
    auto* resources = new QHBoxLayout(ResourcesBox);
    resources->addWidget(cxCheckBox13);
    resources->addWidget(cxCheckBox14);
    resources->addStretch();

    FtpPropertiesBox = new QGroupBox(u"FTP Properties"_s, cxTabSheet8);
    FtpPropertiesBox->setObjectName(u"FtpPropertiesBox"_s);
    FtpPropertiesBox->setAccessibleName(u"FTP Properties"_s);
    cxTextEdit6 = Pages::MakeEdit(u"cxTextEdit6"_s, u"User"_s, tr("The FTP login used to list and open FTP folders"),
                                  FtpPropertiesBox);
    cxTextEdit7 =
        Pages::MakeEdit(u"cxTextEdit7"_s, u"Pass"_s, tr("The FTP password; stored scrambled"), FtpPropertiesBox, true);
    cxCheckBox15 = Pages::MakeCheckBox(u"cxCheckBox15"_s, u"Passive mode"_s,
                                       tr("Let the server open the data connections (works through most firewalls)"),
                                       FtpPropertiesBox);
    auto* ftp = new QFormLayout(FtpPropertiesBox);
    ftp->addRow(u"User"_s, cxTextEdit6);
    ftp->addRow(u"Pass"_s, cxTextEdit7);
    ftp->addRow(QString(), cxCheckBox15);

    SmbLoginBox = new QGroupBox(tr("Shared folders (SMB)"), cxTabSheet8);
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

    cxButton7 = new QPushButton(u"Apply"_s, cxTabSheet8);
    cxButton7->setObjectName(u"cxButton7"_s);
    cxButton7->setAccessibleName(u"Apply"_s);
    cxButton7->setToolTip(tr("Store the scanner settings"));
    connect(cxButton7, &QPushButton::clicked, this, &TForm1::cxButton7Click);

    RangesBox = new QGroupBox(u"Ranges"_s, cxTabSheet8);
    RangesBox->setObjectName(u"RangesBox"_s);
    RangesBox->setAccessibleName(u"Ranges"_s);
    IPAddress1 = MakeAddressEditor(u"IPAddress1"_s, u"From"_s, u"192.168.0.1"_s, RangesBox);
    IPAddress2 = MakeAddressEditor(u"IPAddress2"_s, u"To"_s, u"192.168.0.254"_s, RangesBox);
    cxButton2 = MakeSmallButton(u"cxButton2"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                                tr("Add the range from the first to the last address"), RangesBox);
    cxButton2->setText(u"Add"_s);
    ListIP = new QListWidget(RangesBox);
    ListIP->setObjectName(u"ListIP"_s);
    ListIP->setAccessibleName(tr("Address ranges"));
    ListIP->setUniformItemSizes(true);
    Pages::SetEmptyHint(ListIP, tr("No ranges: the scans offer the local network."));
    cxButton4 = MakeSmallButton(u"cxButton4"_s, u"Up"_s, ThemeIcon(u"go-up"_s, QStyle::SP_ArrowUp),
                                tr("Move the selected range up"), RangesBox);
    cxButton5 = MakeSmallButton(u"cxButton5"_s, u"Down"_s, ThemeIcon(u"go-down"_s, QStyle::SP_ArrowDown),
                                tr("Move the selected range down"), RangesBox);
    cxButton3 = MakeSmallButton(u"cxButton3"_s, u"Delete"_s, ThemeIcon(u"list-remove"_s, QStyle::SP_TrashIcon),
                                tr("Delete the selected range"), RangesBox);
    auto* fromLabel = new QLabel(u"From"_s, RangesBox);
    fromLabel->setBuddy(IPAddress1);
    auto* toLabel = new QLabel(u"To"_s, RangesBox);
    toLabel->setBuddy(IPAddress2);
    auto* ranges = new QGridLayout(RangesBox);
    ranges->addWidget(fromLabel, 0, 0);
    ranges->addWidget(IPAddress1, 0, 1, 1, 2);
    ranges->addWidget(toLabel, 1, 0);
    ranges->addWidget(IPAddress2, 1, 1);
    ranges->addWidget(cxButton2, 1, 2);
    auto* moves = new QVBoxLayout;
    moves->addWidget(cxButton4);
    moves->addWidget(cxButton5);
    moves->addWidget(cxButton3);
    moves->addStretch();
    ranges->addLayout(moves, 2, 0);
    ranges->addWidget(ListIP, 2, 1, 1, 2);
    ranges->setRowStretch(2, 1);
    ranges->setColumnStretch(1, 1);

    connect(cxButton2, &QPushButton::clicked, this, &TForm1::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TForm1::cxButton3Click);
    connect(cxButton4, &QPushButton::clicked, this, &TForm1::cxButton4Click);
    connect(cxButton5, &QPushButton::clicked, this, &TForm1::cxButton5Click);
    connect(IPAddress1, &QLineEdit::textChanged, this, &TForm1::UpdateRangeEditors);
    connect(IPAddress2, &QLineEdit::textChanged, this, &TForm1::UpdateRangeEditors);
    new ShowWatcher(cxTabSheet8, [this] { cxTabSheet8Show(); });
    // The range part of the two Find pages' navigation items.
    connect(NavBar1Item2, &QAbstractButton::clicked, this, [this] { FillRangeBox(dxBarCombo1, false); });
    connect(NavBar1Item10, &QAbstractButton::clicked, this, [this] { FillRangeBox(dxBarCombo2, false); });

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
    buttons->addWidget(cxButton7);
    content->addLayout(buttons);
    return cxTabSheet8;
}

void TForm1::cxButton7Click()
{
    QString error;
    if (!SaveScannerSettings(m_state->settings, m_state->DataDir(), &error) ||
        !SaveSmbLogin(m_state->settings, m_state->DataDir(), &error))
        Seams::Critical(this, error);
}

DiscoveryState& TForm1::Discovery()
{
    if (!m_discovery)
        m_discovery = new DiscoveryState(m_state->DataDir(), this);
    return *m_discovery;
}

QString TForm1::LocalAddress()
{
    EnsureServices();
    return GetLocalAddress(*m_network);
}

// From the navigation the list is read again from its file and the first range is chosen; after an edit of the
// list the box keeps its choice while the list still holds it.
void TForm1::FillRangeBox(QComboBox* box, bool keepChoice)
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

void TForm1::ShowRanges(int current)
{
    ListIP->clear();
    ListIP->addItems(Discovery().ranges.Items());
    if (current >= 0 && current < ListIP->count())
        ListIP->setCurrentRow(current);
}

void TForm1::RangesEdited(bool written, const QString& error, int current)
{
    ShowRanges(current);
    if (dxBarCombo1->count() > 0)
        FillRangeBox(dxBarCombo1, true);
    if (dxBarCombo2->count() > 0)
        FillRangeBox(dxBarCombo2, true);
    if (!written)
        Seams::Critical(this, error);
}

void TForm1::UpdateRangeEditors()
{
    cxButton2->setEnabled(IPAddress1->hasAcceptableInput() && IPAddress2->hasAcceptableInput());
}

void TForm1::cxButton2Click()
{
    const std::optional<quint32> from = AddressFromText(IPAddress1->text());
    const std::optional<quint32> to = AddressFromText(IPAddress2->text());
    if (!from || !to)
        return;
    RangeList& ranges = Discovery().ranges;
    QString error;
    const bool written = ranges.Add(AddressToText(*from), AddressToText(*to), &error);
    RangesEdited(written, error, int(ranges.Items().size()) - 1);
}

void TForm1::cxButton4Click()
{
    const int row = ListIP->currentItem() ? ListIP->currentRow() : -1;
    if (row <= 0)
        return;
    QString error;
    const bool written = Discovery().ranges.Up(row, &error);
    RangesEdited(written, error, row - 1);
}

void TForm1::cxButton5Click()
{
    const int row = ListIP->currentItem() ? ListIP->currentRow() : -1;
    if (row < 0 || row + 1 >= ListIP->count())
        return;
    QString error;
    const bool written = Discovery().ranges.Down(row, &error);
    RangesEdited(written, error, row + 1);
}

void TForm1::cxButton3Click()
{
    const int row = ListIP->currentItem() ? ListIP->currentRow() : -1;
    if (row < 0)
        return;
    QString error;
    const bool written = Discovery().ranges.Delete(row, &error);
    RangesEdited(written, error, qMin(row, ListIP->count() - 2));
}

void TForm1::cxTabSheet8Show()
{
    RangeList& ranges = Discovery().ranges;
    QString error;
    if (!ranges.Reload(&error))
        Seams::Critical(this, error);
    ShowRanges(ListIP->currentRow());
    if (ranges.Items().isEmpty()) {
        const DefaultEditorTexts defaults = DefaultEditors(LocalAddress());
        IPAddress1->setText(defaults.from);
        IPAddress2->setText(defaults.to);
    }
}
