#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>

// The place of each field among a favorite's sub-items.
enum class FavoriteField
{
    Folder = 0,
    GroupName,
    TaskName,
    NewCount,
    Mask,
    CheckedAt
};
inline constexpr int FavoriteFieldCount = 6;

// A new identity per call, unique within the process. Zero is never given out, so it can mean "none".
inline quint64 NewFavoriteId()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// One watched folder: the caption Title and its sub-items (normally the six fields above).
// The sub-items are kept as a list, so a record read with fewer or more of them is written back unchanged.
// Id is never stored: it lets work in flight find its favorite again after rows moved or groups were rebuilt.
// A copy keeps the identity (it is the same favorite); every newly made record gets a new one.
struct Favorite
{
    QString Title;
    QStringList SubItems;
    bool Checked = false; // the stored check flag ("T"/"F"), kept but never used
    quint64 Id = NewFavoriteId();

    static Favorite Make(const QString& title, const QString& folder, const QString& groupName, const QString& taskName,
                         const QString& newCount, const QString& mask, const QString& checkedAt)
    {
        Favorite f;
        f.Title = title;
        f.SubItems = {folder, groupName, taskName, newCount, mask, checkedAt};
        return f;
    }

    // A missing sub-item reads as empty.
    QString Field(FavoriteField field) const { return SubItems.value(static_cast<int>(field)); }

    // Setting a field of a short record adds empty sub-items before it.
    void SetField(FavoriteField field, const QString& value)
    {
        const int i = static_cast<int>(field);
        while (SubItems.size() <= i)
            SubItems.append(QString());
        SubItems[i] = value;
    }

    QString Folder() const { return Field(FavoriteField::Folder); }
    QString GroupName() const { return Field(FavoriteField::GroupName); }
    QString TaskName() const { return Field(FavoriteField::TaskName); }
    QString NewCount() const { return Field(FavoriteField::NewCount); }
    QString Mask() const { return Field(FavoriteField::Mask); }
    QString CheckedAt() const { return Field(FavoriteField::CheckedAt); }

    void SetFolder(const QString& v) { SetField(FavoriteField::Folder, v); }
    void SetGroupName(const QString& v) { SetField(FavoriteField::GroupName, v); }
    void SetTaskName(const QString& v) { SetField(FavoriteField::TaskName, v); }
    void SetNewCount(const QString& v) { SetField(FavoriteField::NewCount, v); }
    void SetMask(const QString& v) { SetField(FavoriteField::Mask, v); }
    void SetCheckedAt(const QString& v) { SetField(FavoriteField::CheckedAt, v); }

    // The stored content, identity aside.
    bool SameContent(const Favorite& other) const
    {
        return Title == other.Title && SubItems == other.SubItems && Checked == other.Checked;
    }
};
