/*
 * Builds the Options page from grouped check boxes and line edits. Each control is first filled
 * from the shell's live settings and then bound, so every later edit writes straight into them;
 * Apply only persists those settings to the data directory. The mail-server box adds two choices
 * kept per server and port in the state's SMTP trust store: allowing a plain login and trusting a
 * fetched certificate. Each of these choices is saved as soon as it is made. Sending a test
 * message and fetching a certificate run on worker threads from StartWorker, and their results
 * return to the GUI thread as queued calls to FinishTestMessage and FinishCertificateFetch, which
 * re-enable the button they disabled.
 */
#include "ui/optionspage.h"

#include "app/settings.h"
#include "app/texts.h"
#include "monitor/networkservices.h"
#include "monitor/notifications.h"
#include "monitor/programstate.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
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

// Gives the box its title as its accessible name as well, as Pages::MakeCheckBox and MakeEdit do
// with their captions.
QGroupBox* MakeBox(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setAccessibleName(title);
    return box;
}

} // namespace

OptionsPage::OptionsPage(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"Options"_s);
    setAccessibleName(u"Options"_s);
    QVBoxLayout* content = Pages::PageLayout(this);
    content->addWidget(Pages::PageTitle(tr("Options"), this));

    QGroupBox* system = MakeBox(tr("System"), this);
    system->setObjectName(u"SystemBox"_s);
    m_autostart = Pages::MakeCheckBox(u"autostartCheck"_s, u"Start Ostrilo on system startup"_s,
                                      tr("Start Ostrilo when you log in to the desktop"), system);
    m_runMinimized = Pages::MakeCheckBox(u"runMinimizedCheck"_s, u"Run minimized"_s,
                                         tr("Go to the tray right after the start"), system);
    auto* systemLayout = new QVBoxLayout(system);
    systemLayout->addWidget(m_autostart);
    systemLayout->addWidget(m_runMinimized);

    QGroupBox* history = MakeBox(tr("History"), this);
    history->setObjectName(u"HistoryBox"_s);
    m_maxEntries = Pages::MakeEdit(u"maxEntriesEdit"_s, u"Maximum entries"_s,
                                   tr("How many check runs the history keeps"), history);
    // Accepts only digits, at most four, so the typed limit stays within 0 to 9999. An empty text
    // is also accepted and is stored as it stands in HistoryMaximum through the binding.
    m_maxEntries->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), m_maxEntries));
    m_maxEntries->setMaxLength(4);
    m_maxEntries->setMaximumWidth(80);
    auto* historyLayout = new QFormLayout(history);
    historyLayout->addRow(u"Maximum entries"_s, m_maxEntries);

    QGroupBox* notify = MakeBox(tr("Notify about new files"), this);
    notify->setObjectName(u"NotifyBox"_s);
    m_sound = Pages::MakeCheckBox(u"soundCheck"_s, u"Sound"_s, tr("Play a short sound"), notify);
    m_messageBox =
        Pages::MakeCheckBox(u"messageBoxCheck"_s, u"MessageBox"_s, tr("Show a desktop notification"), notify);
    m_mail = Pages::MakeCheckBox(u"mailCheck"_s, u"through e-mail:"_s, tr("Send a mail to the address beside"), notify);
    m_mailRecipient = Pages::MakeEdit(u"mailRecipientEdit"_s, tr("Mail recipient"),
                                      tr("The address that receives the notices"), notify);
    m_mailRecipient->setPlaceholderText(tr("name@example.org"));
    auto* notifyLayout = new QVBoxLayout(notify);
    notifyLayout->addWidget(m_sound);
    notifyLayout->addWidget(m_messageBox);
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(m_mail);
    // The stretch factor of 1 gives the recipient edit all the width left beside the check box.
    mailRow->addWidget(m_mailRecipient, 1);
    notifyLayout->addLayout(mailRow);

    QGroupBox* smtp = MakeBox(tr("Mail server"), this);
    smtp->setObjectName(u"SmtpBox"_s);
    m_smtpServer =
        Pages::MakeEdit(u"smtpServerEdit"_s, u"SMTP-server:"_s, tr("The SMTP server that sends the notices"), smtp);
    // This edit has no validator: SmtpPortOf alone decides which text counts as a port.
    m_smtpPort = Pages::MakeEdit(u"smtpPortEdit"_s, u"Port:"_s, tr("25, 587 (STARTTLS) or 465 (TLS)"), smtp);
    m_smtpPort->setMaximumWidth(80);
    m_smtpLogin = Pages::MakeEdit(u"smtpLoginEdit"_s, u"Login:"_s, tr("The login at the SMTP server"), smtp);
    m_smtpPassword = Pages::MakeEdit(u"smtpPasswordEdit"_s, u"Pass:"_s,
                                     tr("The password at the SMTP server; stored scrambled"), smtp);
    // Masks only what is shown: the binding still copies the plain text into the live settings.
    m_smtpPassword->setEchoMode(QLineEdit::Password);
    m_allowPlainLogin = Pages::MakeCheckBox(u"AllowPlainLogin"_s, u"Allow login without encryption"_s,
                                            tr("Only for an old server that offers no TLS: the password then crosses "
                                               "the network readable"),
                                            smtp);
    m_sendTestMessage = new QPushButton(u"Send test message"_s, smtp);
    m_sendTestMessage->setObjectName(u"SendTestMessage"_s);
    m_sendTestMessage->setAccessibleName(u"Send test message"_s);
    m_sendTestMessage->setToolTip(tr("Send one message to the recipients with the settings as they stand"));
    m_trustCertificate = new QPushButton(u"Trust certificate..."_s, smtp);
    m_trustCertificate->setObjectName(u"TrustCertificate"_s);
    m_trustCertificate->setAccessibleName(u"Trust certificate..."_s);
    m_trustCertificate->setToolTip(tr("Show the server's certificate and trust it for this server and port"));
    connect(m_sendTestMessage, &QPushButton::clicked, this, &OptionsPage::sendTestMessage);
    connect(m_trustCertificate, &QPushButton::clicked, this, &OptionsPage::trustCertificate);
    // Connected to clicked rather than toggled, because clicked is emitted only on user action.
    // The setChecked calls in ShowPlainLoginChoice and in the refusals inside
    // allowPlainLoginClicked therefore do not re-enter the slot.
    connect(m_allowPlainLogin, &QCheckBox::clicked, this, &OptionsPage::allowPlainLoginClicked);
    // Any change of server or port text redraws the box from the trust store for the new pair, so
    // it never shows the choice made for another server.
    connect(m_smtpServer, &QLineEdit::textChanged, this, &OptionsPage::ShowPlainLoginChoice);
    connect(m_smtpPort, &QLineEdit::textChanged, this, &OptionsPage::ShowPlainLoginChoice);
    auto* smtpLayout = new QFormLayout(smtp);
    smtpLayout->addRow(u"SMTP-server:"_s, m_smtpServer);
    smtpLayout->addRow(u"Port:"_s, m_smtpPort);
    smtpLayout->addRow(u"Login:"_s, m_smtpLogin);
    smtpLayout->addRow(u"Pass:"_s, m_smtpPassword);
    smtpLayout->addRow(m_allowPlainLogin);
    auto* smtpButtons = new QHBoxLayout;
    smtpButtons->addWidget(m_sendTestMessage);
    smtpButtons->addWidget(m_trustCertificate);
    smtpButtons->addStretch();
    smtpLayout->addRow(smtpButtons);

    auto* applyOptionsButton = new QPushButton(u"Apply"_s, this);
    applyOptionsButton->setObjectName(u"applyOptionsButton"_s);
    applyOptionsButton->setAccessibleName(u"Apply"_s);
    applyOptionsButton->setToolTip(tr("Store the options"));
    connect(applyOptionsButton, &QPushButton::clicked, this, &OptionsPage::applyOptions);

    // Two columns of equal stretch; the trailing stretches keep the boxes packed at the top of
    // each column.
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

    // Shown before bound, so a stored text the edits cut is not written back before the user edits it.
    ShowSettings();
    // Each binding uses this page as its connection context, so the writes into the settings stop
    // once the page is destroyed.
    BindSettings();
}

