// The Options page, and the binding of every settings control to the live settings.
#include "app/settings.h"
#include "app/texts.h"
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
#include <QThread>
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
    AllowPlainLogin = Pages::MakeCheckBox(u"AllowPlainLogin"_s, u"Allow login without encryption"_s,
                                          tr("Only for an old server that offers no TLS: the password then crosses "
                                             "the network readable"),
                                          smtp);
    SendTestMessage = new QPushButton(u"Send test message"_s, smtp);
    SendTestMessage->setObjectName(u"SendTestMessage"_s);
    SendTestMessage->setAccessibleName(u"Send test message"_s);
    SendTestMessage->setToolTip(tr("Send one message to the recipients with the settings as they stand"));
    TrustCertificate = new QPushButton(u"Trust certificate..."_s, smtp);
    TrustCertificate->setObjectName(u"TrustCertificate"_s);
    TrustCertificate->setAccessibleName(u"Trust certificate..."_s);
    TrustCertificate->setToolTip(tr("Show the server's certificate and trust it for this server and port"));
    connect(SendTestMessage, &QPushButton::clicked, this, &TForm1::sendTestMessage);
    connect(TrustCertificate, &QPushButton::clicked, this, &TForm1::trustCertificate);
    connect(AllowPlainLogin, &QCheckBox::clicked, this, &TForm1::allowPlainLoginClicked);
    connect(cxTextEdit2, &QLineEdit::textChanged, this, &TForm1::ShowPlainLoginChoice);
    connect(cxTextEdit5, &QLineEdit::textChanged, this, &TForm1::ShowPlainLoginChoice);
    auto* smtpLayout = new QFormLayout(smtp);
    smtpLayout->addRow(u"SMTP-server:"_s, cxTextEdit2);
    smtpLayout->addRow(u"Port:"_s, cxTextEdit5);
    smtpLayout->addRow(u"Login:"_s, cxTextEdit3);
    smtpLayout->addRow(u"Pass:"_s, cxTextEdit4);
    smtpLayout->addRow(AllowPlainLogin);
    auto* smtpButtons = new QHBoxLayout;
    smtpButtons->addWidget(SendTestMessage);
    smtpButtons->addWidget(TrustCertificate);
    smtpButtons->addStretch();
    smtpLayout->addRow(smtpButtons);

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
    ShowPlainLoginChoice();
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

namespace {

// The SMTP port as a send reads it: 25 when empty.
std::optional<int> SmtpPortOf(const QString& text)
{
    if (text.isEmpty())
        return 25;
    const std::optional<int> port = TextToInt(text);
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return port;
}

QString Where(const QString& server, int port)
{
    return server.trimmed() + u':' + QString::number(port);
}

} // namespace

void TForm1::ShowPlainLoginChoice()
{
    // Read from the edits: this may run before the live settings took the edit.
    const std::optional<int> port = SmtpPortOf(cxTextEdit5->text());
    AllowPlainLogin->setChecked(port && m_state->SmtpTrusts.PlainLoginAllowed(cxTextEdit2->text(), *port));
}

bool TForm1::SaveSmtpTrust()
{
    QString error;
    if (m_state->SmtpTrusts.Save(m_state->DataDir(), &error))
        return true;
    Seams::Critical(this, error);
    return false;
}

void TForm1::allowPlainLoginClicked(bool on)
{
    const Settings& s = m_state->settings;
    const std::optional<int> port = SmtpPortOf(s.SmtpPort);
    if (s.SmtpServer.trimmed().isEmpty() || !port) {
        AllowPlainLogin->setChecked(false);
        Seams::Critical(this, u"Enter the SMTP server and its port first."_s);
        return;
    }
    if (on && !Seams::AskYesNo(Seams::Caption,
                               u"Allow the login without encryption for "_s + Where(s.SmtpServer, *port) +
                                   u"?\n\nWhere this server offers no encryption, the login and the password then "
                                   u"cross the network readable to anyone on the way. Allow it only for an old server "
                                   u"on a network you trust."_s)) {
        AllowPlainLogin->setChecked(false);
        return;
    }
    m_state->SmtpTrusts.SetPlainLoginAllowed(s.SmtpServer, *port, on);
    if (!SaveSmtpTrust())
        ShowPlainLoginChoice();
}

