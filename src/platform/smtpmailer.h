#pragma once

#include "monitor/mailer.h"

// Bounds of one send: a server that does not answer, or answers and then stays silent, cannot hold a run.
struct SmtpTimeouts
{
    int connectMs = 10000;
    int totalMs = 60000;
};

// SMTP through libcurl: smtp:// with STARTTLS whenever the server offers it, smtps:// (TLS from the start) on
// port 465; AUTH with the login when one is given.
//
// Certificates: a server certificate is verified first (chain and host name). When that fails, the message is
// sent again over TLS without the check, and the result carries a note saying so: a LAN server with a self-signed
// certificate still gets its mail, still encrypted, and the user learns that its identity was not proven.
class SmtpMailer : public Mailer
{
public:
    explicit SmtpMailer(SmtpTimeouts timeouts = {}) : timeouts_(timeouts) {}
    bool SendMail(const MailMessage& message, MailResult* result = nullptr) override;

private:
    SmtpTimeouts timeouts_;
};