OptionsPage::~OptionsPage()
{
    // Joins each worker still alive; a finished one has deleted itself through deleteLater, which
    // nulls its QPointer, so it is skipped. The threads are children of this page, and Qt treats
    // destroying a QThread that is still running as a fatal error, so the wait must come before
    // QObject's destructor deletes them.
    for (const QPointer<QThread>& worker : std::as_const(m_workers)) {
        if (worker)
            worker->wait();
    }
}

void OptionsPage::ShowSettings()
{
    // Copies every live setting into its control.
    const Settings& s = m_shell.State().settings;
    m_autostart->setChecked(s.StartWithWindows);
    m_runMinimized->setChecked(s.StartMinimized);
    m_maxEntries->setText(s.HistoryMaximum);
    m_sound->setChecked(s.NotifySound);
    m_messageBox->setChecked(s.NotifyMessageBox);
    m_mail->setChecked(s.NotifyEmail);
    m_mailRecipient->setText(s.MailRecipient);
    m_smtpServer->setText(s.SmtpServer);
    m_smtpPort->setText(s.SmtpPort);
    m_smtpLogin->setText(s.SmtpLogin);
    m_smtpPassword->setText(s.SmtpPassword);
    // The plain-login box has no field in Settings, so it is recomputed from the server and port
    // edits just filled.
    ShowPlainLoginChoice();
}

