#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// Folders deeper than this below a walk's start are not entered: a link loop on a server must end somewhere.
inline constexpr int kMaxWalkDepth = 64;
// Entries (files and folders) one walk lists at most; a tree larger than this, or one that never ends, is cut.
inline constexpr qint64 kMaxWalkEntries = 1'000'000;

struct WalkLimits
{
    int maxDepth = kMaxWalkDepth;
    qint64 maxEntries = kMaxWalkEntries;
};

enum class WalkResult
{
    Complete,
    Stopped,
    Failed, // a folder's listing failed for another reason than denied access or absence; the walk ended there
    Capped, // the depth or entry cap cut the walk short
};

// Remembers the folders a walk entered, by the server's id where it gives one and by path, so that a folder reached
// again through a link is not walked again; and counts the entries listed against the cap.
class WalkGuard
{
public:
    explicit WalkGuard(WalkLimits limits, bool foldCase) : limits_(limits), foldCase_(foldCase) {}

    // False when the folder was entered before (same id, or same path); else remembers it. An empty id is unknown.
    bool Enter(const QByteArray& id, const QString& path)
    {
        const QString key = foldCase_ ? path.toCaseFolded() : path;
        if ((!id.isEmpty() && ids_.contains(id)) || paths_.contains(key))
            return false;
        if (!id.isEmpty())
            ids_.insert(id);
        paths_.insert(key);
        return true;
    }
    // Records the id a folder's own listing gave; false when another folder entered before has it.
    bool Identify(const QByteArray& id)
    {
        if (id.isEmpty())
            return true;
        if (ids_.contains(id))
            return false;
        ids_.insert(id);
        return true;
    }
    // Adds a listing's entries; false once the walk has listed more than the cap.
    bool Count(qsizetype entries)
    {
        entries_ += entries;
        return entries_ <= limits_.maxEntries;
    }
    int MaxDepth() const { return limits_.maxDepth; }

private:
    WalkLimits limits_;
    bool foldCase_;
    QSet<QByteArray> ids_;
    QSet<QString> paths_;
    qint64 entries_ = 0;
};
