#include "discovery/unc.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Unc, TurnsIntoSmbUrl)
{
    struct Case
    {
        QString unc;
        QString url;
    };
    // The cases cover UTF-8 percent-encoding, escaping of '#', '%', '?', '&', '=', '$', '@' and
    // ':', collapsing of a doubled backslash, a bare host with or without a trailing backslash,
    // and forward slashes accepted as separators. Because '@' and ':' are escaped, they stay
    // inside the host name.
    const Case cases[] = {
        {u"\\\\Server\\Public\\"_s, u"smb://Server/Public/"_s},
        {u"\\\\192.168.0.10\\Public\\docs\\report.doc"_s, u"smb://192.168.0.10/Public/docs/report.doc"_s},
        {u"\\\\srv\\"_s, u"smb://srv/"_s},
        {u"\\\\srv"_s, u"smb://srv/"_s},
        {u"\\\\srv\\Folder With Spaces\\"_s, u"smb://srv/Folder%20With%20Spaces/"_s},
        {u"\\\\srv\\Caf\u00e9\\\u00e9t\u00e9.txt"_s, u"smb://srv/Caf%C3%A9/%C3%A9t%C3%A9.txt"_s},
        {u"\\\\srv\\\u0414\\\u65e5"_s, u"smb://srv/%D0%94/%E6%97%A5"_s},
        {u"\\\\srv\\a#b\\50%\\why?\\x&y=z"_s, u"smb://srv/a%23b/50%25/why%3F/x%26y%3Dz"_s},
        {u"\\\\srv\\Admin$\\"_s, u"smb://srv/Admin%24/"_s},
        {u"\\\\srv\\share\\\\dir\\"_s, u"smb://srv/share/dir/"_s},
        {u"//srv/share/dir/"_s, u"smb://srv/share/dir/"_s},
        {u"\\\\user@evil:1\\s"_s, u"smb://user%40evil%3A1/s"_s},
    };
    for (const Case& c : cases) {
        const std::optional<QString> url = UncToSmbUrl(c.unc);
        // The ASSERT stops the case before *url is dereferenced when no URL was produced.
        ASSERT_TRUE(url.has_value()) << c.unc.toStdString();
        EXPECT_EQ(*url, c.url) << c.unc.toStdString();
    }
}

TEST(Unc, RefusesWhatIsNoUncPathOrLeavesItsShare)
{
    // Rejected inputs: empty text, lone separators, three leading backslashes, a drive path, no
    // leading pair, and any "." or ".." segment, even one reached through '/'. SplitUnc must
    // refuse exactly the same inputs.
    for (const QString& bad :
         {u""_s, u"\\"_s, u"\\\\"_s, u"\\\\\\srv\\s"_s, u"C:\\dir\\"_s, u"srv\\share"_s,
          u"\\\\srv\\share\\..\\other\\"_s, u"\\\\srv\\..\\"_s, u"\\\\srv\\share\\.\\x"_s, u"\\\\srv\\share/../x"_s}) {
        EXPECT_FALSE(UncToSmbUrl(bad).has_value()) << bad.toStdString();
        EXPECT_FALSE(SplitUnc(bad).has_value()) << bad.toStdString();
    }
}