void OptionsPage::BindSettings()
{
    // The bindings keep raw pointers to these fields, so the settings must stay in place for as
    // long as this page lives. The plain-login box is left unbound because its choice lives in
    // SmtpTrusts.
    Settings& s = m_shell.State().settings;
    Pages::Bind(m_autostart, &s.StartWithWindows, this);
    Pages::Bind(m_runMinimized, &s.StartMinimized, this);
    Pages::Bind(m_maxEntries, &s.HistoryMaximum, this);
    Pages::Bind(m_sound, &s.NotifySound, this);
    Pages::Bind(m_messageBox, &s.NotifyMessageBox, this);
    Pages::Bind(m_mail, &s.NotifyEmail, this);
    Pages::Bind(m_mailRecipient, &s.MailRecipient, this);
    Pages::Bind(m_smtpServer, &s.SmtpServer, this);
    Pages::Bind(m_smtpPort, &s.SmtpPort, this);
    Pages::Bind(m_smtpLogin, &s.SmtpLogin, this);
    Pages::Bind(m_smtpPassword, &s.SmtpPassword, this);
}

void OptionsPage::applyOptions()
{
    QString error;
    // The live settings are already current through the bindings, so this only writes them out; on
    // failure SaveOptions' error text is shown and the settings stay as edited.
    if (!SaveOptions(m_shell.State().settings, m_shell.State().DataDir(), &error))
        Seams::Critical(window(), error);
}

namespace {

// The SMTP port as a send reads it: 25 when empty.
std::optional<int> SmtpPortOf(const QString& text)
{
    if (text.isEmpty())
        return 25;
    // A text TextToInt cannot read, or a number outside 1..65535, gives no port: a parsed 0 or
    // 70000 yields nullopt, while "587" yields 587.
    const std::optional<int> port = TextToInt(text);
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return port;
}

QString Where(const QString& server, int port)
{
    // Only the server is trimmed: " mail.example.org " with 587 gives "mail.example.org:587".
    return server.trimmed() + u':' + QString::number(port);
}

} // namespace

void OptionsPage::ShowPlainLoginChoice()
{
    // Read from the edits: this may run before the live settings took the edit.
    const std::optional<int> port = SmtpPortOf(m_smtpPort->text());
    // The box is checked only when the port text yields a port and the store allows a plain login
    // for that server text and port. An invalid port always unchecks it.
    m_allowPlainLogin->setChecked(port && m_shell.State().SmtpTrusts.PlainLoginAllowed(m_smtpServer->text(), *port));
}

