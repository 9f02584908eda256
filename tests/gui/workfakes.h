#pragma once

// File helpers shared by the tests of the manual check and the Found page (their fakes are those of tests/support).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace workfakes {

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
