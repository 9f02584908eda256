/*
 * Exercises FavoriteGroups against a temporary data folder that holds the names file ostrilo.grp,
 * with one CRLF-terminated group name per line, and one .grp file per group. Each fixture test
 * builds a fresh FavoriteGroups on that folder and calls Start, which runs LoadGroups and then
 * CreateGroupViews. It then checks both the in-memory state (Names, GroupView, GroupViewAt,
 * FindFavorite) and the exact bytes left on disk. Refused or failed operations are expected to
 * leave every name and file as it was. The GroupEdit and GroupFiles tests build their own folders
 * so they can force write failures.
 */
#include "app/textlist.h"
#include "favorites/groups.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sizes the byte array from the literal's array length rather than stopping at the first NUL, so
// embedded NUL separators survive and only the terminator is dropped: for "a\0b" N is 4 and three
// bytes are kept.
template <size_t N> QByteArray B(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

class Groups : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        // The "<missing>" marker keeps an absent file from comparing equal to an existing
        // zero-byte file, which several tests expect.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        // A fatal assertion in a void helper only returns from the helper, so the calling test
        // goes on after a failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    bool Exists(const QString& name) const { return QFile::exists(Path(name)); }

    // Loads the names and the GroupViews as at start-up.
    void Start()
    {
        // Every test here calls these two in this order, the same order used at start-up.
        ASSERT_TRUE(groups.LoadGroups());
        ASSERT_TRUE(groups.CreateGroupViews());
    }

    // Gives group `name` two favorites and saves it.
    void Fill(const QString& name)
    {
        // GroupView returns nullptr for an unknown name, so the ASSERT stops Fill before it
        // dereferences.
        TMyListView* view = groups.GroupView(name);
        ASSERT_NE(view, nullptr);
        for (const QString& title : {u"Home"_s, u"Work"_s})
            view->Append(Favorite::Make(title, u"\\\\S\\"_s + title, name, u"Manually"_s, u"0"_s, u"*"_s,
                                        u"2026-12-13 10:00:00"_s));
        // Only this group's file is written; the names file is not touched by Fill.
        ASSERT_TRUE(view->Save(dir.path()));
    }

    // Declared before groups because members are built in declaration order, and groups needs the
    // folder's path at construction.
    QTemporaryDir dir;
    FavoriteGroups groups{dir.path()};
};

// The four default names in DefaultGroups order, each ending in CRLF, as written on a first start.
const QByteArray DefaultNamesFile = "Documents\r\nMusic\r\nVideo\r\nOthers\r\n";

} // namespace

TEST_F(Groups, FirstStartWritesTheDefaults)
{
    Start();
    EXPECT_EQ(groups.Names(), FavoriteGroups::DefaultGroups());
    EXPECT_EQ(Read(u"ostrilo.grp"_s), DefaultNamesFile);
    for (const QString& name : FavoriteGroups::DefaultGroups()) {
        EXPECT_EQ(Read(name + u".grp"_s), QByteArray()) << name.toStdString();
        ASSERT_NE(groups.GroupView(name), nullptr);
    }
    // The lookup ignores letter case, so both spellings give the same view.
    EXPECT_EQ(groups.GroupView(u"MUSIC"_s), groups.GroupView(u"Music"_s));
    EXPECT_EQ(groups.GroupView(u"Nope"_s), nullptr);
}

TEST_F(Groups, NamesFileEdges)
{
    // file is written before loading, names and fileAfter are what must result, and keptCopy says
    // whether ostrilo.grp.bad must then hold the original bytes.
    struct Case
    {
        QByteArray file;
        QStringList names;
        QByteArray fileAfter;
        bool keptCopy;
    };
    // Empty or blank-only content falls back to the defaults and rewrites the file. A blank line
    // between usable names is skipped in memory, but the file is left byte for byte.
    const Case cases[] = {
        {"", FavoriteGroups::DefaultGroups(), DefaultNamesFile, false},
        {"\r\n\r\n", FavoriteGroups::DefaultGroups(), DefaultNamesFile, false},
        {"Music\r\n\r\nVideo\r\n", {u"Music"_s, u"Video"_s}, "Music\r\n\r\nVideo\r\n", false},
        // A case duplicate and the name of the names file itself are skipped.
        {"Music\r\nmusic\r\nOstrilo\r\n", {u"Music"_s}, "Music\r\nmusic\r\nOstrilo\r\n", false},
        // Nothing usable: the defaults, with the old content kept aside.
        {"../x\r\n", FavoriteGroups::DefaultGroups(), DefaultNamesFile, true},
    };
    for (const Case& c : cases) {
        // Clears the copy a previous case may have kept, so Exists reflects this case alone.
        QFile::remove(Path(u"ostrilo.grp.bad"_s));
        Write(u"ostrilo.grp"_s, c.file);
        // A fresh object per case, so no names from the previous case remain in memory.
        FavoriteGroups g(dir.path());
        EXPECT_TRUE(g.LoadGroups());
        EXPECT_EQ(g.Names(), c.names) << c.file.constData();
        EXPECT_EQ(Read(u"ostrilo.grp"_s), c.fileAfter) << c.file.constData();
        EXPECT_EQ(Exists(u"ostrilo.grp.bad"_s), c.keptCopy) << c.file.constData();
        if (c.keptCopy) {
            EXPECT_EQ(Read(u"ostrilo.grp.bad"_s), c.file);
        }
    }
}

