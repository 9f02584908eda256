// The program on the test network with its real services: a due task, favorites on srv1's SMB share and FTP
// folder, new files written on the servers' disks; the window finds them by itself, shows the counts, keeps the
// history and the SMTP server receives the notices.
#include "../integration/testnet.h"
#include "app/settings.h"
#include "app/smtptrust.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "favorites/mylistview.h"
#include "favorites/newfilename.h"
#include "monitor/history.h"
#include "monitor/scheduler.h"
#include "ui/desktopalert.h"
#include "ui/navbar.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

bool WriteServerFile(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return false;
    file.close();
    // Read by the servers' guest accounts.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

QByteArray Header(const QByteArray& raw, const QByteArray& name)
{
    for (const QByteArray& line : raw.left(raw.indexOf("\r\n\r\n")).split('\n')) {
        if (line.startsWith(QByteArray(name + ": ")))
            return line.mid(name.size() + 2).trimmed();
    }
    return {};
}

// The raw messages the SMTP server took for `recipient`.
QList<QByteArray> MailsTo(const QString& recipient)
{
    QList<QByteArray> mails;
    const QDir dir(testnet::MailDir());
    for (const QString& name : dir.entryList({u"*.eml"_s}, QDir::Files, QDir::Name)) {
        QFile json(dir.filePath(name.chopped(4) + u".json"_s));
        QFile eml(dir.filePath(name));
        if (!json.open(QIODevice::ReadOnly) || !eml.open(QIODevice::ReadOnly))
            continue;
        const QJsonArray to = QJsonDocument::fromJson(json.readAll()).object().value(u"rcpt_tos"_s).toArray();
        if (to.contains(QJsonValue(recipient)))
            mails.append(eml.readAll());
    }
    return mails;
}

// Every file of a folder by name, with its times (date, or date and time) replaced: what two runs of the same data
// must write alike.
QMap<QString, QString> FilesWithoutTimes(const QString& dir)
{
    static const QRegularExpression time(u"\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?"_s);
    QMap<QString, QString> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        QFile file(dir + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // The tree files (history, discovery tree) are UTF-16; in the others the times are single bytes.
        const bool tree = name.endsWith(u".log"_s) || name.endsWith(u".fld"_s);
        QString text = tree ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                            : QString::fromLatin1(bytes);
        files.insert(name, text.replace(time, u"<time>"_s));
    }
    return files;
}

bool CopyFiles(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + u'/' + name);
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    }
    return true;
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;
    QString shareDir;
    QString ftpDir;

    QTreeWidget* List() const { return f.Find<QTreeWidget>(u"favoritesList"_s); }
    QString Count(int row) const
    {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        return item ? item->text(1) : QString();
    }
    QString Caption(int index) const
    {
        const QList<QAbstractButton*> items = f.Find<NavBarGroup>(u"FavoritesGroup"_s)->Items();
        return index < items.size() ? items.at(index)->text() : QString();
    }
    QStringList NewList(const QString& title) const
    {
        QStringList lines;
        ReadTextListFile(NewFilePath(f.DataDir(), title), &lines);
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = testnet::WhyUnavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(testnet::StateDirIsValid(),
                 qPrintable(u"not the test network's state folder: "_s + testnet::StateDir()));
    }

    void init() { f.SetUp(); }

    void cleanup()
    {
        f.Down();
        if (!shareDir.isEmpty())
            QDir(shareDir).removeRecursively();
        if (!ftpDir.isEmpty())
            QDir(ftpDir).removeRecursively();
    }

    void aDueTaskFindsNewFilesOnTheShareAndFtpAndMailsTheNotices()
    {
        const QString tag = testnet::ScratchName(u"endtoend"_s);
        shareDir = testnet::ShareDir(u"Public"_s) + u'/' + tag;
        ftpDir = testnet::FtpAnonymousHome(1) + u"/pub/"_s + tag;
        const QString share = u"\\\\"_s + testnet::kSrv1Address + u"\\Public\\"_s + tag + u'\\';
        const QString pub = u"ftp://"_s + testnet::kSrv1Address + u"/pub/"_s + tag + u'/';
        const QString recipient = tag + u"@example.org"_s;
        const QString dataDir = f.DataDir();

        // The second built-in task ("Every 5 min") is due.
        const QDateTime now = QDateTime::currentDateTime();
        TTasks tasks;
        for (const TTask& task : BuiltInTasks(now))
            tasks.Append(task);
        QCOMPARE(tasks.At(1).Name, u"Every 5 min"_s);
        tasks.At(1).NextCheck = DateTimeToText(now.addSecs(-5));
        QVERIFY(tasks.SaveTasks(dataDir));

        const QString checkedAt = DateTimeToText(now.addSecs(-60));
        QVERIFY(WriteTextListFile(dataDir + u"ostrilo.grp"_s, {u"Watched"_s}));
        f.WriteDataFile(
            u"Watched.grp"_s,
            FormatGroupFile(
                {Favorite::Make(u"Share"_s, share, u"Watched"_s, u"Every 5 min"_s, u"0"_s, u"*"_s, checkedAt),
                 Favorite::Make(u"Ftp"_s, pub, u"Watched"_s, u"Every 5 min"_s, u"0"_s, u"*"_s, checkedAt)}));

        Settings settings;
        settings.NotifySound = false;
        settings.NotifyMessageBox = true;
        settings.NotifyEmail = true;
        settings.MailRecipient = recipient;
        settings.SmtpServer = testnet::kSrv1Address;
        settings.SmtpPort = QString::number(testnet::kSmtpPort);
        settings.SmtpLogin = testnet::kSmtpUser;
        settings.SmtpPassword = testnet::kSmtpPassword;
        QString error;
        QVERIFY2(SaveOptions(settings, dataDir, &error), qPrintable(error));
        // Port 25 of the test server offers no TLS: the user allowed the plain login there, and the program reads
        // that decision at start-up.
        SmtpTrust trust;
        trust.SetPlainLoginAllowed(testnet::kSrv1Address, testnet::kSmtpPort, true);
        QVERIFY2(trust.Save(dataDir, &error), qPrintable(error));

        // Written after CheckedAt: new to both favorites.
        QVERIFY(WriteServerFile(shareDir + u"/one.txt"_s));
        QVERIFY(WriteServerFile(shareDir + u"/sub/two.doc"_s));
        QVERIFY(WriteServerFile(ftpDir + u"/three.txt"_s));

        // The data as the run finds it, for the same run by `ostrilo check` below.
        QTemporaryDir before;
        QVERIFY(before.isValid() && CopyFiles(dataDir, before.path()));

        MainWindow& form = f.Start(true);
        QVERIFY2(f.loadErrors.isEmpty(), qPrintable(f.loadErrors.join(u'\n')));
        // The alert is a pop-up that closes by itself: nothing waits for the user.
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
        QCOMPARE(List()->topLevelItemCount(), 2);

        QTRY_VERIFY_WITH_TIMEOUT(f.state->History.size() == 1 && !form.Checks().TaskScheduler()->IsRunning(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Caption(0), GroupCaption(u"Watched"_s, 2), 5000);
        QCOMPARE(Caption(0), u"Watched (2)"_s);
        QCOMPARE(Count(0), u"2"_s);
        QCOMPARE(Count(1), u"1"_s);

        const QStringList shareFiles = {share + u"one.txt"_s, share + u"sub\\two.doc"_s};
        const QStringList ftpFiles = {pub + u"three.txt"_s};
        QCOMPARE(NewList(u"Share"_s), shareFiles);
        QCOMPARE(NewList(u"Ftp"_s), ftpFiles);

        const QString mailNotice = u"Send e-mail message to "_s + recipient;
        QStringList expected = {u"\"Share\" has been changed! 2 new file(s)"_s};
        expected << shareFiles << mailNotice << u"\"Ftp\" has been changed! 1 new file(s)"_s << ftpFiles << mailNotice;
        auto* history = f.Find<QTreeWidget>(u"historyTree"_s);
        QCOMPARE(history->topLevelItemCount(), 1);
        QTreeWidgetItem* entry = history->topLevelItem(0);
        QVERIFY2(entry->text(0).endsWith(u" - [Every 5 min]"_s), qPrintable(entry->text(0)));
        QStringList shown;
        for (int i = 0; i < entry->childCount(); ++i)
            shown << entry->child(i)->text(0);
        QCOMPARE(shown, expected);

        // Two notices, one per changed favorite, as the server received them.
        QList<QByteArray> mails;
        QTRY_COMPARE_WITH_TIMEOUT((mails = MailsTo(recipient)).size(), 2, 10000);
        QStringList bodies;
        for (const QByteArray& mail : mails) {
            QCOMPARE(Header(mail, "Subject"), "Ostrilo: notice"_ba);
            QCOMPARE(Header(mail, "To"), recipient.toUtf8());
            bodies << QString::fromUtf8(mail.mid(mail.indexOf("\r\n\r\n") + 4));
        }
        bodies.sort();
        QVERIFY2(bodies.at(0).startsWith(u"\"Ftp\" has been changed!"_s) && bodies.at(0).contains(ftpFiles.at(0)),
                 qPrintable(bodies.at(0)));
        QVERIFY2(bodies.at(1).startsWith(u"\"Share\" has been changed!"_s) && bodies.at(1).contains(shareFiles.at(1)),
                 qPrintable(bodies.at(1)));

        // The same data, run by the command line: the very files the window's run wrote, times aside, and the
        // history entry on standard output.
        const QMap<QString, QString> byWindow = FilesWithoutTimes(dataDir);
        f.Down();
        for (const QString& name : QDir(dataDir).entryList(QDir::Files))
            QVERIFY(QFile::remove(dataDir + name));
        QVERIFY(CopyFiles(before.path(), dataDir));
        QProcess check;
        check.start(QStringLiteral(OSTRILO_PROGRAM), {u"check"_s});
        QVERIFY(check.waitForFinished(90000));
        QCOMPARE(check.exitStatus(), QProcess::NormalExit);
        QVERIFY2(check.readAllStandardError().isEmpty(), "the check wrote to standard error");
        QCOMPARE(check.exitCode(), 1);
        QMap<QString, QString> byCheck = FilesWithoutTimes(dataDir);
        // The command's lock of the data folder, which the window's process holds as well (not this test's).
        QVERIFY(byCheck.remove(u"ostrilo.lock"_s) == 1);
        QCOMPARE(byCheck.keys(), byWindow.keys());
        for (auto file = byWindow.cbegin(); file != byWindow.cend(); ++file)
            QCOMPARE(file.key() + u": "_s + byCheck.value(file.key()), file.key() + u": "_s + file.value());
        const QStringList printed = QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(printed.size(), 1 + expected.size());
        QVERIFY2(printed.first().endsWith(u" - [Every 5 min]"_s), qPrintable(printed.first()));
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(printed.at(i + 1), u"  "_s + expected.at(i));
        QTRY_COMPARE_WITH_TIMEOUT(MailsTo(recipient).size(), 4, 10000);
    }
};

QTEST_MAIN(EndToEndTest)
#include "endtoend_test.moc"