TEST(Unc, SmbUrlBackToUnc)
{
    struct Case
    {
        QString url;
        std::optional<QString> unc;
    };
    // Decoding yields nothing for an encoded '/' or '\' inside a name, encoded dots that form
    // "..", an empty segment, a missing host or a scheme other than smb.
    const Case cases[] = {
        {u"smb://srv/Public/"_s, u"\\\\srv\\Public\\"_s},
        {u"smb://srv/Public/a%20b/f%3F%23.txt"_s, u"\\\\srv\\Public\\a b\\f?#.txt"_s},
        {u"smb://srv/%D0%94%D0%BE%D0%BA/"_s, u"\\\\srv\\\u0414\u043e\u043a\\"_s},
        {u"smb://srv/"_s, u"\\\\srv\\"_s},
        {u"smb://srv/s/a%2Fb"_s, std::nullopt},
        {u"smb://srv/s/a%5Cb"_s, std::nullopt},
        {u"smb://srv/s/%2E%2E/x"_s, std::nullopt},
        {u"smb://srv/s//x"_s, std::nullopt},
        {u"smb:///s"_s, std::nullopt},
        {u"ftp://srv/s/"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmbUrlToUnc(c.url), c.unc) << c.url.toStdString();
}

TEST(Unc, RoundTripKeepsEveryName)
{
    // Each name mixes characters that URL encoding changes ('%', '#', '?', non-Latin text, '+',
    // ';', ',', '\''), and each must decode back to the same UNC text.
    for (const QString& unc :
         {u"\\\\srv\\s\\100% sure #1?\\"_s, u"\\\\srv\\s\\\u65e5\u672c\\\u30d5.txt"_s, u"\\\\srv\\s\\a+b;c,d'e\\"_s}) {
        const std::optional<QString> url = UncToSmbUrl(unc);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(SmbUrlToUnc(*url), unc);
    }
}

TEST(Unc, NamesFromServerStayOneLineAndOneEntry)
{
    // CR and LF are replaced by the visible symbols U+240D and U+240A, so a server-supplied name
    // cannot break onto a new line.
    EXPECT_EQ(NameFromServer(u"a\r\nb\nc\rd"_s), u"a\u240D\u240Ab\u240Ac\u240Dd"_s);
    EXPECT_EQ(NameFromServer(u"plain name.txt"_s), u"plain name.txt"_s);

    // Rejected: empty, ".", "..", either separator and an embedded NUL. "..." and names starting
    // with a dot are plain names.
    for (const QString& name : {u""_s, u"."_s, u".."_s, u"a\\b"_s, u"a/b"_s, QString(u"a"_s + QChar(0))})
        EXPECT_FALSE(IsPlainEntryName(name)) << name.toStdString();
    for (const QString& name : {u"..."_s, u".hidden"_s, u"a b"_s, u"\u00e9t\u00e9"_s})
        EXPECT_TRUE(IsPlainEntryName(name)) << name.toStdString();
}

TEST(Unc, LocalPathFromRemoteNameStaysInItsFolder)
{
    const QString folder = u"/tmp/target"_s;
    struct Case
    {
        QString remote;
        QString local;
    };
    // '/' becomes '_', and empty, "." and ".." become "_". A backslash is kept, since it is no
    // separator in a Linux path.
    const Case cases[] = {
        {u"report.doc"_s, u"/tmp/target/report.doc"_s},
        {u"../../etc/passwd"_s, u"/tmp/target/.._.._etc_passwd"_s},
        {u".."_s, u"/tmp/target/_"_s},
        {u"."_s, u"/tmp/target/_"_s},
        {u""_s, u"/tmp/target/_"_s},
        {u"/etc/passwd"_s, u"/tmp/target/_etc_passwd"_s},
        {u"a\\b"_s, u"/tmp/target/a\\b"_s},
    };
    for (const Case& c : cases) {
        const QString local = LocalPathInFolder(folder, c.remote);
        EXPECT_EQ(local, c.local) << c.remote.toStdString();
        // In every case the result's directory is exactly the target folder.
        EXPECT_EQ(QFileInfo(local).absolutePath(), folder) << c.remote.toStdString();
    }
}

TEST(Unc, JoinAndLastName)
{
    EXPECT_EQ(JoinUnc(u"\\\\h\\s\\"_s, u"a.txt"_s), u"\\\\h\\s\\a.txt"_s);
    EXPECT_EQ(JoinUnc(u"\\\\h\\s"_s, u"a.txt"_s), u"\\\\h\\s\\a.txt"_s);
    EXPECT_EQ(UncLastName(u"\\\\h\\s\\dir\\f.txt"_s), u"f.txt"_s);
    // A path ending in a backslash has an empty last name.
    EXPECT_EQ(UncLastName(u"\\\\h\\s\\dir\\"_s), u""_s);
}
