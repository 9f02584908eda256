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

QWidget* MainWindow::BuildOptionsPage()
{
    Options = Pages::MakePage(u"Options"_s, u"Options"_s);
    QVBoxLayout* content = Pages::PageLayout(Options);
    content->addWidget(Pages::PageTitle(tr("Options"), Options));

    QGroupBox* system = MakeBox(tr("System"), Options);
    system->setObjectName(u"SystemBox"_s);
    autostartCheck = Pages::MakeCheckBox(u"autostartCheck"_s, u"Start Ostrilo on system startup"_s,
                                         tr("Start Ostrilo when you log in to the desktop"), system);
    runMinimizedCheck = Pages::MakeCheckBox(u"runMinimizedCheck"_s, u"Run minimized"_s,
                                            tr("Go to the tray right after the start"), system);
    auto* systemLayout = new QVBoxLayout(system);
    systemLayout->addWidget(autostartCheck);
    systemLayout->addWidget(runMinimizedCheck);

    QGroupBox* history = MakeBox(tr("History"), Options);
    history->setObjectName(u"HistoryBox"_s);
    maxEntriesEdit = Pages::MakeEdit(u"maxEntriesEdit"_s, u"Maximum entries"_s,
                                     tr("How many check runs the history keeps"), history);
    maxEntriesEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), maxEntriesEdit));
    maxEntriesEdit->setMaxLength(4);
    maxEntriesEdit->setMaximumWidth(80);
    auto* historyLayout = new QFormLayout(history);
    historyLayout->addRow(u"Maximum entries"_s, maxEntriesEdit);

    QGroupBox* notify = MakeBox(tr("Notify about new files"), Options);
    notify->setObjectName(u"NotifyBox"_s);
    soundCheck = Pages::MakeCheckBox(u"soundCheck"_s, u"Sound"_s, tr("Play a short sound"), notify);
    messageBoxCheck =
        Pages::MakeCheckBox(u"messageBoxCheck"_s, u"MessageBox"_s, tr("Show a desktop notification"), notify);
    mailCheck =
        Pages::MakeCheckBox(u"mailCheck"_s, u"through e-mail:"_s, tr("Send a mail to the address beside"), notify);
    mailRecipientEdit = Pages::MakeEdit(u"mailRecipientEdit"_s, tr("Mail recipient"),
                                        tr("The address that receives the notices"), notify);
    mailRecipientEdit->setPlaceholderText(tr("name@example.org"));
    auto* notifyLayout = new QVBoxLayout(notify);
    notifyLayout->addWidget(soundCheck);
    notifyLayout->addWidget(messageBoxCheck);
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(mailCheck);
    mailRow->addWidget(mailRecipientEdit, 1);
    notifyLayout->addLayout(mailRow);

    QGroupBox* smtp = MakeBox(tr("Mail server"), Options);
    smtp->setObjectName(u"SmtpBox"_s);
    smtpServerEdit =
        Pages::MakeEdit(u"smtpServerEdit"_s, u"SMTP-server:"_s, tr("The SMTP server that sends the notices"), smtp);
    smtpPortEdit = Pages::MakeEdit(u"smtpPortEdit"_s, u"Port:"_s, tr("25, 587 (STARTTLS) or 465 (TLS)"), smtp);
    smtpPortEdit->setMaximumWidth(80);
    smtpLoginEdit = Pages::MakeEdit(u"smtpLoginEdit"_s, u"Login:"_s, tr("The login at the SMTP server"), smtp);
    smtpPasswordEdit = Pages::MakeEdit(u"smtpPasswordEdit"_s, u"Pass:"_s,
                                       tr("The password at the SMTP server; stored scrambled"), smtp);
    smtpPasswordEdit->setEchoMode(QLineEdit::Password);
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
    connect(SendTestMessage, &QPushButton::clicked, this, &MainWindow::sendTestMessage);
    connect(TrustCertificate, &QPushButton::clicked, this, &MainWindow::trustCertificate);
    connect(AllowPlainLogin, &QCheckBox::clicked, this, &MainWindow::allowPlainLoginClicked);
    connect(smtpServerEdit, &QLineEdit::textChanged, this, &MainWindow::ShowPlainLoginChoice);
    connect(smtpPortEdit, &QLineEdit::textChanged, this, &MainWindow::ShowPlainLoginChoice);
    auto* smtpLayout = new QFormLayout(smtp);
    smtpLayout->addRow(u"SMTP-server:"_s, smtpServerEdit);
    smtpLayout->addRow(u"Port:"_s, smtpPortEdit);
    smtpLayout->addRow(u"Login:"_s, smtpLoginEdit);
    smtpLayout->addRow(u"Pass:"_s, smtpPasswordEdit);
    smtpLayout->addRow(AllowPlainLogin);
    auto* smtpButtons = new QHBoxLayout;
    smtpButtons->addWidget(SendTestMessage);
    smtpButtons->addWidget(TrustCertificate);
    smtpButtons->addStretch();
    smtpLayout->addRow(smtpButtons);

    applyOptionsButton = new QPushButton(u"Apply"_s, Options);
    applyOptionsButton->setObjectName(u"applyOptionsButton"_s);
    applyOptionsButton->setAccessibleName(u"Apply"_s);
    applyOptionsButton->setToolTip(tr("Store the options"));
    connect(applyOptionsButton, &QPushButton::clicked, this, &MainWindow::applyOptions);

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
    buttons->addWidget(applyOptionsButton);
    content->addLayout(buttons);
    return Options;
}

