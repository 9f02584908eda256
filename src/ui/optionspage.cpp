// The Options page, and the binding of every settings control to the live settings.
#include "app/settings.h"
#include "monitor/programstate.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/seams.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QGroupBox* MakeBox(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setAccessibleName(title);
    return box;
}

void Bind(QCheckBox* box, bool* field, QObject* context)
{
    QObject::connect(box, &QCheckBox::toggled, context, [field](bool on) { *field = on; });
}

void Bind(QLineEdit* edit, QString* field, QObject* context)
{
    QObject::connect(edit, &QLineEdit::textChanged, context, [field](const QString& text) { *field = text; });
}

} // namespace

QWidget* TForm1::BuildOptionsPage()
{
    Options = Pages::MakePage(u"Options"_s, u"Options"_s);
    QVBoxLayout* content = Pages::PageLayout(Options);
    content->addWidget(Pages::PageTitle(tr("Options"), Options));

    QGroupBox* system = MakeBox(tr("System"), Options);
    system->setObjectName(u"SystemBox"_s);
    cxCheckBox8 = Pages::MakeCheckBox(u"cxCheckBox8"_s, u"Start Ostrilo on system startup"_s,
                                      tr("Start Ostrilo when you log in to the desktop"), system);
    cxCheckBox9 =
        Pages::MakeCheckBox(u"cxCheckBox9"_s, u"Run minimized"_s, tr("Go to the tray right after the start"), system);
    auto* systemLayout = new QVBoxLayout(system);
    systemLayout->addWidget(cxCheckBox8);
    systemLayout->addWidget(cxCheckBox9);

    QGroupBox* history = MakeBox(tr("History"), Options);
    history->setObjectName(u"HistoryBox"_s);
    cxMaskEdit1 =
        Pages::MakeEdit(u"cxMaskEdit1"_s, u"Maximum entries"_s, tr("How many check runs the history keeps"), history);
    cxMaskEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), cxMaskEdit1));
    cxMaskEdit1->setMaxLength(4);
    cxMaskEdit1->setMaximumWidth(80);
    auto* historyLayout = new QFormLayout(history);
    historyLayout->addRow(u"Maximum entries"_s, cxMaskEdit1);

    QGroupBox* notify = MakeBox(tr("Notify about new files"), Options);
    notify->setObjectName(u"NotifyBox"_s);
    cxCheckBox10 = Pages::MakeCheckBox(u"cxCheckBox10"_s, u"Sound"_s, tr("Play a short sound"), notify);
    cxCheckBox11 = Pages::MakeCheckBox(u"cxCheckBox11"_s, u"MessageBox"_s, tr("Show a desktop notification"), notify);
    cxCheckBox12 =
        Pages::MakeCheckBox(u"cxCheckBox12"_s, u"through e-mail:"_s, tr("Send a mail to the address beside"), notify);
    cxTextEdit1 =
        Pages::MakeEdit(u"cxTextEdit1"_s, tr("Mail recipient"), tr("The address that receives the notices"), notify);
    cxTextEdit1->setPlaceholderText(tr("name@example.org"));
    auto* notifyLayout = new QVBoxLayout(notify);
    notifyLayout->addWidget(cxCheckBox10);
    notifyLayout->addWidget(cxCheckBox11);
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(cxCheckBox12);
    mailRow->addWidget(cxTextEdit1, 1);
    notifyLayout->addLayout(mailRow);

    QGroupBox* smtp = MakeBox(tr("Mail server"), Options);
    smtp->setObjectName(u"SmtpBox"_s);
    cxTextEdit2 =
        Pages::MakeEdit(u"cxTextEdit2"_s, u"SMTP-server:"_s, tr("The SMTP server that sends the notices"), smtp);
    cxTextEdit5 = Pages::MakeEdit(u"cxTextEdit5"_s, u"Port:"_s, tr("25, 587 (STARTTLS) or 465 (TLS)"), smtp);
    cxTextEdit5->setMaximumWidth(80);
    cxTextEdit3 = Pages::MakeEdit(u"cxTextEdit3"_s, u"Login:"_s, tr("The login at the SMTP server"), smtp);
    cxTextEdit4 =
        Pages::MakeEdit(u"cxTextEdit4"_s, u"Pass:"_s, tr("The password at the SMTP server; stored scrambled"), smtp);
    cxTextEdit4->setEchoMode(QLineEdit::Password);
    auto* smtpLayout = new QFormLayout(smtp);
    smtpLayout->addRow(u"SMTP-server:"_s, cxTextEdit2);
    smtpLayout->addRow(u"Port:"_s, cxTextEdit5);
    smtpLayout->addRow(u"Login:"_s, cxTextEdit3);
    smtpLayout->addRow(u"Pass:"_s, cxTextEdit4);

    cxButton6 = new QPushButton(u"Apply"_s, Options);
    cxButton6->setObjectName(u"cxButton6"_s);
    cxButton6->setAccessibleName(u"Apply"_s);
    cxButton6->setToolTip(tr("Store the options"));
    connect(cxButton6, &QPushButton::clicked, this, &TForm1::cxButton6Click);

    auto* grid = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(system);
    left->addWidget(history);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(notify);
    right->addWidget(smtp);
    right->addStretch();
    grid->addLayout(left, 1);
    grid->addLayout(right, 1);
    content->addLayout(grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton6);
    content->addLayout(buttons);
    return Options;
}

