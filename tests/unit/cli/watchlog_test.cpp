// The watcher's log lines: plain on a terminal (errors marked), the journal's priority on every line under systemd.

#include "cli/watchcommand.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(WatchLog, EveryLineCarriesThePrefixOfWhereItGoes)
{
    const struct
    {
        bool error;
        bool journal;
        QString line;
    } cases[] = {
        {false, false, u"2026-12-15 10:00:00 - [Every day]\n  \"Docs\" is not changed\n"_s},
        {true, false, u"error: Every day: cannot write\nerror: second line\n"_s},
        {false, true, u"<6>2026-12-15 10:00:00 - [Every day]\n<6>  \"Docs\" is not changed\n"_s},
        {true, true, u"<3>Every day: cannot write\n<3>second line\n"_s},
    };
    for (const auto& c : cases) {
        const QString text = c.error ? u"Every day: cannot write\nsecond line"_s
                                     : u"2026-12-15 10:00:00 - [Every day]\n  \"Docs\" is not changed"_s;
        // On a terminal only error lines get an error: prefix. For the journal every line starts
        // with a syslog priority in angle brackets, 3 for errors and 6 otherwise, without that
        // prefix. Each line, the last included, ends in a newline.
        EXPECT_EQ(LogLine(text, c.error, c.journal).toStdString(), c.line.toStdString());
    }
}
