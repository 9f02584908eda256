#include "discovery/ftpaccess.h"

using namespace Qt::StringLiterals;

QString FtpChildPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name + u'/';
    return folder + u'/' + name + u'/';
}

namespace {

bool Walk(FtpSession& session, const QString& path, const FtpVisitor& visit, int depth, int maxDepth)
{
    QList<FtpEntry> entries;
    const bool listed = session.ListFolder(path, &entries);
    if (!visit(path, entries, listed))
        return false;
    if (depth >= maxDepth)
        return true;
    // The listing is complete before any subfolder is entered: a session holds one listing at a time.
    for (const FtpEntry& entry : std::as_const(entries)) {
        if (entry.isFolder && !Walk(session, FtpChildPath(path, entry.name), visit, depth + 1, maxDepth))
            return false;
    }
    return true;
}

} // namespace

bool WalkFtpTree(FtpSession& session, const QString& root, const FtpVisitor& visit, int maxDepth)
{
    return Walk(session, root, visit, 0, maxDepth);
}
