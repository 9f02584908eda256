// The rules of a check: masks, the times that count as new, FTP folder paths, and the merge of new files.

#include "checkfixture.h"
#include "discovery/reachability.h"
#include "monitor/foldercheck.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace checktest;

TEST(Masks, RulesAsWritten)
{
    struct Case
    {
        const char16_t* mask;
        const char16_t* name;
        bool match;
    };
    const Case cases[] = {
        {u"", u"anything.bin", true}, // no mask at all
        {u"*", u"report.DOC", true},
        {u"*.doc", u"report.DOC", true}, // letter case ignored
        {u"*.doc", u"report.docx", false},
        {u"*.doc;*.xls", u"budget.xls", true},   // ";" separated
        {u"*.doc; *.xls", u"budget.xls", false}, // no trimming: " *.xls" needs a leading blank
        {u"a?c.txt", u"abc.txt", true},
        {u"a?c.txt", u"ac.txt", false}, // "?" is exactly one character
        {u"*.*", u"README", false},     // "*" is any run, the dot must be there
        {u"*.doc;", u"x.txt", false},   // an empty mask matches only the empty name
        {u"r*t*.d?c", u"report.doc", true},
        {u"\u00C9T\u00C9*", u"\u00E9t\u00E9.txt", true},
    };
    for (const Case& c : cases) {
        const QString mask = QString::fromUtf16(c.mask);
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(NameMatchesMasks(SplitMasks(mask), name), c.match)
            << mask.toStdString() << " / " << name.toStdString();
    }
}

TEST(TimeRules, ShareAtOrAfterEvenSecondFtpAtOrAfterItsSecond)
{
    ASSERT_TRUE(zoneFixed);
    struct Case
    {
        QDateTime checkedAt;
        QDateTime lastWrite;
        bool share;
        bool ftp;
    };
    const Case cases[] = {
        // Equal: new on both. CheckedAt is the second the previous check started in; an FTP server shows whole
        // seconds, so a file written later in that second, after its folder was listed, shows the same second.
        {At(10, 0, 0), At(10, 0, 0), true, true},
        {At(10, 0, 0), At(10, 0, 1), true, true},
        {At(10, 0, 0), At(9, 59, 59), false, false},
        {At(10, 0, 1), At(10, 0, 0), true, false},  // 10:00:01 cuts down to 10:00:00 on a share
        {At(10, 0, 3), At(10, 0, 1), false, false}, // 10:00:03 cuts to 10:00:02
        {At(10, 0, 1), At(10, 0, 0, 500), true, false},
        {At(10, 0, 0, 700), At(10, 0, 0), true, true}, // FTP compares whole seconds
        {At(10, 0, 0), QDateTime(), false, false},     // no time: never new
    };
    for (const Case& c : cases) {
        // A share reports UTC instants; the comparison must not read them as local fields.
        EXPECT_EQ(IsNewShareFile(c.lastWrite.toUTC(), c.checkedAt), c.share)
            << c.checkedAt.toString().toStdString() << " " << c.lastWrite.toString().toStdString();
        EXPECT_EQ(IsNewFtpFile(c.lastWrite, c.checkedAt), c.ftp)
            << c.checkedAt.toString().toStdString() << " " << c.lastWrite.toString().toStdString();
    }
}

TEST(FtpFolderPath, AddsTheMissingSeparators)
{
    EXPECT_EQ(FtpFolderPath(u"ftp://192.168.0.100/pub/"_s), u"/pub/"_s);
    EXPECT_EQ(FtpFolderPath(u"ftp://host/pub"_s), u"/pub/"_s);
    EXPECT_EQ(FtpFolderPath(u"ftp://host"_s), u"/"_s);
    EXPECT_TRUE(IsFtpAddress(u"ftp://host/"_s));
    EXPECT_FALSE(IsFtpAddress(u"\\\\host\\ftp\\"_s));
}

