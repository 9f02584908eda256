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
};

// What became of one message.
struct MailResult
{
    bool connected = false; // the server answered (a refused login or recipient comes after this)
    QString error;          // why it was not sent; never holds the password
    QString note;           // what the user should know about a sent message (an unverified certificate)
};

// Sends one message: the platform's SMTP client, or a fake in tests.
class Mailer
{
public:
    virtual ~Mailer() = default;
    // True when the server accepted the message.
    virtual bool SendMail(const MailMessage& message, MailResult* result = nullptr) = 0;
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