void TForm1::ShowSettings()
{
    const Settings& s = m_state->settings;
    cxCheckBox8->setChecked(s.StartWithWindows);
    cxCheckBox9->setChecked(s.StartMinimized);
    cxMaskEdit1->setText(s.HistoryMaximum);
    cxCheckBox10->setChecked(s.NotifySound);
    cxCheckBox11->setChecked(s.NotifyMessageBox);
    cxCheckBox12->setChecked(s.NotifyEmail);
    cxTextEdit1->setText(s.MailRecipient);
    cxTextEdit2->setText(s.SmtpServer);
    cxTextEdit5->setText(s.SmtpPort);
    cxTextEdit3->setText(s.SmtpLogin);
    cxTextEdit4->setText(s.SmtpPassword);
    cxCheckBox13->setChecked(s.ScanNetBios);
    cxCheckBox14->setChecked(s.ScanFtp);
    cxTextEdit6->setText(s.FtpUser);
    cxTextEdit7->setText(s.FtpPassword);
    cxCheckBox15->setChecked(s.FtpPassive);
    SmbUser->setText(s.SmbUser);
    SmbPassword->setText(s.SmbPassword);
    SmbWorkgroup->setText(s.SmbWorkgroup);
}

// Every edit goes into the live settings at once; Apply only stores them.
void TForm1::BindSettings()
{
    Settings& s = m_state->settings;
    Bind(cxCheckBox8, &s.StartWithWindows, this);
    Bind(cxCheckBox9, &s.StartMinimized, this);
    Bind(cxMaskEdit1, &s.HistoryMaximum, this);
    Bind(cxCheckBox10, &s.NotifySound, this);
    Bind(cxCheckBox11, &s.NotifyMessageBox, this);
    Bind(cxCheckBox12, &s.NotifyEmail, this);
    Bind(cxTextEdit1, &s.MailRecipient, this);
    Bind(cxTextEdit2, &s.SmtpServer, this);
    Bind(cxTextEdit5, &s.SmtpPort, this);
    Bind(cxTextEdit3, &s.SmtpLogin, this);
    Bind(cxTextEdit4, &s.SmtpPassword, this);
    Bind(cxCheckBox13, &s.ScanNetBios, this);
    Bind(cxCheckBox14, &s.ScanFtp, this);
    Bind(cxTextEdit6, &s.FtpUser, this);
    Bind(cxTextEdit7, &s.FtpPassword, this);
    Bind(cxCheckBox15, &s.FtpPassive, this);
    Bind(SmbUser, &s.SmbUser, this);
    Bind(SmbPassword, &s.SmbPassword, this);
    Bind(SmbWorkgroup, &s.SmbWorkgroup, this);
}

void TForm1::cxButton6Click()
{
    QString error;
    if (!SaveOptions(m_state->settings, m_state->DataDir(), &error))
        Seams::Critical(this, error);
}
