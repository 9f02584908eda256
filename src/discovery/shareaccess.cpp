#include "discovery/shareaccess.h"

#include <QSaveFile>
#include <vector>

using namespace Qt::StringLiterals;

bool KeepShare(const ShareInfo& share)
{
    const bool typeKept = share.type == kShareDisk || share.type == kShareDevice || share.type == kShareSpecial;
    return typeKept && !share.name.endsWith(u'$');
}

QStringList ListHostShares(ShareAccess& access, const QString& address)
{
    QStringList kept;
    const QList<ShareInfo> shares = access.EnumerateShares(address);
    for (const ShareInfo& share : shares) {
        if (KeepShare(share))
            kept.append(share.name);
    }
    return kept;
}

QList<ShareEntry> FoldersToWalk(ShareAccess& access, const QString& folder)
{
    QList<ShareEntry> entries;
    if (access.ListFolder(folder, &entries) != ListStatus::Ok)
        return {};
    QList<ShareEntry> folders;
    for (ShareEntry& entry : entries) {
        if (entry.isFolder && !entry.hidden && !entry.system && IsPlainEntryName(entry.name))
            folders.append(std::move(entry));
    }
    return folders;
}

namespace {

struct FileWalk
{
    ShareAccess& access;
    const std::function<void(const QString&, const ShareEntry&)>& onFile;
    const std::function<bool()>& stop;

    WalkResult Walk(const QString& folder, int depth)
    {
        if (stop && stop())
            return WalkResult::Stopped;
        QList<ShareEntry> entries;
        switch (access.ListFolder(folder, &entries)) {
        case ListStatus::Ok:
            break;
        case ListStatus::AccessDenied:
        case ListStatus::NotFound:
            return WalkResult::Complete;
        case ListStatus::Failed:
            return WalkResult::Failed;
        }
        QStringList subfolders;
        for (const ShareEntry& entry : std::as_const(entries)) {
            if ((entry.hidden && entry.system) || !IsPlainEntryName(entry.name))
                continue;
            if (entry.isFolder)
                subfolders.append(entry.name);
            else
                onFile(JoinUnc(folder, entry.name), entry);
        }
        if (depth + 1 >= kMaxWalkDepth)
            return WalkResult::Complete;
        for (const QString& name : std::as_const(subfolders)) {
            const WalkResult result = Walk(JoinUnc(folder, name) + u'\\', depth + 1);
            if (result != WalkResult::Complete)
                return result;
        }
        return WalkResult::Complete;
    }
};

} // namespace

WalkResult WalkShareFiles(ShareAccess& access, const QString& root,
                          const std::function<void(const QString& path, const ShareEntry& entry)>& onFile,
                          const std::function<bool()>& stop)
{
    FileWalk walk{access, onFile, stop};
    return walk.Walk(root, 0);
}

CopyResult CopyShareFile(ShareAccess& access, const QString& source, const QString& target,
                         const std::function<bool(qint64 done, qint64 total)>& progress, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return CopyResult::Failed;
    };
    qint64 total = -1;
    QString why;
    const std::unique_ptr<ShareFileReader> reader = access.OpenFile(source, &total, &why);
    if (!reader)
        return fail(why);
    // QSaveFile writes to a temporary file beside the target and renames it only on commit(); an abandoned one
    // is removed.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    if (progress && !progress(0, total))
        return CopyResult::Cancelled;
    std::vector<char> buffer(256 * 1024);
    qint64 done = 0;
    for (;;) {
        const qint64 n = reader->Read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return fail(u"The file could not be read from the server"_s);
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n)
            return fail(out.errorString());
        done += n;
        if (progress && !progress(done, total))
            return CopyResult::Cancelled;
    }
    if (!out.commit())
        return fail(out.errorString());
    return CopyResult::Copied;
}