TEST_F(Groups, AddAppendsAGroupAndItsEmptyFile)
{
    Start();
    // Pre-filled so the check below proves a successful AddGroup clears the message rather than
    // leaving it untouched.
    QString message = u"stale"_s;
    ASSERT_TRUE(groups.AddGroup(u"Public"_s, &message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(Read(u"ostrilo.grp"_s), DefaultNamesFile + "Public\r\n");
    EXPECT_EQ(Read(u"Public.grp"_s), QByteArray());
    ASSERT_NE(groups.GroupView(u"Public"_s), nullptr);
    // Four defaults occupy positions 0 to 3, so the appended group lands at position 4.
    EXPECT_EQ(groups.GroupViewAt(4), groups.GroupView(u"Public"_s));
}

TEST_F(Groups, AddAndRenameRefuseNamesWithoutChangingAnything)
{
    Start();
    Fill(u"Music"_s);
    const QByteArray musicFile = Read(u"Music.grp"_s);
    struct Case
    {
        QString name;
        QString message; // "*": any non-empty message
    };
    // Each name is tried both as a new group and as the new name of position 1, which is Music.
    // Music's own name is refused even there. An empty name is refused without any message.
    const Case cases[] = {
        {u"Music"_s, u"This group already exists!"_s}, // its own name at a rename
        {u"music"_s, u"This group already exists!"_s}, // differs in letter case only
        {u"VIDEO"_s, u"This group already exists!"_s},
        {QString(), QString()}, // does nothing, says nothing
        {u"Two words"_s, u"*"_s},
        {u"Abcdefghijklmnop"_s, u"*"_s}, // 16 letters
        {u"ostrilo"_s, u"*"_s},          // would be the names file
    };
    for (const Case& c : cases) {
        QString added, renamed;
        EXPECT_FALSE(groups.AddGroup(c.name, &added)) << c.name.toStdString();
        EXPECT_FALSE(groups.RenameGroup(1, c.name, &renamed)) << c.name.toStdString();
        for (const QString& m : {added, renamed}) {
            if (c.message == u"*"_s)
                EXPECT_FALSE(m.isEmpty()) << c.name.toStdString();
            else
                EXPECT_EQ(m, c.message) << c.name.toStdString();
        }
    }
    // After every refused attempt, the names, the names file and Music's saved favorites are all
    // unchanged.
    EXPECT_EQ(groups.Names(), FavoriteGroups::DefaultGroups());
    EXPECT_EQ(Read(u"ostrilo.grp"_s), DefaultNamesFile);
    EXPECT_EQ(Read(u"Music.grp"_s), musicFile);
}

TEST_F(Groups, RenameRewritesGroupNameAndMovesTheFile)
{
    Start();
    Fill(u"Music"_s);
    // Captures the identity of the second favorite, Work, before the rename, to show that it
    // survives the move.
    const quint64 work = groups.GroupView(u"Music"_s)->Item(1).Id;
    QString message;
    ASSERT_TRUE(groups.RenameGroup(1, u"Public"_s, &message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(Read(u"ostrilo.grp"_s), "Documents\r\nPublic\r\nVideo\r\nOthers\r\n");
    EXPECT_FALSE(Exists(u"Music.grp"_s));
    // The renamed file is rewritten rather than only moved: each record's group-name sub-item now
    // reads Public. Each record starts with a one-letter flag, has NUL-separated fields and ends
    // with a 0x01 byte.
    EXPECT_EQ(Read(u"Public.grp"_s), B("FHome\0\\\\S\\Home\0Public\0Manually\0"
                                       "0\0*\0"
                                       "2026-12-13 10:00:00\x01"
                                       "FWork\0\\\\S\\Work\0Public\0Manually\0"
                                       "0\0*\0"
                                       "2026-12-13 10:00:00\x01"));
    EXPECT_EQ(groups.GroupView(u"Music"_s), nullptr);
    // Work in flight still finds its favorite, now in the renamed group.
    const auto place = groups.FindFavorite(work);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->view, groups.GroupView(u"Public"_s));
    // Row 1 is still Work, because the rename keeps the order of the favorites.
    EXPECT_EQ(place->row, 1);
    EXPECT_EQ(place->view->Item(1).GroupName(), u"Public"_s);
}

TEST_F(Groups, RenameOntoAnExistingFileIsRefused)
{
    Start();
    Fill(u"Music"_s);
    const QByteArray musicFile = Read(u"Music.grp"_s);
    // Spare.grp exists on disk without being a listed group; renaming Music onto it must not
    // overwrite it.
    Write(u"Spare.grp"_s, "TOld\x01");
    QString message;
    EXPECT_FALSE(groups.RenameGroup(1, u"Spare"_s, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Read(u"Music.grp"_s), musicFile);
    EXPECT_EQ(Read(u"Spare.grp"_s), "TOld\x01");
    EXPECT_EQ(Read(u"ostrilo.grp"_s), DefaultNamesFile);
    EXPECT_EQ(groups.GroupView(u"Music"_s)->Count(), 2);
}

TEST_F(Groups, DeleteKeepsTheLastGroupAndTheNewFileLists)
{
    // A names file with a single group, so deleting position 0 would leave none.
    Write(u"ostrilo.grp"_s, "Only\r\n");
    Start();
    // Refused because Only is the last group; its file stays too.
    EXPECT_FALSE(groups.DeleteGroup(0));
    EXPECT_EQ(Read(u"ostrilo.grp"_s), "Only\r\n");
    EXPECT_TRUE(Exists(u"Only.grp"_s));

    ASSERT_TRUE(groups.AddGroup(u"Music"_s));
    Fill(u"Music"_s);
    // Home is one of the titles Fill gives Music. Its new-file list must survive the deletion of
    // the group that holds it.
    Write(u"Home.new"_s, "\\\\S\\Home\\a.mp3\r\n");
    // Position 1 is Music, appended after Only.
    ASSERT_TRUE(groups.DeleteGroup(1));
    EXPECT_EQ(groups.Names(), QStringList{u"Only"_s});
    EXPECT_EQ(Read(u"ostrilo.grp"_s), "Only\r\n");
    EXPECT_FALSE(Exists(u"Music.grp"_s));
    EXPECT_EQ(groups.GroupView(u"Music"_s), nullptr);
    EXPECT_EQ(Read(u"Home.new"_s), "\\\\S\\Home\\a.mp3\r\n");
}

TEST_F(Groups, UpAndDownSwapLinesOnly)
{
    Start();
    Fill(u"Music"_s);
    const QByteArray musicFile = Read(u"Music.grp"_s);
    // Moves past either end are refused: up from the first position, and down from position 3, the
    // last of four.
    EXPECT_FALSE(groups.MoveGroupUp(0));
    EXPECT_FALSE(groups.MoveGroupDown(3));
    EXPECT_EQ(Read(u"ostrilo.grp"_s), DefaultNamesFile);

    // Swaps positions 0 and 1 (Documents, Music). The next call, MoveGroupDown(2), then swaps
    // Video, now at 2, with Others at 3.
    ASSERT_TRUE(groups.MoveGroupUp(1));
    EXPECT_EQ(Read(u"ostrilo.grp"_s), "Music\r\nDocuments\r\nVideo\r\nOthers\r\n");
    EXPECT_EQ(groups.GroupViewAt(0), groups.GroupView(u"Music"_s));
    ASSERT_TRUE(groups.MoveGroupDown(2));
    EXPECT_EQ(Read(u"ostrilo.grp"_s), "Music\r\nDocuments\r\nOthers\r\nVideo\r\n");
    // Only the names file's line order changes; group files and their contents stay put.
    EXPECT_EQ(Read(u"Music.grp"_s), musicFile);
    EXPECT_EQ(Read(u"Documents.grp"_s), QByteArray());
    EXPECT_EQ(groups.GroupView(u"Music"_s)->Count(), 2);
}

TEST_F(Groups, ATitleAnotherFavoriteHasIsRefusedLetterCaseAside)
{
    Start();
    Fill(u"Documents"_s); // "Home", "Work"
    TMyListView& music = *groups.GroupView(u"Music"_s);
    music.Append(Favorite::Make(u"Songs"_s, u"\\\\S\\m"_s, u"Music"_s, u"Manually"_s, u"0"_s, u"*"_s, u""_s));
    // Stored before titles had to differ: it may keep its own title.
    music.Append(Favorite::Make(u"Home"_s, u"\\\\S\\h"_s, u"Music"_s, u"Manually"_s, u"0"_s, u"*"_s, u""_s));
    // Home in Documents; editing it must not collide with its own title.
    const quint64 home = groups.GroupView(u"Documents"_s)->Item(0).Id;
    // A second Home, in Music, added without the uniqueness check.
    const quint64 legacyHome = music.Item(1).Id;
    struct Case
    {
        QString title;
        quint64 id;
        QString takenIn; // empty: allowed
    };
    // The id is the favorite being edited, with 0 used for a new one. A title is taken when a
    // different favorite holds it, ignoring case, but trailing spaces make it different. Both Home
    // favorites may keep their own title.
    const Case cases[] = {
        {u"home"_s, 0, u"Documents"_s}, {u"SONGS"_s, home, u"Music"_s}, {u"Work"_s, home, u"Documents"_s},
        {u"Home"_s, home, {}},          {u"Home"_s, legacyHome, {}},    {u"New"_s, 0, {}},
        {u"Songs "_s, 0, {}},
    };
    for (const Case& c : cases) {
        const QString error = groups.TitleError(c.title, c.id);
        // An empty error means the title is allowed.
        EXPECT_EQ(error.isEmpty(), c.takenIn.isEmpty()) << c.title.toStdString() << ": " << error.toStdString();
        if (!c.takenIn.isEmpty()) {
            // The error must name the group that holds the clashing title, in double quotes.
            EXPECT_TRUE(error.contains(u"group \""_s + c.takenIn + u'"')) << error.toStdString();
        }
    }

    // The editor's operation refuses it too, changing nothing.
    const QByteArray before = Read(u"Documents.grp"_s);
    QString message;
    // The rename to songs clashes with Songs in Music; EditFavorite must return the same text
    // TitleError gives and write nothing.
    EXPECT_FALSE(
        groups.EditFavorite(home, {u"songs"_s, u"\\\\S\\x"_s, u"*"_s, u"Documents"_s, u"Manually"_s}, &message));
    EXPECT_EQ(message, groups.TitleError(u"songs"_s, home));
    EXPECT_EQ(groups.GroupView(u"Documents"_s)->Item(0).Title, u"Home"_s);
    EXPECT_EQ(Read(u"Documents.grp"_s), before);
}

TEST(GroupEdit, AMoveOrEditThatCannotBeSavedChangesNothing)
{
    struct Case
    {
        const char16_t* blocked; // the group file that cannot be written, or none
        const char16_t* target;  // the group chosen in the editor
    };
    // Blocking Music.grp fails the first write of a move. Blocking Documents.grp in a move fails
    // the second write, after Music.grp was written. In an edit in place it fails the only write.
    const Case cases[] = {
        {u"Music.grp", u"Music"},         // the new group
        {u"Documents.grp", u"Music"},     // the old group, after the new one was written
        {u"Documents.grp", u"Documents"}, // an edit in place
        {nullptr, u"Music"},              // nothing blocked: the move is made
    };
    for (const Case& c : cases) {
        const QString what = c.blocked ? QString::fromUtf16(c.blocked) : u"none"_s;
        QTemporaryDir dir;
        // The trailing slash lets file paths below be built by plain concatenation.
        const QString data = dir.path() + u'/';
        FavoriteGroups groups(data);
        ASSERT_TRUE(groups.LoadGroups() && groups.CreateGroupViews());
        TMyListView& docs = *groups.GroupView(u"Documents"_s);
        TMyListView& music = *groups.GroupView(u"Music"_s);
        for (const QString& title : {u"Home"_s, u"Work"_s})
            docs.Append(Favorite::Make(title, u"\\\\S\\"_s + title, u"Documents"_s, u"Manually"_s, u"2"_s, u"*"_s,
                                       u"2026-12-13 10:00:00"_s));
        music.Append(Favorite::Make(u"Songs"_s, u"\\\\S\\m"_s, u"Music"_s, u"Manually"_s, u"0"_s, u"*"_s, u""_s));
        ASSERT_TRUE(docs.Save(data) && music.Save(data));
        // Home's new-file list; a successful edit that renames the favorite to Office must carry
        // it to Office.new.
        ASSERT_TRUE(WriteTextListFile(data + u"Home.new"_s, {u"\\\\S\\Home\\a.txt"_s}));
        QByteArray docsFile, musicFile;
        ASSERT_TRUE(ReadWholeFile(data + u"Documents.grp"_s, &docsFile));
        ASSERT_TRUE(ReadWholeFile(data + u"Music.grp"_s, &musicFile));
        // A copy taken before the edit, to compare with after a failure.
        const Favorite home = docs.Item(0);
        if (c.blocked) {
            // A folder where the file should be: it cannot be replaced.
            ASSERT_TRUE(QFile::remove(data + QString::fromUtf16(c.blocked)));
            ASSERT_TRUE(QDir(data).mkdir(QString::fromUtf16(c.blocked)));
        }

        QString message;
        const bool done = groups.EditFavorite(
            home.Id, {u"Office"_s, u"\\\\S\\Office"_s, u"*.doc"_s, QString::fromUtf16(c.target), u"Every day"_s},
            &message);
        if (!c.blocked) {
            EXPECT_TRUE(done) << message.toStdString();
            ASSERT_EQ(docs.Count(), 1);
            ASSERT_EQ(music.Count(), 2);
            EXPECT_EQ(music.Item(1).Id, home.Id);
            EXPECT_EQ(music.Item(1).Title, u"Office"_s);
            // After the move the count reads 0, although it was 2 before.
            EXPECT_EQ(music.Item(1).NewCount(), u"0"_s);
            EXPECT_FALSE(QFile::exists(data + u"Home.new"_s));
            EXPECT_TRUE(QFile::exists(data + u"Office.new"_s));
            continue;
        }
        EXPECT_FALSE(done) << what.toStdString();
        // The message names the full path of the blocked file and then gives a reason.
        EXPECT_TRUE(message.startsWith(u"Cannot write "_s + data + QString::fromUtf16(c.blocked) + u": "_s))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(u"The favorite \"Home\" was left as it was."_s)) << message.toStdString();
        // In memory: where it was, as it was, with its identity.
        ASSERT_EQ(docs.Count(), 2) << what.toStdString();
        EXPECT_EQ(docs.Item(0).Id, home.Id);
        EXPECT_TRUE(docs.Item(0).SameContent(home)) << what.toStdString();
        EXPECT_EQ(music.Count(), 1) << what.toStdString();
        // On disk: every file that could be written holds what it held; the new-file list kept its name.
        QByteArray now;
        // The blocked path is now a directory, so only the files that could still be read are
        // compared.
        if (QString::fromUtf16(c.blocked) != u"Documents.grp"_s) {
            ASSERT_TRUE(ReadWholeFile(data + u"Documents.grp"_s, &now));
            EXPECT_EQ(now, docsFile) << what.toStdString();
        }
        if (QString::fromUtf16(c.blocked) != u"Music.grp"_s) {
            ASSERT_TRUE(ReadWholeFile(data + u"Music.grp"_s, &now));
            EXPECT_EQ(now, musicFile) << what.toStdString();
        }
        EXPECT_TRUE(QFile::exists(data + u"Home.new"_s)) << what.toStdString();
        EXPECT_FALSE(QFile::exists(data + u"Office.new"_s)) << what.toStdString();
    }
}

TEST(GroupFiles, EveryLineOfASaveErrorNamesItsFile)
{
    QTemporaryDir dir;
    // Never created, so every write under it fails.
    const QString gone = dir.filePath(u"gone"_s); // a data folder that could not be made
    FavoriteGroups groups(gone);
    QString error;
    // Even though loading fails, the default names are still in place; the loop below reads them
    // through Names.
    EXPECT_FALSE(groups.LoadGroups(&error));
    EXPECT_TRUE(error.startsWith(u"Cannot write "_s + gone + u"/ostrilo.grp: "_s)) << error.toStdString();
    EXPECT_FALSE(groups.CreateGroupViews(&error));
    const QStringList lines = error.split(u'\n');
    // One line per default group, each naming its own .grp file.
    ASSERT_EQ(lines.size(), 4) << error.toStdString();
    for (int i = 0; i < 4; ++i) {
        const QString prefix = u"Cannot write "_s + gone + u'/' + groups.Names().at(i) + u".grp: "_s;
        // The length check requires a reason after the prefix.
        EXPECT_TRUE(lines[i].startsWith(prefix) && lines[i].size() > prefix.size()) << lines[i].toStdString();
    }
}
