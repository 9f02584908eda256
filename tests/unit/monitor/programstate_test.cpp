/*
 * Checks ProgramState::Load against files in a temporary directory. On a first start it must write
 * the built-in tasks and default groups. A damaged file must be reported, copied aside as .bad,
 * .bad2 and so on, and left in place, while the later loading steps still run. A repeated
 * identical damage must reuse its copy rather than add another. LevelImage is checked on its own.
 */
#include "app/textlist.h"
#include "monitor/programstate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Writes raw bytes, replacing whatever the file held.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(ProgramState, FirstStartWritesBuiltInTasksAndDefaultGroups)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    ProgramState state(dir);
    // An empty list means Load reported no errors.
    EXPECT_TRUE(state.Load(QDateTime(QDate(2026, 12, 12), QTime(10, 0))).isEmpty());

    EXPECT_EQ(state.Tasks.Count(), 9);
    EXPECT_EQ(state.Tasks.At(0).Name, u"Manually"_s);
    EXPECT_TRUE(QFile::exists(dir + u"ostrilo.tsk"_s));
    EXPECT_EQ(state.Groups.Names(), (QStringList{u"Documents"_s, u"Music"_s, u"Video"_s, u"Others"_s}));
    // Each default group gets a .grp file, and each file is empty.
    for (const QString& name : state.Groups.Names())
        EXPECT_EQ(QFileInfo(dir + name + u".grp"_s).size(), 0) << name.toStdString();
    EXPECT_TRUE(state.DiscoveryTree.empty());
    EXPECT_TRUE(state.History.empty());
    EXPECT_TRUE(state.FoundFiles.isEmpty());
    EXPECT_TRUE(state.settings.NotifySound);
    EXPECT_EQ(state.settings.FtpUser, u"anonymous"_s);
}

TEST(ProgramState, DamagedFilesAreReportedKeptAsideAndTheLaterStepsStillRun)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    // The task file cannot be parsed, so it is damaged.
    WriteBytes(dir + u"ostrilo.tsk"_s, "nine\r\n");
    // Level 2 under a root: an invalid level.
    const QByteArray badTree = QByteArray::fromRawData(reinterpret_cast<const char*>(u"A\r\n\t\tB\r\n"), 16);
    WriteBytes(dir + u"ostrilo.fld"_s, badTree);
    WriteBytes(dir + u"ostrilo.fls"_s, "\\\\srv\\Public\\a.doc\r\n");
    // These five lines decide the options checked at the end: NetBIOS off, FTP on, user bob,
    // passive mode off.
    WriteBytes(dir + u"ostrilo.rs2"_s, "0\r\n-1\r\nbob\r\n\r\n0\r\n");

    ProgramState state(dir);
    const QStringList errors = state.Load(QDateTime::currentDateTime());
    // One error for the task file and one for the tree, the tree's second.
    ASSERT_EQ(errors.size(), 2) << errors.join(u'|').toStdString();
    EXPECT_EQ(errors[1], dir + u"ostrilo.fld: Invalid level (2) for item \"B\". A copy was kept as "_s + dir +
                             u"ostrilo.fld.bad."_s);
    EXPECT_TRUE(QFile::exists(dir + u"ostrilo.tsk.bad"_s));
    EXPECT_TRUE(QFile::exists(dir + u"ostrilo.fld.bad"_s));

    // The damaged task file was not replaced by the built-in tasks.
    EXPECT_EQ(state.Tasks.Count(), 0);
    QByteArray tasks;
    ASSERT_TRUE(ReadWholeFile(dir + u"ostrilo.tsk"_s, &tasks));
    EXPECT_EQ(tasks, QByteArray("nine\r\n"));

    // The tree keeps the items read before the bad one.
    ASSERT_EQ(state.DiscoveryTree.size(), 1u);
    EXPECT_EQ(state.DiscoveryTree[0].text, u"A"_s);
    EXPECT_EQ(state.FoundFiles, QStringList{u"\\\\srv\\Public\\a.doc"_s});
    // The groups still get their four defaults after the earlier errors.
    EXPECT_EQ(state.Groups.Count(), 4);
    EXPECT_FALSE(state.settings.ScanNetBios);
    EXPECT_TRUE(state.settings.ScanFtp);
    EXPECT_EQ(state.settings.FtpUser, u"bob"_s);
    EXPECT_FALSE(state.settings.FtpPassive);
}

TEST(ProgramState, ADamagedHistoryIsKeptAtEveryFailedStartAndNoCopyIsOverwritten)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    const QString log = dir + u"ostrilo.log"_s;
    // Gives the UTF-16 code units as bytes in host order.
    auto utf16 = [](const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    // Three starts on a damaged history, the second and third with the same damage: two copies, both kept.
    const QByteArray first = utf16(u"run 1\r\n\t\tx\r\n"_s);
    const QByteArray second = utf16(u"run 2\r\n\t\ty\r\nrun 1\r\n"_s);
    const struct
    {
        QByteArray file;
        QString copy;
    } starts[] = {{first, log + u".bad"_s}, {second, log + u".bad2"_s}, {second, log + u".bad2"_s}};
    for (const auto& start : starts) {
        WriteBytes(log, start.file);
        ProgramState state(dir);
        const QStringList errors = state.Load(QDateTime::currentDateTime());
        ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
        EXPECT_TRUE(errors[0].startsWith(log + u": Invalid level (2) for item"_s)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].endsWith(u" A copy was kept as "_s + start.copy + u'.')) << errors[0].toStdString();
    }
    QByteArray kept;
    ASSERT_TRUE(ReadWholeFile(log + u".bad"_s, &kept));
    EXPECT_EQ(kept, first);
    ASSERT_TRUE(ReadWholeFile(log + u".bad2"_s, &kept));
    EXPECT_EQ(kept, second);
    EXPECT_FALSE(QFile::exists(log + u".bad3"_s));
}

TEST(ProgramState, LevelImages)
{
    // Level 0 gives image 2 and level 1 gives image 1; level 2 and every deeper level give image
    // 0.
    EXPECT_EQ(LevelImage(0), 2);
    EXPECT_EQ(LevelImage(1), 1);
    EXPECT_EQ(LevelImage(2), 0);
    EXPECT_EQ(LevelImage(7), 0);
}