void TForm1::StartWorker(const QString& name, std::function<void()> work)
{
    QThread* worker = QThread::create(std::move(work));
    worker->setObjectName(name);
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start();
}

void TForm1::sendTestMessage()
{
    EnsureServices();
    MailMessage message;
    QString error;
    // The local address is not asked: the user wants to see what the server does, and asking would block.
    const NoticeMailPlan plan = PrepareNoticeMail(m_state->settings, QString(), u"Test"_s, {}, &message, &error);
    if (plan == NoticeMailPlan::Error) {
        Seams::Critical(this, error);
        return;
    }
    if (plan == NoticeMailPlan::Skip || message.recipients.isEmpty()) {
        Seams::Critical(this, u"Enter the recipient, the SMTP server, the login and the password first."_s);
        return;
    }
    message.bodyLines = {u"This is a test message from Ostrilo: the notices of new files will come this way."_s,
                         QString()};
    ApplySmtpTrust(m_state->SmtpTrusts, &message);
    SendTestMessage->setEnabled(false);
    std::shared_ptr<Mailer> mailer = m_mailer;
    const QString recipients = message.recipients.join(u", "_s);
    StartWorker(u"SendTestMessage"_s, [this, mailer, message, recipients] {
        const NoticeMailOutcome outcome = SendNoticeMail(*mailer, message);
        QMetaObject::invokeMethod(
            this, [this, recipients, outcome] { FinishTestMessage(recipients, outcome); }, Qt::QueuedConnection);
    });
}

void TForm1::FinishTestMessage(const QString& recipients, const NoticeMailOutcome& outcome)
{
    SendTestMessage->setEnabled(true);
    if (outcome.sent) {
        Seams::Information(this, u"The test message was sent to "_s + recipients + u'.');
        return;
    }
    QStringList lines = MailResultNotices(outcome);
    if (outcome.result.refusal == MailRefusal::None && !outcome.result.error.isEmpty())
        lines.append(outcome.result.error);
    Seams::Critical(this, lines.join(u'\n'));
}

void TForm1::trustCertificate()
{
    EnsureServices();
    const QString server = m_state->settings.SmtpServer.trimmed();
    const std::optional<int> port = SmtpPortOf(m_state->settings.SmtpPort);
    if (server.isEmpty() || !port) {
        Seams::Critical(this, u"Enter the SMTP server and its port first."_s);
        return;
    }
    TrustCertificate->setEnabled(false);
    std::shared_ptr<Mailer> mailer = m_mailer;
    StartWorker(u"FetchCertificate"_s, [this, mailer, server, port = *port] {
        ServerCertificate certificate;
        QString error;
        const bool fetched = mailer->FetchCertificate(server, port, &certificate, &error);
        QMetaObject::invokeMethod(
            this, [=, this] { FinishCertificateFetch(server, port, fetched, certificate, error); },
            Qt::QueuedConnection);
    });
}

void TForm1::FinishCertificateFetch(const QString& server, int port, bool fetched, const ServerCertificate& certificate,
                                    const QString& error)
{
    TrustCertificate->setEnabled(true);
    if (!fetched) {
        Seams::Critical(this, u"Could not fetch the certificate of "_s + Where(server, port) + u": "_s + error);
        return;
    }
    const QString format = u"yyyy-MM-dd HH:mm:ss 'UTC'"_s;
    QString text = u"Trust this certificate for "_s + Where(server, port) + u"?\n\nSubject: "_s + certificate.subject +
                   u"\nIssuer: "_s + certificate.issuer + u"\nValid from "_s + certificate.notBefore.toString(format) +
                   u" to "_s + certificate.notAfter.toString(format) + u"\nSHA-256: "_s + certificate.fingerprint;
    text += certificate.problem.isEmpty() ? u"\n\nIt verifies against the system's trusted authorities."_s
                                          : u"\n\nIt does not verify: "_s + certificate.problem +
                                                u". Trust it only when you know this is your server's certificate."_s;
    if (!Seams::AskYesNo(Seams::Caption, text))
        return;
    m_state->SmtpTrusts.SetTrustedFingerprint(server, port, certificate.fingerprint);
    SaveSmtpTrust();
}