void MainWindow::ShowSettings()
{
    const Settings& s = m_state->settings;
    autostartCheck->setChecked(s.StartWithWindows);
    runMinimizedCheck->setChecked(s.StartMinimized);
    maxEntriesEdit->setText(s.HistoryMaximum);
    soundCheck->setChecked(s.NotifySound);
    messageBoxCheck->setChecked(s.NotifyMessageBox);
    mailCheck->setChecked(s.NotifyEmail);
    mailRecipientEdit->setText(s.MailRecipient);
    smtpServerEdit->setText(s.SmtpServer);
    smtpPortEdit->setText(s.SmtpPort);
    smtpLoginEdit->setText(s.SmtpLogin);
    smtpPasswordEdit->setText(s.SmtpPassword);
    netBiosCheck->setChecked(s.ScanNetBios);
    ftpCheck->setChecked(s.ScanFtp);
    ftpUserEdit->setText(s.FtpUser);
    ftpPasswordEdit->setText(s.FtpPassword);
    passiveModeCheck->setChecked(s.FtpPassive);
    SmbUser->setText(s.SmbUser);
    SmbPassword->setText(s.SmbPassword);
    SmbWorkgroup->setText(s.SmbWorkgroup);
    ShowPlainLoginChoice();
}

// Every edit goes into the live settings at once; Apply only stores them.
void MainWindow::BindSettings()
{
    Settings& s = m_state->settings;
    Bind(autostartCheck, &s.StartWithWindows, this);
    Bind(runMinimizedCheck, &s.StartMinimized, this);
    Bind(maxEntriesEdit, &s.HistoryMaximum, this);
    Bind(soundCheck, &s.NotifySound, this);
    Bind(messageBoxCheck, &s.NotifyMessageBox, this);
    Bind(mailCheck, &s.NotifyEmail, this);
    Bind(mailRecipientEdit, &s.MailRecipient, this);
    Bind(smtpServerEdit, &s.SmtpServer, this);
    Bind(smtpPortEdit, &s.SmtpPort, this);
    Bind(smtpLoginEdit, &s.SmtpLogin, this);
    Bind(smtpPasswordEdit, &s.SmtpPassword, this);
    Bind(netBiosCheck, &s.ScanNetBios, this);
    Bind(ftpCheck, &s.ScanFtp, this);
    Bind(ftpUserEdit, &s.FtpUser, this);
    Bind(ftpPasswordEdit, &s.FtpPassword, this);
    Bind(passiveModeCheck, &s.FtpPassive, this);
    Bind(SmbUser, &s.SmbUser, this);
    Bind(SmbPassword, &s.SmbPassword, this);
    Bind(SmbWorkgroup, &s.SmbWorkgroup, this);
}

void MainWindow::applyOptions()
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

void MainWindow::ShowPlainLoginChoice()
{
    // Read from the edits: this may run before the live settings took the edit.
    const std::optional<int> port = SmtpPortOf(smtpPortEdit->text());
    AllowPlainLogin->setChecked(port && m_state->SmtpTrusts.PlainLoginAllowed(smtpServerEdit->text(), *port));
}

bool MainWindow::SaveSmtpTrust()
{
    QString error;
    if (m_state->SmtpTrusts.Save(m_state->DataDir(), &error))
        return true;
    Seams::Critical(this, error);
    return false;
}

void MainWindow::allowPlainLoginClicked(bool on)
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

void MainWindow::StartWorker(const QString& name, std::function<void()> work)
{
    QThread* worker = QThread::create(std::move(work));
    worker->setObjectName(name);
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start();
}

void MainWindow::sendTestMessage()
{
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
    std::shared_ptr<Mailer> mailer = m_services.mailer;
    const QString recipients = message.recipients.join(u", "_s);
    StartWorker(u"SendTestMessage"_s, [this, mailer, message, recipients] {
        const NoticeMailOutcome outcome = SendNoticeMail(*mailer, message);
        QMetaObject::invokeMethod(
            this, [this, recipients, outcome] { FinishTestMessage(recipients, outcome); }, Qt::QueuedConnection);
    });
}

void MainWindow::FinishTestMessage(const QString& recipients, const NoticeMailOutcome& outcome)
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

void MainWindow::trustCertificate()
{
    const QString server = m_state->settings.SmtpServer.trimmed();
    const std::optional<int> port = SmtpPortOf(m_state->settings.SmtpPort);
    if (server.isEmpty() || !port) {
        Seams::Critical(this, u"Enter the SMTP server and its port first."_s);
        return;
    }
    TrustCertificate->setEnabled(false);
    std::shared_ptr<Mailer> mailer = m_services.mailer;
    StartWorker(u"FetchCertificate"_s, [this, mailer, server, port = *port] {
        ServerCertificate certificate;
        QString error;
        const bool fetched = mailer->FetchCertificate(server, port, &certificate, &error);
        QMetaObject::invokeMethod(
            this, [=, this] { FinishCertificateFetch(server, port, fetched, certificate, error); },
            Qt::QueuedConnection);
    });
}

void MainWindow::FinishCertificateFetch(const QString& server, int port, bool fetched,
                                        const ServerCertificate& certificate, const QString& error)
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
