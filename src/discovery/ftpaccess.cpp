#include "discovery/ftpaccess.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString FtpChildPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name + u'/';
    return folder + u'/' + name + u'/';
}

namespace {

WalkResult Walk(FtpSession& session, const QString& path, const QByteArray& id, const FtpVisitor& visit,
                WalkGuard& guard, int depth)
{
    if (!guard.Enter(id, path))
        return WalkResult::Complete;
    QList<FtpEntry> entries;
    QByteArray ownId;
    const bool listed = session.ListFolderAndId(path, &entries, &ownId);
    if (!guard.Count(entries.size()))
        return WalkResult::Capped;
    if (id.isEmpty() && ownId.isEmpty() && listed)
        ownId = session.FolderId(path);
    if (id.isEmpty() && !guard.Identify(ownId))
        return WalkResult::Complete;
    if (!visit(path, entries, listed))
        return WalkResult::Stopped;
    const bool hasFolders = std::any_of(entries.cbegin(), entries.cend(), [](const FtpEntry& e) { return e.isFolder; });
    if (hasFolders && depth >= guard.MaxDepth())
        return WalkResult::Capped;
    // The listing is complete before any subfolder is entered: a session holds one listing at a time.
    for (const FtpEntry& entry : std::as_const(entries)) {
        if (!entry.isFolder)
            continue;
        const WalkResult result = Walk(session, FtpChildPath(path, entry.name), entry.fileId, visit, guard, depth + 1);
        if (result != WalkResult::Complete)
            return result;
    }
    return WalkResult::Complete;
}

} // namespace

WalkResult WalkFtpTree(FtpSession& session, const QString& root, const FtpVisitor& visit, WalkLimits limits)
{
    WalkGuard guard(limits, false);
    return Walk(session, root, {}, visit, guard, 0);
}
