#pragma once

// The notice channels of a test: a Mailer that records every message and answers as scripted, and a NoticeSink that
// counts the sounds and records the alerts. Runs call them from worker threads, so both are behind a mutex.
//
//     FakeMailer mail;
//     mail.CannotConnect();
//     ... run ...
//     EXPECT_EQ(mail.Sent().size(), 1);

#include "monitor/mailer.h"
#include "monitor/notifications.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace testsupport {

class FakeMailer : public Mailer
{
public:
    // --- How the server answers (from now on) ---

    // The message is sent (the default).
    FakeMailer& Accepts() { return AnswersWith(true, Result(true, {})); }
    // The server does not answer.
    FakeMailer& CannotConnect() { return AnswersWith(false, Result(false, QStringLiteral("refused"))); }
    // The server answers and refuses the message.
    FakeMailer& Refuses() { return AnswersWith(false, Result(true, QStringLiteral("refused"))); }
    // Any answer: whether it was sent, and the result handed back.
    FakeMailer& AnswersWith(bool sent, const MailResult& result)
    {
        QMutexLocker lock(&mutex_);
        sends_ = sent;
        result_ = result;
        return *this;
    }
    // The certificate every server shows.
    FakeMailer& ShowsCertificate(const ServerCertificate& certificate)
    {
        QMutexLocker lock(&mutex_);
        certificate_ = certificate;
        fetches_ = true;
        return *this;
    }
    // No certificate is had (the default), for this reason.
    FakeMailer& CertificateFetchFails(const QString& error)
    {
        QMutexLocker lock(&mutex_);
        fetches_ = false;
        fetchError_ = error;
        return *this;
    }

    // --- What was asked ---

    // Every message handed over, whatever the answer.
    QList<MailMessage> Sent() const
    {
        QMutexLocker lock(&mutex_);
        return sent_;
    }
    // "server:port" of every certificate fetched.
    QStringList Fetched() const
    {
        QMutexLocker lock(&mutex_);
        return fetched_;
    }

    // --- Mailer ---

    bool SendMail(const MailMessage& message, MailResult* result = nullptr) override
    {
        QMutexLocker lock(&mutex_);
        sent_.append(message);
        if (result)
            *result = result_;
        return sends_;
    }
    bool FetchCertificate(const QString& server, int port, ServerCertificate* certificate, QString* error) override
    {
        QMutexLocker lock(&mutex_);
        fetched_.append(server + u':' + QString::number(port));
        if (certificate)
            *certificate = certificate_;
        if (error && !fetches_)
            *error = fetchError_;
        return fetches_;
    }

private:
    static MailResult Result(bool connected, const QString& error)
    {
        MailResult result;
        result.connected = connected;
        result.error = error;
        return result;
    }

    mutable QMutex mutex_;
    bool sends_ = true;
    MailResult result_ = Result(true, {});
    bool fetches_ = false;
    ServerCertificate certificate_;
    QString fetchError_ = QStringLiteral("no certificate");
    QList<MailMessage> sent_;
    QStringList fetched_;
};

// Counts the notice sounds and records the alerts as "title@groupPosition".
class FakeNoticeSink : public NoticeSink
{
public:
    int Sounds() const
    {
        QMutexLocker lock(&mutex_);
        return sounds_;
    }
    QStringList Alerts() const
    {
        QMutexLocker lock(&mutex_);
        return alerts_;
    }

    void PlayNoticeSound() override
    {
        QMutexLocker lock(&mutex_);
        ++sounds_;
    }
    void ShowNoticeAlert(const QString& title, int groupPosition) override
    {
        QMutexLocker lock(&mutex_);
        alerts_.append(title + u'@' + QString::number(groupPosition));
    }

private:
    mutable QMutex mutex_;
    int sounds_ = 0;
    QStringList alerts_;
};

} // namespace testsupport
