#pragma once

// Small fakes and file helpers shared by the tests of the Tasks tab, the manual check and the Found page. Nothing
// here leaves the process.

#include "discovery/ftpaccess.h"
#include "discovery/hostnetwork.h"
#include "monitor/mailer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace workfakes {

// No FTP server answers and no mail goes out.
class NoFtp : public FtpConnector
{
public:
    std::unique_ptr<FtpSession> ConnectFtp(const QString&, const FtpLogin&, QString*,
                                           const std::function<bool()>&) override
    {
        return nullptr;
    }
};

class NoMail : public Mailer
{
public:
    bool SendMail(const MailMessage&, MailResult*) override { return false; }
};

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file in a folder a test server shares, readable by the servers' guest accounts.
inline bool WriteServerFile(const QString& path, const QByteArray& bytes = "x")
{
    return QDir().mkpath(QFileInfo(path).path()) && WriteFile(path, bytes) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace workfakes
