/*
 * Checks how the data folder is picked from an environment and how the single-instance lock
 * behaves. Each test builds its own QProcessEnvironment and passes it in, so no real variable of
 * the running process is read. The lock tests point XDG_RUNTIME_DIR at a temporary folder, so each
 * run gets a lock file of its own. They rely on a lock staying held for exactly as long as its
 * InstanceLock object lives.
 */
#include "app/datadir.h"
#include "app/instance.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

TEST(DataDir, ChoosesAppDataThenXdgThenHome)
{
    struct Case
    {
        QString appData, xdg, home, expected;
    };
    // Neither the 255-character nor the 254-character value starts with a slash, yet the 254 one
    // is used and the 255 one falls back to HOME. So APPDATA is not required to be absolute, and
    // the pair pins the length at which it stops being accepted.
    const QString tooLong(255, u'a');
    const Case cases[] = {
        {u"/data"_s, u"/xdg"_s, u"/home/u"_s, u"/data/Ostrilo/"_s},
        {u"/data/"_s, u""_s, u"/home/u"_s, u"/data/Ostrilo/"_s},
        {u""_s, u"/xdg"_s, u"/home/u"_s, u"/xdg/Ostrilo/"_s},
        {tooLong, u""_s, u"/home/u"_s, u"/home/u/.local/share/Ostrilo/"_s},
        // A relative $XDG_DATA_HOME is invalid: it would put the data where the program happened to start.
        {u""_s, u"xdg"_s, u"/home/u"_s, u"/home/u/.local/share/Ostrilo/"_s},
        {u""_s, u"./xdg/"_s, u"/home/u"_s, u"/home/u/.local/share/Ostrilo/"_s},
        {QString(254, u'b'), u""_s, u"/home/u"_s, QString(254, u'b') + u"/Ostrilo/"_s},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        // An empty field means the variable is left out of the environment, not set to an empty
        // value.
        if (!c.appData.isEmpty())
            env.insert(u"APPDATA"_s, c.appData);
        if (!c.xdg.isEmpty())
            env.insert(u"XDG_DATA_HOME"_s, c.xdg);
        env.insert(u"HOME"_s, c.home);
        EXPECT_EQ(DataDirFor(env), c.expected);
    }
}

TEST(DataDir, SettleCreatesTheFolder)
{
    QTemporaryDir tmp;
    QProcessEnvironment env;
    env.insert(u"APPDATA"_s, tmp.path());
    const QString dir = SettleDataDir(env);
    EXPECT_TRUE(QDir(dir).exists());
    EXPECT_TRUE(dir.endsWith(u"/Ostrilo/"_s));
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstIsGone)
{
    QTemporaryDir tmp;
    QProcessEnvironment env;
    env.insert(u"XDG_RUNTIME_DIR"_s, tmp.path());
    // The first holder sits in a unique_ptr so that reset() can destroy it in the middle of the
    // test and free its lock.
    auto first = std::make_unique<InstanceLock>(env);
    EXPECT_EQ(first->path(), tmp.filePath(u"Ostrilo2.lock"_s));
    EXPECT_FALSE(first->AnotherInstanceRunning());
    InstanceLock second(env);
    EXPECT_TRUE(second.AnotherInstanceRunning());
    first.reset();
    // A holder made after the first one is gone finds the lock free, so the lock ends with its
    // object and not with the process.
    InstanceLock third(env);
    EXPECT_FALSE(third.AnotherInstanceRunning());
}

TEST(InstanceLock, RelativeRuntimeDirIsIgnored)
{
    QProcessEnvironment env;
    // "." exists wherever the test runs; as a runtime folder it would give every working folder its own lock.
    env.insert(u"XDG_RUNTIME_DIR"_s, u"."_s);
    InstanceLock lock(env);
    // With the runtime folder rejected, the lock falls back to the system temp folder, and the
    // user id is part of the file name there.
    EXPECT_EQ(lock.path(), QDir::tempPath() + u"/Ostrilo2-"_s + QString::number(getuid()) + u".lock"_s);
}

TEST(InstanceLock, LockOfADeadProcessIsTakenOver)
{
    QTemporaryDir tmp;
    QFile file(tmp.filePath(u"Ostrilo2.lock"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QLockFile's own format: pid, application name, host name. No process has pid 2^22+1 here.
    file.write("4194305\nostrilo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();
    QProcessEnvironment env;
    env.insert(u"XDG_RUNTIME_DIR"_s, tmp.path());
    // The file names a pid that no process has, on this very host, so the lock counts as stale and
    // the new holder takes it over.
    InstanceLock lock(env);
    EXPECT_FALSE(lock.AnotherInstanceRunning());
}
