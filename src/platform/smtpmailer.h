#pragma once

#include "monitor/mailer.h"

// Bounds of one send: a server that does not answer, or answers and then stays silent, cannot hold a run.
struct SmtpTimeouts
{
    int connectMs = 10000;
    int totalMs = 60000;
};

// SMTP through libcurl: smtp:// with STARTTLS required on any port but 465, smtps:// (TLS from the start) on 465;
// AUTH with the login when one is given.
//
// The login never reaches a server that is not proven: its certificate must verify against the system's trust
// store and the server's name, or be exactly the one the user trusted for that server and port. Otherwise the
// handshake ends before any SMTP command that carries the login, and the result says why (MailRefusal). Only where
// the user allowed it for that server and port may a server that offers no STARTTLS get the login in the clear.
class SmtpMailer : public Mailer
{
public:
    explicit SmtpMailer(SmtpTimeouts timeouts = {}) : timeouts_(timeouts) {}
    bool SendMail(const MailMessage& message, MailResult* result = nullptr) override;
    bool FetchCertificate(const QString& server, int port, ServerCertificate* certificate, QString* error) override;

private:
    SmtpTimeouts timeouts_;
};
