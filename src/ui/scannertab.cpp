// The Scanner tab of the Presets page: what the scanner lists, the FTP login and the SMB login.
#include "app/settings.h"
#include "monitor/programstate.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/seams.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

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

    // The ranges take the left column once they are kept here.
    auto* columns = new QHBoxLayout;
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
