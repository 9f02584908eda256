/*
 * Gives every check test a temporary data folder, fake network, share and FTP services bundled
 * into one CheckServices, and a request builder for favorite 7. The TZ setting is applied once,
 * when the header's globals are initialised, so that At() wall times compare the same way on any
 * machine.
 */
#pragma once

// The folder check tests' clock (Europe/Berlin, a day in May) and their check of one favorite against fake servers.

#include "monitor/foldercheck.h"
#include "support/fakeftp.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print a QString as quoted text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace checktest {

using namespace Qt::StringLiterals;
using namespace testsupport;

// Runs once per translation unit during static initialisation; tzset() makes the C library reread
// TZ. Tests that assert zoneFixed depend on this having run.
const bool zoneFixed = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

inline QDateTime At(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 5, 4), QTime(h, m, s, ms));
}

class CheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + u'/';
        services = {&net, &shares, &ftp, nullptr};
        net.Answers({u"10.0.0.1"_s}).SetLocalAddress(u"192.168.1.10"_s);
    }

    CheckRequest Request(const QString& folder, const QString& mask = u"*"_s)
    {
        CheckRequest r;
        r.favoriteId = 7;
        r.title = u"Docs"_s;
        r.folder = folder;
        r.mask = mask;
        // CheckedAt 10:00 lies before the start at 11:00, so files written from 10:00 on count as
        // new.
        r.checkedAt = At(10, 0, 0);
        r.startedAt = At(11, 0, 0);
        return r;
    }

    QTemporaryDir dir;
    QString data;
    FakeNetwork net;
    FakeShares shares;
    FakeFtp ftp;
    CheckServices services;
};

} // namespace checktest
