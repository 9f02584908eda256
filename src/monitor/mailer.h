#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// One notice e-mail and the server that takes it.
struct MailMessage
{
    QString server;
    int port = 25; // 465: TLS from the start; any other: STARTTLS whenever the server offers it
    QString login;
    QString password;
    QString senderName;     // display name in From, e.g. "Ostrilo"
    QString senderAddress;  // envelope sender and From address (the SMTP login, which need not be an address)
    QStringList recipients; // bare addresses
    QString subject;
    QStringList bodyLines; // UTF-8 text, one entry per line
    // What the user decided for this server and port (SmtpTrust): the fingerprint of a certificate trusted although
    // it does not verify (only that certificate is accepted then), and whether the login may go out unencrypted to
    // a server that offers no TLS. Without either, only a certificate that verifies gets the login.
    QString trustedFingerprint;
    bool allowPlainLogin = false;
};

// A server certificate as the user sees it before trusting it.
struct ServerCertificate
{
    QString subject;
    QString issuer;
    QDateTime notBefore; // UTC
    QDateTime notAfter;  // UTC
    QString fingerprint; // SHA-256, FingerprintText form
    QString problem;     // why it does not verify against the system's trust store; empty when it does
};

// Why a message was not sent although the server answered: the login was kept back.
enum class MailRefusal
{
    None,
    NotVerified,  // the chain does not lead to a trusted authority (self-signed, unknown issuer, ...)
    Expired,      // or not yet valid
    NameMismatch, // the chain verifies, but not for the server's name
    Changed,      // another certificate than the one the user trusted
    NoStartTls,   // no TLS offered, and a plain login not allowed for this server
};

// What became of one message.
struct MailResult
{
    bool connected = false; // the server answered (a refused login or recipient comes after this)
    QString error;          // why it was not sent; never holds the password
    MailRefusal refusal = MailRefusal::None;
    ServerCertificate certificate; // the server's, when TLS got that far
    QString trustedFingerprint;    // for MailRefusal::Changed: the one the user trusted
};

// The second notice line of a refused send: why, with the server certificate's SHA-256 fingerprint (and the trusted
// one when it changed). Empty for MailRefusal::None.
QString MailRefusalText(const QString& server, int port, const MailResult& result);

// Sends one message: the platform's SMTP client, or a fake in tests.
class Mailer
{
public:
    virtual ~Mailer() = default;
    // True when the server accepted the message.
    virtual bool SendMail(const MailMessage& message, MailResult* result = nullptr) = 0;
    // The certificate the server shows (STARTTLS on any port but 465, TLS from the start on 465), without any login.
    // False with `error` when none was had; the default has none to give.
    virtual bool FetchCertificate(const QString& server, int port, ServerCertificate* certificate, QString* error);
};

// A recipient list as typed ("a@x, Name <b@y>; c@z"): the bare addresses, in order, without empty items.
QStringList ParseMailAddressList(const QString& text);

// A value for a header or an SMTP command: CR, LF and other control characters become spaces, so no setting can
// add a header line or a command.
QString MailHeaderValue(const QString& text);

// The whole message as sent (CRLF line ends): From, To, Subject (RFC 2047 when not ASCII), Date, Message-ID,
// MIME-Version, Content-Type text/plain UTF-8, Content-Transfer-Encoding (7bit for plain ASCII lines,
// quoted-printable otherwise), an empty line and the body lines. Dot-stuffing is left to the SMTP client.
QByteArray BuildMailMessage(const MailMessage& message, const QDateTime& date, const QString& messageId);

// A fresh Message-ID ("<random@domain>"), the domain taken from the sender address where it has one.
QString NewMessageId(const QString& senderAddress);
