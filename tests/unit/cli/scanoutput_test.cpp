/*
 * Checks the three renderings of a scanned host tree: indented text, JSON and CSV. Hosts builds
 * one tree, and each test feeds it to ScanTreeText, ScanTreeJson or ScanTreeCsv and compares the
 * result in full or field by field.
 */
#include "cli/scancommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// srv1 with a name, a share whose name holds a comma and a folder whose name holds a quote and a leading blank
// (stored as U+2420, as the tree keeps it), and an FTP root; a bare host without a name or anything below it.
TreeNodes Hosts()
{
    return {{u"198.18.0.2 - srv1"_s,
             {{u"Public,Old"_s, {{u"\u2420say \"hi\""_s, {{u"deep"_s, {}}}}}},
              {u"ftp://"_s, {{u"pub"_s, {{u"sub"_s, {}}}}}}}},
            {u"198.18.0.3"_s, {}}};
}

} // namespace

TEST(ScanOutput, TextIndentsTwoBlanksALevelAndShowsNamesAsTheyAre)
{
    // Each level adds two blanks, and the U+2420 mark prints as a plain blank, so the quoted
    // folder at level 2 gets four blanks plus its own.
    EXPECT_EQ(ScanTreeText(Hosts()).toStdString(), "198.18.0.2 - srv1\n"
                                                   "  Public,Old\n"
                                                   "     say \"hi\"\n"
                                                   "      deep\n"
                                                   "  ftp://\n"
                                                   "    pub\n"
                                                   "      sub\n"
                                                   "198.18.0.3\n");
}

TEST(ScanOutput, JsonSeparatesSharesFromFtpAndSaysWhatIsMissing)
{
    const QJsonArray hosts = QJsonDocument::fromJson(ScanTreeJson(Hosts()).toUtf8()).array();
    ASSERT_EQ(hosts.size(), 2);
    const QJsonObject srv1 = hosts.at(0).toObject();
    EXPECT_EQ(srv1[u"address"_s].toString(), u"198.18.0.2"_s);
    EXPECT_EQ(srv1[u"name"_s].toString(), u"srv1"_s);
    const QJsonObject share = srv1[u"shares"_s].toArray().at(0).toObject();
    EXPECT_EQ(share[u"name"_s].toString(), u"Public,Old"_s);
    const QJsonObject quoted = share[u"folders"_s].toArray().at(0).toObject();
    EXPECT_EQ(quoted[u"name"_s].toString(), u" say \"hi\""_s);
    EXPECT_EQ(quoted[u"folders"_s].toArray().at(0).toObject()[u"name"_s].toString(), u"deep"_s);
    EXPECT_EQ(srv1[u"shares"_s].toArray().size(), 1);
    EXPECT_EQ(srv1[u"ftp"_s].toArray().at(0).toObject()[u"name"_s].toString(), u"pub"_s);
    const QJsonObject bare = hosts.at(1).toObject();
    EXPECT_TRUE(bare[u"name"_s].isNull());
    EXPECT_TRUE(bare[u"ftp"_s].isNull());
    EXPECT_TRUE(bare[u"shares"_s].toArray().isEmpty());
}

TEST(ScanOutput, CsvHasARowPerFolderAsItsPathQuotedWhereNeeded)
{
    EXPECT_EQ(ScanTreeCsv(Hosts()).toStdString(),
              "host,name,resource\n"
              "198.18.0.2,srv1,\"\\\\198.18.0.2\\Public,Old\\\"\n"
              "198.18.0.2,srv1,\"\\\\198.18.0.2\\Public,Old\\ say \"\"hi\"\"\\\"\n"
              "198.18.0.2,srv1,\"\\\\198.18.0.2\\Public,Old\\ say \"\"hi\"\"\\deep\\\"\n"
              "198.18.0.2,srv1,ftp://198.18.0.2/\n"
              "198.18.0.2,srv1,ftp://198.18.0.2/pub/\n"
              "198.18.0.2,srv1,ftp://198.18.0.2/pub/sub/\n"
              "198.18.0.3,,\n");
}
