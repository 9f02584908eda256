/*
 * Tests the save-to-disk planning: file names taken from share and FTP addresses, free target
 * names, refusals, end-of-copy messages, and SaveToDiskPlan. SaveToDiskPlan is a step machine
 * driven by the window: the window asks Step() for the next action, carries it out, and reports
 * back through Checked, Chosen, Copied or Shown until the step is Done. Follow replays that loop
 * against a scripted World and writes each step as one line, so a whole dialog sequence compares
 * as one string list.
 */
#include "favorites/copyplan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Lets gtest print QString values in failure output as quoted text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kShare = u"\\\\198.18.0.2\\Public\\dir\\"_s;
const QString kFtp = u"ftp://198.18.0.2/pub/"_s;
const QString kDeadHostMessage = u"Server \"198.18.0.2\" does not respond!"_s;

bool Touch(const QString& path)
{
    QFile file(path);
    // True only if the file opens and its single byte is written.
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// What the window would meet while following a plan.
struct World
{
    bool responds = true;
    bool exists = true;
    QStringList chosen;        // the dialogs' answers in turn; empty: cancelled
    QList<CopyResult> results; // the copies' outcomes in turn; a refused copy takes none
};

// Follows the plan as the window does and writes down every step, one line each.
QStringList Follow(const QStringList& selected, const QString& focused, World world)
{
    SaveToDiskPlan plan(selected, focused);
    QStringList steps;
    // Takes the next scripted answer. Once the answers run out it returns an empty QString, which
    // the plan reads as a cancelled dialog.
    auto answer = [&world] { return world.chosen.isEmpty() ? QString() : world.chosen.takeFirst(); };
    // The 100-step bound ends a plan that never reaches Done, and the "(no end)" line then fails
    // the comparison.
    for (int n = 0; n < 100; ++n) {
        const SaveStep step = plan.Step();
        switch (step.kind) {
        case SaveStep::Kind::CheckSource:
            steps << u"check "_s + step.address + (step.checkFile ? u" and its file"_s : QString());
            plan.Checked(world.responds, world.exists);
            break;
        case SaveStep::Kind::AskFile:
            steps << u"ask file "_s + step.fileName;
            plan.Chosen(answer());
            break;
        case SaveStep::Kind::AskFolder:
            steps << u"ask folder"_s;
            plan.Chosen(answer());
            break;
        case SaveStep::Kind::Copy: {
            QList<CopiedFile> files;
            for (const PlannedCopy& copy : step.copies) {
                // Each copy starts as Failed and carries its refusal; only copies that are not
                // refused are given an outcome from the World.
                CopiedFile file{copy.source, copy.target, CopyResult::Failed, copy.refusal};
                if (!copy.refusal.isEmpty()) {
                    steps << u"refuse "_s + copy.source + u": "_s + copy.refusal;
                } else {
                    steps << u"copy "_s + copy.source + u" -> "_s +
                                 (copy.target.isEmpty() ? step.folder + u"/*"_s : copy.target);
                    // Once the scripted results run out, every further copy counts as Copied.
                    file.result = world.results.isEmpty() ? CopyResult::Copied : world.results.takeFirst();
                    if (file.result == CopyResult::Failed)
                        file.error = u"broken"_s;
                }
                files << file;
            }
            plan.Copied(files);
            break;
        }
        case SaveStep::Kind::Message:
            steps << u"say "_s + step.text;
            plan.Shown();
            break;
        case SaveStep::Kind::Done:
            return steps;
        }
    }
    return steps << u"(no end)"_s;
}

} // namespace