TEST(Merge, FreshListWhenCountIsZeroSortedMergeOtherwise)
{
    const QStringList found = {u"\\\\s\\p\\b.txt"_s, u"\\\\s\\p\\A.txt"_s};
    EXPECT_EQ(MergeNewFiles(found, u"0"_s, {u"\\\\s\\p\\old.txt"_s}), found); // as found, old list replaced

    const QStringList old = {u"\\\\s\\p\\z.txt"_s, u"\\\\s\\p\\C.txt"_s, u"\\\\s\\p\\a.txt"_s};
    const QStringList again = {u"\\\\S\\P\\Z.TXT"_s, u"\\\\s\\p\\b.txt"_s};
    EXPECT_EQ(MergeNewFiles(again, u"3"_s, old),
              (QStringList{u"\\\\s\\p\\a.txt"_s, u"\\\\s\\p\\b.txt"_s, u"\\\\s\\p\\C.txt"_s, u"\\\\s\\p\\z.txt"_s}));
}

namespace {

// The merge as it was first written: every found entry compared with the whole list, then inserted at its sorted
// place. The reference for the order and the letter-case rule.
QStringList MergeByComparingEveryEntry(const QStringList& found, const QString& newCount, const QStringList& oldList)
{
    if (newCount == u"0"_s)
        return found;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto less = [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
    QStringList merged = oldList;
    std::stable_sort(merged.begin(), merged.end(), less);
    for (const QString& entry : found) {
        const bool known = std::any_of(merged.cbegin(), merged.cend(), [&](const QString& old) {
            return old.compare(entry, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            merged.insert(std::upper_bound(merged.begin(), merged.end(), entry, less), entry);
    }
    return merged;
}

} // namespace

TEST(Merge, SameResultAsComparingEveryEntryInTheCAndAnIcuLocale)
{
    // Texts that differ in letter case only, in accents, in punctuation, and letters whose case folding is special.
    const QStringList parts = {u"a"_s,          u"A"_s,          u"b"_s,  u"\u00E4"_s, u"\u00C4"_s, u"ae"_s,
                               u"\u00DF"_s,     u"\u1E9E"_s,     u"ss"_s, u"\u03C3"_s, u"\u03A3"_s, u"\u03C2"_s,
                               u"-"_s,          u"_"_s,          u"1"_s,  u"10"_s,     u"\u0130"_s, u"i"_s,
                               u"\U00010400"_s, u"\U00010428"_s, u" "_s};
    QRandomGenerator random(14);
    const auto text = [&] {
        QString t = u"\\\\s\\p\\"_s;
        for (int n = 1 + random.bounded(3); n > 0; --n)
            t += parts[random.bounded(int(parts.size()))];
        return t;
    };
    const QLocale before;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (int round = 0; round < 40; ++round) {
            QStringList old;
            QStringList found;
            for (int i = random.bounded(30); i > 0; --i)
                old.append(text());
            for (int i = random.bounded(30); i > 0; --i)
                found.append(text());
            for (const QString& count : {u"0"_s, u"7"_s}) {
                ASSERT_EQ(MergeNewFiles(found, count, old), MergeByComparingEveryEntry(found, count, old))
                    << locale.name().toStdString() << " round " << round << " old " << old.join(u'|').toStdString()
                    << " found " << found.join(u'|').toStdString();
            }
        }
    }
    QLocale::setDefault(before);
}

TEST(Merge, TwentyThousandIntoFortyThousand)
{
    // Old: the even numbers 0 to 79998, in reverse order, every other one in capitals. Found: each of the first
    // 10,000 old entries again in the other letter case, and the odd numbers 1 to 19999, each twice in two cases.
    const auto entry = [](int number, bool capitals) -> QString {
        return (capitals ? u"\\\\SRV\\PUB\\FILE"_s : u"\\\\srv\\pub\\file"_s) +
               QString::number(number).rightJustified(5, u'0') + u".txt"_s;
    };
    QStringList old;
    for (int i = 39999; i >= 0; --i)
        old.append(entry(2 * i, i % 2 == 1));
    QStringList found;
    for (int i = 0; i < 10000; ++i) {
        found.append(entry(2 * i, i % 2 == 0));
        found.append(entry(2 * i + 1, true));
        if (i % 2 == 0)
            found.append(entry(2 * i + 1, false));
    }
    QStringList expected;
    for (int n = 0; n < 80000; ++n) {
        if (n % 2 == 0)
            expected.append(entry(n, (n / 2) % 2 == 1)); // the old entry's own spelling
        else if (n < 20000)
            expected.append(entry(n, true)); // the first spelling found
    }
    const QStringList merged = MergeNewFiles(found, u"40000"_s, old);
    ASSERT_EQ(merged.size(), 50000);
    EXPECT_EQ(merged, expected);
}