bool OptionsPage::SaveSmtpTrust()
{
    QString error;
    // Persists the whole trust store. A false return means the error has been shown and the change
    // made in memory was not written.
    if (m_shell.State().SmtpTrusts.Save(m_shell.State().DataDir(), &error))
        return true;
    Seams::Critical(window(), error);
    return false;
}

void OptionsPage::allowPlainLoginClicked(bool on)
{
    // Reads the live settings, which the bindings keep equal to the edits.
    const Settings& s = m_shell.State().settings;
    const std::optional<int> port = SmtpPortOf(s.SmtpPort);
    // Without a server or a usable port there is no key to store the choice under, so the click is
    // undone.
    if (s.SmtpServer.trimmed().isEmpty() || !port) {
        m_allowPlainLogin->setChecked(false);
        Seams::Critical(window(), u"Enter the SMTP server and its port first."_s);
        return;
    }
    // Only turning the choice on asks for confirmation; turning it off is stored directly.
    // Answering No undoes the tick and stores nothing.
    if (on && !Seams::AskYesNo(Seams::Caption,
                               u"Allow the login without encryption for "_s + Where(s.SmtpServer, *port) +
                                   u"?\n\nWhere this server offers no encryption, the login and the password then "
                                   u"cross the network readable to anyone on the way. Allow it only for an old server "
                                   u"on a network you trust."_s)) {
        m_allowPlainLogin->setChecked(false);
        return;
    }
    // Stored under the server text as typed and the parsed port, so an empty port field stores the
    // choice under 25.
    m_shell.State().SmtpTrusts.SetPlainLoginAllowed(s.SmtpServer, *port, on);
    // On a failed save the box is redrawn from the trust store as it stands in memory.
    if (!SaveSmtpTrust())
        ShowPlainLoginChoice();
}

void OptionsPage::StartWorker(const QString& name, std::function<void()> work)
{
    // QThread::create runs the function once on a new thread. Parenting the thread to the page
    // puts it under the destructor's wait.
    QThread* worker = QThread::create(std::move(work));
    worker->setObjectName(name);
    worker->setParent(this);
    // A finished thread deletes itself on the event loop, which turns its entry in m_workers into
    // null.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Entries of threads already gone are pruned before the new one is added, so the list does not
    // grow with each click.
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start();
}

void OptionsPage::sendTestMessage()
{
    MailMessage message;
    QString error;
    // The local address is not asked: the user wants to see what the server does, and asking would block.
    const NoticeMailPlan plan = PrepareNoticeMail(m_shell.State().settings, QString(), u"Test"_s, {}, &message, &error);
    // An Error plan carries its own text. Skip, or a message with no recipients, gets one general
    // prompt listing what to fill in.
    if (plan == NoticeMailPlan::Error) {
        Seams::Critical(window(), error);
        return;
    }
    if (plan == NoticeMailPlan::Skip || message.recipients.isEmpty()) {
        Seams::Critical(window(), u"Enter the recipient, the SMTP server, the login and the password first."_s);
        return;
    }
    message.bodyLines = {u"This is a test message from Ostrilo: the notices of new files will come this way."_s,
                         QString()};
    // Applies the trust choices stored for the server to the message, so the test uses what this
    // page has set.
    ApplySmtpTrust(m_shell.State().SmtpTrusts, &message);
    // The button stays disabled until FinishTestMessage, so this button runs only one test send at
    // a time.
    m_sendTestMessage->setEnabled(false);
    // The worker holds its own shared_ptr copy so the mailer outlives the send. The message and
    // the recipient text are copied into the lambda and are not shared with the GUI thread.
    std::shared_ptr<Mailer> mailer = m_shell.Services().mailer;
    const QString recipients = message.recipients.join(u", "_s);
    StartWorker(u"SendTestMessage"_s, [this, mailer, message, recipients] {
        const NoticeMailOutcome outcome = SendNoticeMail(*mailer, message);
        // Posted as a queued call with this page as context, so FinishTestMessage runs on the GUI
        // thread, where widgets may be touched.
        QMetaObject::invokeMethod(
            this, [this, recipients, outcome] { FinishTestMessage(recipients, outcome); }, Qt::QueuedConnection);
    });
}

