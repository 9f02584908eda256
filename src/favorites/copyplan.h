#pragma once

// The rules of copying found files to this computer: the names the copies get, and what "Save to disk" (the Found
// page) and "Save file" (the Find files page) do in which order. The window carries out each step (dialogs,
// copies on worker threads, message boxes) and answers it; the decisions and every text are made here.

#include "discovery/shareaccess.h"

#include <QList>
#include <QString>
#include <QStringList>

// The file name of a UNC path (after its last "\") or of an ftp:// URL (after its last "/").
QString AddressFileName(const QString& address);
// Whether a name from a server can name a file inside a chosen folder: not empty, not "." or "..", no "/" or NUL.
bool IsSafeFileName(const QString& name);
// `name` in `folder` when free; else " (2)", " (3)", ... inserted before its extension (the text from its last
// ".", unless that is its first character), the first that is free. Empty when none is.
QString FreeTargetName(const QString& folder, const QString& name);
// What the save dialog proposes for `name` in `folder`: that file, or the folder alone when the name is not safe.
QString SuggestedTarget(const QString& folder, const QString& name);

// One file to copy.
struct PlannedCopy
{
    QString source;
    QString target;  // the local file to write; empty: a free name in the copy's folder, taken when its turn comes
    QString refusal; // not empty: not copied; it fails with this text
};

// How one file of a copy ended.
struct CopiedFile
{
    QString source;
    QString target; // the local file written (for a failed or cancelled copy: the name it was to get)
    CopyResult result = CopyResult::Failed;
    QString error;
};

// The copies of `sources` into one folder, in order, each under its own name; a name that is not safe is refused.
QList<PlannedCopy> PlanFolderCopies(const QStringList& sources);
// The file a planned copy writes, decided when its turn comes (so that the copies before it count): its target,
// else a free name in `folder`. Empty, with the reason in `error`, for a refused copy or when no name is free.
QString CopyTarget(const PlannedCopy& copy, const QString& folder, QString* error);
// The message after a copy into a folder: "Copy Failed" and every file that failed, or nothing.
QString FolderCopyMessage(const QList<CopiedFile>& files);
// The message after the copy of one file: "Copy Failed" on failure; on success "File has been successfully copied"
// for an FTP save only; nothing after a cancel.
QString FileCopyMessage(bool ftp, CopyResult result);

// What the window does next for a "Save to disk".
struct SaveStep
{
    enum class Kind
    {
        CheckSource, // is the host of `address` answering and, with `checkFile`, is its file there?
        AskFile,     // the save dialog, `fileName` filled in
        AskFolder,   // the folder chooser
        Copy,        // `copies`, in order, on one worker; those without a target go into `folder`
        Message,     // `text` in a message box
        Done,
    };

    Kind kind = Kind::Done;
    QString address;
    bool checkFile = false;
    QString fileName;
    QList<PlannedCopy> copies;
    QString folder;
    QString text;
};

// One "Save to disk" of the entries selected (in list order) and the focused one. The focused entry (the first
// selected one when it is not among them) decides the kind for all, and its host is checked first. One entry: the
// save dialog and a single copy; several with a share entry focused: one folder for all; several with an FTP entry
// focused: the save dialog for each in turn, a cancelled dialog going on with the next. Nothing selected: Done.
class SaveToDiskPlan
{
public:
    SaveToDiskPlan(const QStringList& selected, const QString& focused);

    const SaveStep& Step() const { return m_step; }

    // The answers to the step in hand; an answer to another kind of step is ignored.
    void Checked(bool responds, bool exists);
    void Chosen(const QString& path); // the file or folder chosen; empty: cancelled
    void Copied(const QList<CopiedFile>& files);
    void Shown();

private:
    void Then(const QString& message, SaveStep next);
    SaveStep NextFtpFile();

    QStringList m_selected;
    QString m_entry;
    bool m_ftp = false;
    qsizetype m_next = 0; // several FTP files: the entry the next save dialog is for
    SaveStep m_step;
    SaveStep m_afterMessage;
};
