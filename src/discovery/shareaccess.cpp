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

QList<ShareEntry> FoldersToWalk(ShareAccess& access, const QString& folder, quint64* folderId, qsizetype* listedEntries)
{
    QList<ShareEntry> entries;
    quint64 ownId = 0;
    if (access.ListFolderAndId(folder, &entries, &ownId) != ListStatus::Ok)
        entries.clear();
    if (folderId)
        *folderId = ownId;
    if (listedEntries)
        *listedEntries = entries.size();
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
    WalkGuard guard;

    WalkResult Walk(const QString& folder, quint64 folderId, int depth)
    {
        if (!guard.Enter(ShareIdKey(folderId), folder))
            return WalkResult::Complete;
        if (stop && stop())
            return WalkResult::Stopped;
        QList<ShareEntry> entries;
        quint64 ownId = 0;
        switch (access.ListFolderAndId(folder, &entries, &ownId)) {
        case ListStatus::Ok:
            break;
        case ListStatus::AccessDenied:
        case ListStatus::NotFound:
            return WalkResult::Complete;
        case ListStatus::Failed:
            return WalkResult::Failed;
        }
        if (!guard.Count(entries.size()))
            return WalkResult::Capped;
        if (folderId == 0 && !guard.Identify(ShareIdKey(ownId)))
            return WalkResult::Complete;
        QList<const ShareEntry*> subfolders;
        for (const ShareEntry& entry : std::as_const(entries)) {
            if ((entry.hidden && entry.system) || !IsPlainEntryName(entry.name))
                continue;
            if (entry.isFolder)
                subfolders.append(&entry);
            else
                onFile(JoinUnc(folder, entry.name), entry);
        }
        if (!subfolders.isEmpty() && depth + 1 >= guard.MaxDepth())
            return WalkResult::Capped;
        for (const ShareEntry* entry : std::as_const(subfolders)) {
            const WalkResult result = Walk(JoinUnc(folder, entry->name) + u'\\', entry->fileId, depth + 1);
            if (result != WalkResult::Complete)
                return result;
        }
        return WalkResult::Complete;
    }
};

} // namespace

WalkResult WalkShareFiles(ShareAccess& access, const QString& root,
                          const std::function<void(const QString& path, const ShareEntry& entry)>& onFile,
                          const std::function<bool()>& stop, WalkLimits limits)
{
    const StopScope scope(stop);
    FileWalk walk{access, onFile, stop, WalkGuard(limits, true)};
    return walk.Walk(root, 0, 0);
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