TEST(CopyNames, FileNamesOfAddressesAndWhetherTheyAreSafe)
{
    struct Case
    {
        QString address;
        QString name;
        bool safe;
    };
    // The name is the text after the last separator: a backslash for share addresses and '/' for
    // FTP ones, as "a/b" and "back\slash" show. An address ending in its separator gives an empty
    // name.
    const Case cases[] = {
        {kShare + u"a.txt"_s, u"a.txt"_s, true},
        {kShare + u".profile"_s, u".profile"_s, true},
        {kShare + u"..."_s, u"..."_s, true},
        {kFtp + u"sub/b.tar.gz"_s, u"b.tar.gz"_s, true},
        {kFtp + u"back\\slash"_s, u"back\\slash"_s, true}, // only "/" and NUL are special in a Linux file name
        {kShare, QString(), false},
        {kFtp, QString(), false},
        {kShare + u"."_s, u"."_s, false},
        {kShare + u".."_s, u".."_s, false},
        {kShare + u"a/b"_s, u"a/b"_s, false},
        {kShare + u"/"_s, u"/"_s, false},
        {kShare + u"nul"_s + QChar(0) + u"inside"_s, u"nul"_s + QChar(0) + u"inside"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(AddressFileName(c.address), c.name);
        EXPECT_EQ(IsSafeFileName(c.name), c.safe);
        // The save dialog proposes the name only where it names a file in the folder.
        EXPECT_EQ(SuggestedTarget(u"/home/u/Downloads"_s, c.name),
                  c.safe ? u"/home/u/Downloads/"_s + c.name : u"/home/u/Downloads/"_s);
    }
}

TEST(CopyNames, ATakenNameCountsUpBeforeItsExtension)
{
    struct Case
    {
        QStringList present;
        QString name;
        QString chosen;
    };
    // The counter starts at 2 and takes the first free number, so the gap at 2 is reused. It goes
    // before the last '.', but a leading dot does not start an extension (".profile"). A folder of
    // that name also counts as taken.
    const Case cases[] = {
        {{}, u"a.txt"_s, u"a.txt"_s},
        {{u"a.txt"_s}, u"a.txt"_s, u"a (2).txt"_s},
        {{u"a.txt"_s, u"a (2).txt"_s}, u"a.txt"_s, u"a (3).txt"_s},
        {{u"a.txt"_s, u"a (3).txt"_s}, u"a.txt"_s, u"a (2).txt"_s},
        {{u"a.tar.gz"_s}, u"a.tar.gz"_s, u"a.tar (2).gz"_s},
        {{u"README"_s}, u"README"_s, u"README (2)"_s},
        {{u".profile"_s}, u".profile"_s, u".profile (2)"_s},
        {{u".bashrc.old"_s}, u".bashrc.old"_s, u".bashrc (2).old"_s},
        {{u"a."_s}, u"a."_s, u"a (2)."_s},
        {{u"folder/"_s}, u"folder"_s, u"folder (2)"_s}, // a folder of that name takes it too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " among " + c.present.join(u',').toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString& file : c.present)
            ASSERT_TRUE(file.endsWith(u'/') ? QDir(dir.path()).mkdir(file) : Touch(dir.filePath(file)));
        EXPECT_EQ(FreeTargetName(dir.path(), c.name), dir.filePath(c.chosen));
    }
}

TEST(CopyNames, CopiesIntoAFolderAreRefusedOrNamedWhenTheirTurnComes)
{
    // The plan fixes no targets yet and only records refusals: the share's ".." is refused, and
    // the FTP folder address gives an empty name.
    const QList<PlannedCopy> copies =
        PlanFolderCopies({kShare + u"a.txt"_s, kFtp + u"a.txt"_s, kShare + u".."_s, kFtp + u"sub/"_s});
    ASSERT_EQ(copies.size(), 4);
    const QString refusals[] = {{}, {}, u"not a valid file name: .."_s, u"not a valid file name: "_s};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(copies.at(i).target.isEmpty());
        EXPECT_EQ(copies.at(i).refusal, refusals[i]);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // The target is resolved when the copy runs, against what the folder holds at that moment.
    const QString first = CopyTarget(copies.at(0), dir.path(), &error);
    EXPECT_EQ(first, dir.filePath(u"a.txt"_s));
    ASSERT_TRUE(Touch(first));
    // The second "a.txt" sees the first one written.
    EXPECT_EQ(CopyTarget(copies.at(1), dir.path(), &error), dir.filePath(u"a (2).txt"_s));
    EXPECT_TRUE(error.isEmpty());
    // A refused copy gets an empty target and its refusal as the error.
    EXPECT_EQ(CopyTarget(copies.at(2), dir.path(), &error), QString());
    EXPECT_EQ(error, u"not a valid file name: .."_s);
    // A chosen target is written as it is, taken or not.
    EXPECT_EQ(CopyTarget({kFtp + u"b"_s, first, {}}, dir.path(), &error), first);
}

TEST(CopyMessages, WhatEachCopyEndsWith)
{
    // A share copy says nothing when it succeeds and an FTP copy confirms; a cancelled copy is
    // silent for both.
    EXPECT_EQ(FileCopyMessage(false, CopyResult::Copied), QString());
    EXPECT_EQ(FileCopyMessage(true, CopyResult::Copied), u"File has been successfully copied"_s);
    for (bool ftp : {false, true}) {
        EXPECT_EQ(FileCopyMessage(ftp, CopyResult::Failed), u"Copy Failed"_s);
        EXPECT_EQ(FileCopyMessage(ftp, CopyResult::Cancelled), QString());
    }

    const CopiedFile copied{u"\\\\h\\s\\a"_s, u"/t/a"_s, CopyResult::Copied, {}};
    const CopiedFile cancelled{u"\\\\h\\s\\b"_s, u"/t/b"_s, CopyResult::Cancelled, {}};
    const CopiedFile failed{u"\\\\h\\s\\c"_s, u"/t/c"_s, CopyResult::Failed, u"read error"_s};
    const CopiedFile failedSilently{u"ftp://h/d"_s, u"/t/d"_s, CopyResult::Failed, {}};
    // With no failure there is no message. Otherwise it reads "Copy Failed", a blank line, then
    // one line per failure: "source: error", or the source alone when the error is empty.
    // Cancelled copies are left out.
    EXPECT_EQ(FolderCopyMessage({}), QString());
    EXPECT_EQ(FolderCopyMessage({copied, cancelled}), QString());
    EXPECT_EQ(FolderCopyMessage({failed, copied, failedSilently, cancelled}),
              u"Copy Failed\n\n\\\\h\\s\\c: read error\nftp://h/d"_s);
}

TEST(SaveToDiskPlan, StepsForEachSelection)
{
    const QString a = kShare + u"a.txt"_s;
    const QString b = kShare + u"b.txt"_s;
    const QString up = kShare + u".."_s;
    const QString x = kFtp + u"x.bin"_s;
    const QString y = kFtp + u"y.txt"_s;
    const QString z = kFtp + u"z.txt"_s;
    struct Case
    {
        const char* what;
        QStringList selected;
        QString focused;
        World world;
        QStringList steps;
    };
    // Only a single selection checks the file itself ("and its file"). With several, only the host
    // of the focused one is checked. A focused share file leads to one folder for all; a focused
    // FTP file leads to one file dialog per selection.
    const Case cases[] = {
        {"nothing selected", {}, a, {}, {}},
        {"one share file: no message after its copy",
         {a},
         a,
         {.chosen = {u"/t/saved.txt"_s}},
         {u"check "_s + a + u" and its file"_s, u"ask file a.txt"_s, u"copy "_s + a + u" -> /t/saved.txt"_s}},
        {"one share file, the dialog cancelled",
         {a},
         a,
         {},
         {u"check "_s + a + u" and its file"_s, u"ask file a.txt"_s}},
        {"one share file, the copy failing",
         {a},
         b,
         {.chosen = {u"/t/a"_s}, .results = {CopyResult::Failed}},
         {u"check "_s + a + u" and its file"_s, u"ask file a.txt"_s, u"copy "_s + a + u" -> /t/a"_s,
          u"say Copy Failed"_s}},
        {"one share file that is gone",
         {a},
         a,
         {.exists = false},
         {u"check "_s + a + u" and its file"_s, u"say File is not accessible"_s}},
        {"one FTP file that is gone",
         {x},
         x,
         {.exists = false},
         {u"check "_s + x + u" and its file"_s, u"say File not found"_s}},
        {"one FTP file",
         {x},
         x,
         {.chosen = {u"/t/x"_s}},
         {u"check "_s + x + u" and its file"_s, u"ask file x.bin"_s, u"copy "_s + x + u" -> /t/x"_s,
          u"say File has been successfully copied"_s}},
        {"one FTP file, its download cancelled",
         {x},
         x,
         {.chosen = {u"/t/x"_s}, .results = {CopyResult::Cancelled}},
         {u"check "_s + x + u" and its file"_s, u"ask file x.bin"_s, u"copy "_s + x + u" -> /t/x"_s}},
        {"a host that does not answer, several selected",
         {a, b},
         a,
         {.responds = false, .chosen = {u"/t"_s}},
         {u"check "_s + a, u"say "_s + kDeadHostMessage}},
        {"several share files: the focused one is checked, one folder for all, refusals and failures in one message",
         {a, up, b},
         b,
         {.chosen = {u"/t"_s}, .results = {CopyResult::Copied, CopyResult::Failed}},
         {u"check "_s + b, u"ask folder"_s, u"copy "_s + a + u" -> /t/*"_s,
          u"refuse "_s + up + u": not a valid file name: .."_s, u"copy "_s + b + u" -> /t/*"_s,
          u"say Copy Failed\n\n"_s + up + u": not a valid file name: ..\n"_s + b + u": broken"_s}},
        {"several share files, the folder chooser cancelled", {a, b}, x, {}, {u"check "_s + a, u"ask folder"_s}},
        {"several FTP files: a dialog each, a cancelled one going on with the next",
         {x, y, z},
         y,
         {.chosen = {{}, u"/t/y"_s, u"/t/z"_s}, .results = {CopyResult::Cancelled, CopyResult::Failed}},
         {u"check "_s + y, u"ask file x.bin"_s, u"ask file y.txt"_s, u"copy "_s + y + u" -> /t/y"_s,
          u"ask file z.txt"_s, u"copy "_s + z + u" -> /t/z"_s, u"say Copy Failed"_s}},
        {"several FTP files, each copied",
         {x, y},
         x,
         {.chosen = {u"/t/x"_s, u"/t/y"_s}},
         {u"check "_s + x, u"ask file x.bin"_s, u"copy "_s + x + u" -> /t/x"_s,
          u"say File has been successfully copied"_s, u"ask file y.txt"_s, u"copy "_s + y + u" -> /t/y"_s,
          u"say File has been successfully copied"_s}},
        {"mixed, a share file focused: all into one folder",
         {x, a},
         a,
         {.chosen = {u"/t"_s}},
         {u"check "_s + a, u"ask folder"_s, u"copy "_s + x + u" -> /t/*"_s, u"copy "_s + a + u" -> /t/*"_s}},
        {"mixed, an FTP file focused: a dialog each, as for FTP files",
         {a, x},
         x,
         {.chosen = {u"/t/a"_s, u"/t/x"_s}},
         {u"check "_s + x, u"ask file a.txt"_s, u"copy "_s + a + u" -> /t/a"_s,
          u"say File has been successfully copied"_s, u"ask file x.bin"_s, u"copy "_s + x + u" -> /t/x"_s,
          u"say File has been successfully copied"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Follow(c.selected, c.focused, c.world), c.steps);
    }
}

TEST(SaveToDiskPlan, AnAnswerToAnotherStepIsIgnored)
{
    // Answers sent before the matching step has been asked for are ignored.
    SaveToDiskPlan plan({kShare + u"a.txt"_s}, {});
    plan.Chosen(u"/t/a"_s);
    plan.Copied({});
    plan.Shown();
    ASSERT_EQ(plan.Step().kind, SaveStep::Kind::CheckSource);
    plan.Checked(true, true);
    // A second check with opposite values after the first is ignored, so the plan still moves on
    // to AskFile.
    plan.Checked(false, false);
    EXPECT_EQ(plan.Step().kind, SaveStep::Kind::AskFile);
    EXPECT_EQ(plan.Step().fileName, u"a.txt"_s);
}
