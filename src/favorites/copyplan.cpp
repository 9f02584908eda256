/*
 * Decides the names that copied files get, and runs a "Save to disk" as a series of steps.
 * SaveToDiskPlan holds the current SaveStep. The window carries it out and answers through
 * Checked, Chosen, Copied or Shown, and each of these ignores an answer that does not match the
 * step in hand. The focused entry's host is checked first. After that, a single file goes through
 * the save dialog, several share files go into one chosen folder through PlanFolderCopies, and
 * several FTP files get one save dialog each, with m_next tracking the entry. Then inserts a
 * Message step whenever there is text to show, and keeps the following step in m_afterMessage
 * until Shown.
 */
#include "favorites/copyplan.h"

#include "discovery/reachability.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString AddressFileName(const QString& address)
{
    const QChar separator = IsFtpAddress(address) ? u'/' : u'\\';
    return address.mid(address.lastIndexOf(separator) + 1);
}

bool IsSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(QChar(0));
}

QString FreeTargetName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    // A dot at position 0 does not start an extension. So ".profile" becomes ".profile (2)", while
    // "a.tar.gz" becomes "a.tar (2).gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Bounded: a folder cannot hold this many files of one name.
    for (int n = 2; n < 100000; ++n) {
        const QString candidate = dir.filePath(stem + u" ("_s + QString::number(n) + u')' + extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // Reached only when every number from 2 to 99999 is taken. CopyTarget turns this empty result
    // into an error.
    return {};
}

QString SuggestedTarget(const QString& folder, const QString& name)
{
    // For an unsafe name, the result is the folder with a trailing '/', so no file name is
    // proposed.
    return IsSafeFileName(name) ? QDir(folder).filePath(name) : folder + u'/';
}

QList<PlannedCopy> PlanFolderCopies(const QStringList& sources)
{
    QList<PlannedCopy> copies;
    for (const QString& source : sources) {
        const QString name = AddressFileName(source);
        // The target is left empty so that CopyTarget picks a free name when the copy's turn
        // comes.
        copies.append({source, {}, IsSafeFileName(name) ? QString() : u"not a valid file name: "_s + name});
    }
    return copies;
}

QString CopyTarget(const PlannedCopy& copy, const QString& folder, QString* error)
{
    // A refusal is checked before any target, so a refused copy never writes.
    if (!copy.refusal.isEmpty()) {
        *error = copy.refusal;
        return {};
    }
    if (!copy.target.isEmpty())
        return copy.target;
    const QString name = AddressFileName(copy.source);
    // The name is looked up only now, so files written by earlier copies of the same run are
    // already taken.
    const QString target = FreeTargetName(folder, name);
    if (target.isEmpty())
        *error = u"no free name for "_s + name;
    return target;
}

QString FolderCopyMessage(const QList<CopiedFile>& files)
{
    QStringList failed;
    for (const CopiedFile& file : files) {
        // Cancelled copies are not listed; only failures are.
        if (file.result == CopyResult::Failed)
            failed << file.source + (file.error.isEmpty() ? QString() : u": "_s + file.error);
    }
    // One message for all, as the shell's copy gave.
    return failed.isEmpty() ? QString() : u"Copy Failed"_s + u"\n\n"_s + failed.join(u'\n');
}

QString FileCopyMessage(bool ftp, CopyResult result)
{
    if (result == CopyResult::Failed)
        return u"Copy Failed"_s;
    // A successful share copy shows no message; only an FTP copy is confirmed.
    if (result == CopyResult::Copied && ftp)
        return u"File has been successfully copied"_s;
    return {};
}

namespace {

SaveStep StepOf(SaveStep::Kind kind)
{
    SaveStep step;
    step.kind = kind;
    return step;
}

SaveStep AskFile(const QString& source)
{
    SaveStep step = StepOf(SaveStep::Kind::AskFile);
    step.fileName = AddressFileName(source);
    return step;
}

SaveStep Copy(QList<PlannedCopy> copies, const QString& folder = {})
{
    SaveStep step = StepOf(SaveStep::Kind::Copy);
    step.copies = std::move(copies);
    step.folder = folder;
    return step;
}

} // namespace

SaveToDiskPlan::SaveToDiskPlan(const QStringList& selected, const QString& focused) : m_selected(selected)
{
    if (selected.isEmpty())
        return;
    // A focused entry that is not among the selected ones falls back to the first selected entry.
    m_entry = selected.contains(focused) ? focused : selected.first();
    m_ftp = IsFtpAddress(m_entry);
    m_step = StepOf(SaveStep::Kind::CheckSource);
    m_step.address = m_entry;
    // Only a single file is looked for first; of several, each copy tells for itself.
    m_step.checkFile = selected.size() == 1;
}

void SaveToDiskPlan::Checked(bool responds, bool exists)
{
    if (m_step.kind != SaveStep::Kind::CheckSource)
        return;
    // `exists` counts only for a single entry, because checkFile is set only then. An unresponsive
    // host or a missing single file ends the plan after a message.
    if (!responds)
        Then(u"Server \""_s + HostOfAddress(m_entry) + u"\" does not respond!"_s, StepOf(SaveStep::Kind::Done));
    else if (m_selected.size() == 1 && !exists)
        Then(m_ftp ? u"File not found"_s : u"File is not accessible"_s, StepOf(SaveStep::Kind::Done));
    else if (m_selected.size() == 1)
        m_step = AskFile(m_entry);
    else if (m_ftp)
        m_step = NextFtpFile();
    else
        m_step = StepOf(SaveStep::Kind::AskFolder);
}

void SaveToDiskPlan::Chosen(const QString& path)
{
    // For a folder, an empty path means cancel and ends the plan; otherwise every selected entry
    // is planned into that folder.
    if (m_step.kind == SaveStep::Kind::AskFolder)
        m_step = path.isEmpty() ? StepOf(SaveStep::Kind::Done) : Copy(PlanFolderCopies(m_selected), path);
    else if (m_step.kind != SaveStep::Kind::AskFile)
        return;
    else if (m_selected.size() == 1)
        m_step = path.isEmpty() ? StepOf(SaveStep::Kind::Done) : Copy({{m_entry, path, {}}});
    else
        m_step = path.isEmpty() ? NextFtpFile() : Copy({{m_selected.at(m_next - 1), path, {}}});
}

void SaveToDiskPlan::Copied(const QList<CopiedFile>& files)
{
    if (m_step.kind != SaveStep::Kind::Copy)
        return;
    // Single-file and FTP steps copy one file each, so the first result decides. An empty list
    // counts as a failure.
    const CopyResult result = files.isEmpty() ? CopyResult::Failed : files.first().result;
    if (m_selected.size() == 1)
        Then(FileCopyMessage(m_ftp, result), StepOf(SaveStep::Kind::Done));
    else if (m_ftp)
        Then(FileCopyMessage(true, result), NextFtpFile());
    else
        Then(FolderCopyMessage(files), StepOf(SaveStep::Kind::Done));
}

void SaveToDiskPlan::Shown()
{
    // Calls made in any other step are ignored.
    if (m_step.kind == SaveStep::Kind::Message)
        m_step = m_afterMessage;
}

void SaveToDiskPlan::Then(const QString& message, SaveStep next)
{
    // An empty message, such as after a cancelled single copy, moves straight to the next step
    // without a message box.
    if (message.isEmpty()) {
        m_step = std::move(next);
        return;
    }
    m_afterMessage = std::move(next);
    m_step = StepOf(SaveStep::Kind::Message);
    m_step.text = message;
}

SaveStep SaveToDiskPlan::NextFtpFile()
{
    // Once every FTP entry has had its dialog, the plan is Done.
    if (m_next >= m_selected.size())
        return StepOf(SaveStep::Kind::Done);
    return AskFile(m_selected.at(m_next++));
}
