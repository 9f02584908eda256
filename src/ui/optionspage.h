#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class PageShell;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QThread;
struct NoticeMailOutcome;
struct ServerCertificate;

// The Options page: start, history, notices and the mail server. Every edit goes into the live settings at once;
// Apply only stores them.
class OptionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit OptionsPage(PageShell& shell, QWidget* parent = nullptr);
    // Waits for a test message or a certificate fetch still running (each bounded in time): they report here.
    ~OptionsPage() override;

public Q_SLOTS:
    void applyOptions();
    // Beside the SMTP fields: a test message with the settings as they stand, trusting the server's certificate,
    // and the plain login for a server without TLS (each for the server and port in the page).
    void sendTestMessage();
    void trustCertificate();
    void allowPlainLoginClicked(bool on);

private:
    void ShowSettings();
    void BindSettings();
    // The plain-login box shows the stored choice for the server and port in the page.
    void ShowPlainLoginChoice();
    bool SaveSmtpTrust();
    void FinishTestMessage(const QString& recipients, const NoticeMailOutcome& outcome);
    void FinishCertificateFetch(const QString& server, int port, bool fetched, const ServerCertificate& certificate,
                                const QString& error);
    void StartWorker(const QString& name, std::function<void()> work);

    PageShell& m_shell;
    QCheckBox* m_autostart = nullptr;       // "Start Ostrilo on system startup"
    QCheckBox* m_runMinimized = nullptr;    // "Run minimized"
    QLineEdit* m_maxEntries = nullptr;      // "Maximum entries"
    QCheckBox* m_sound = nullptr;           // "Sound"
    QCheckBox* m_messageBox = nullptr;      // "MessageBox"
    QCheckBox* m_mail = nullptr;            // "through e-mail:"
    QLineEdit* m_mailRecipient = nullptr;   // the mail recipient
    QLineEdit* m_smtpServer = nullptr;      // "SMTP-server:"
    QLineEdit* m_smtpPort = nullptr;        // "Port:"
    QLineEdit* m_smtpLogin = nullptr;       // "Login:"
    QLineEdit* m_smtpPassword = nullptr;    // "Pass:"
    QCheckBox* m_allowPlainLogin = nullptr; // "Allow login without encryption"
    QPushButton* m_sendTestMessage = nullptr;
    QPushButton* m_trustCertificate = nullptr;
    QList<QPointer<QThread>> m_workers;
};