void OptionsPage::FinishTestMessage(const QString& recipients, const NoticeMailOutcome& outcome)
{
    m_sendTestMessage->setEnabled(true);
    if (outcome.sent) {
        Seams::Information(window(), u"The test message was sent to "_s + recipients + u'.');
        return;
    }
    // A failed send shows the notices MailResultNotices builds from the outcome. The raw error
    // text is appended only when refusal is None and the text is not empty.
    QStringList lines = MailResultNotices(outcome);
    if (outcome.result.refusal == MailRefusal::None && !outcome.result.error.isEmpty())
        lines.append(outcome.result.error);
    Seams::Critical(window(), lines.join(u'\n'));
}

void OptionsPage::trustCertificate()
{
    // Uses the trimmed server, so trust chosen while the field holds " host" is stored under
    // "host".
    const QString server = m_shell.State().settings.SmtpServer.trimmed();
    const std::optional<int> port = SmtpPortOf(m_shell.State().settings.SmtpPort);
    if (server.isEmpty() || !port) {
        Seams::Critical(window(), u"Enter the SMTP server and its port first."_s);
        return;
    }
    // The button stays disabled until FinishCertificateFetch runs, so only one fetch is started
    // from it at a time.
    m_trustCertificate->setEnabled(false);
    std::shared_ptr<Mailer> mailer = m_shell.Services().mailer;
    StartWorker(u"FetchCertificate"_s, [this, mailer, server, port = *port] {
        ServerCertificate certificate;
        QString error;
        // Runs on the worker thread; the flag, the certificate and the error are copied into the
        // queued call by [=].
        const bool fetched = mailer->FetchCertificate(server, port, &certificate, &error);
        QMetaObject::invokeMethod(
            this, [=, this] { FinishCertificateFetch(server, port, fetched, certificate, error); },
            Qt::QueuedConnection);
    });
}

void OptionsPage::FinishCertificateFetch(const QString& server, int port, bool fetched,
                                         const ServerCertificate& certificate, const QString& error)
{
    m_trustCertificate->setEnabled(true);
    if (!fetched) {
        Seams::Critical(window(), u"Could not fetch the certificate of "_s + Where(server, port) + u": "_s + error);
        return;
    }
    // The quoted 'UTC' is literal text in the QDateTime format, not a conversion.
    const QString format = u"yyyy-MM-dd HH:mm:ss 'UTC'"_s;
    QString text = u"Trust this certificate for "_s + Where(server, port) + u"?\n\nSubject: "_s + certificate.subject +
                   u"\nIssuer: "_s + certificate.issuer + u"\nValid from "_s + certificate.notBefore.toString(format) +
                   u" to "_s + certificate.notAfter.toString(format) + u"\nSHA-256: "_s + certificate.fingerprint;
    // An empty problem means the certificate verified against the system authorities. Otherwise
    // the reason is shown, with a warning to trust only a known certificate.
    text += certificate.problem.isEmpty() ? u"\n\nIt verifies against the system's trusted authorities."_s
                                          : u"\n\nIt does not verify: "_s + certificate.problem +
                                                u". Trust it only when you know this is your server's certificate."_s;
    // Answering No stores nothing.
    if (!Seams::AskYesNo(Seams::Caption, text))
        return;
    // Pins the fingerprint for this server and port. SaveSmtpTrust reports a failed save itself,
    // so its result is not needed here.
    m_shell.State().SmtpTrusts.SetTrustedFingerprint(server, port, certificate.fingerprint);
    SaveSmtpTrust();
}
