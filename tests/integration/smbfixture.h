#pragma once

// What the SMB tests share: srv1's Public share, the options of a guest and of the SMB user, and folders and files
// of their own inside a share on disk.

#include "discovery/shareaccess.h"
#include "platform/smbaccess.h"
#include "testnet.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace smbtest {

using namespace Qt::StringLiterals;

const QString kPublic = u"\\\\198.18.0.2\\Public\\"_s;

inline SmbOptions Guest(int timeoutMs = 5000)
{
    SmbOptions options;
    options.timeoutMs = timeoutMs;
    return options;
}

inline SmbOptions WithLogin()
{
    SmbOptions options;
    options.login = {testnet::kSmbUser, testnet::kSmbPassword, testnet::kWorkgroup};
    return options;
}

inline const ShareEntry* Find(const QList<ShareEntry>& entries, const QString& name)
{
    for (const ShareEntry& e : entries) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

// A folder of its own inside a share on disk, removed when the test ends (other tests use the same shares).
struct ScratchFolder
{
    QString name;
    QString disk;
    explicit ScratchFolder(const QString& share, const QString& tag)
        : name(testnet::ScratchName(u"smb-"_s + tag)), disk(testnet::ShareDir(share) + u'/' + name)
    {
        QDir().mkpath(disk);
    }
    ~ScratchFolder() { QDir(disk).removeRecursively(); }
};

inline void WriteDiskFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

inline QByteArray ReadDiskFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace smbtest
