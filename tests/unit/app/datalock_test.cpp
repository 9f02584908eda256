// The data folder's one writer: a second taker is refused and told who holds it, the lock ends with its holder,
// and a folder where no lock can be made does not stop the program.

#include "app/datalock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

TEST(DataFolderLock, TheSecondTakerIsRefusedAndNamesTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + u'/';
    const QString pid = QString::number(getpid());
    const struct
    {
        DataFolderLock::Role role;
        QString holder;
    } cases[] = {
        {DataFolderLock::Role::Window, u"Ostrilo's window (process "_s + pid + u')'},
        {DataFolderLock::Role::Watcher, u"ostrilo watch (process "_s + pid + u')'},
        {DataFolderLock::Role::Check, u"ostrilo check (process "_s + pid + u')'},
        {DataFolderLock::Role::Scan, u"ostrilo scan --save (process "_s + pid + u')'},
    };
    for (const auto& c : cases) {
        DataFolderLock first(data);
        ASSERT_TRUE(first.Take(c.role));
        // An flock belongs to the open file, so a second lock of the same process is refused as another's is.
        DataFolderLock second(data);
        EXPECT_FALSE(second.Take(DataFolderLock::Role::Watcher));
        EXPECT_EQ(second.Holder(), c.holder);
        first.Release();
        EXPECT_TRUE(second.Take(DataFolderLock::Role::Watcher));
        EXPECT_TRUE(second.Holder().isEmpty());
    }
    // What a holder that is gone left in the file does not count: the lock is free.
    DataFolderLock third(data);
    EXPECT_TRUE(third.Take(DataFolderLock::Role::Check));
}

TEST(DataFolderLock, ALockFileWithoutARoleNamesAnotherProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + u'/';
    DataFolderLock first(data);
    ASSERT_TRUE(first.Take(DataFolderLock::Role::Window));
    QFile file(data + u"ostrilo.lock"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    DataFolderLock second(data);
    EXPECT_FALSE(second.Take(DataFolderLock::Role::Window));
    EXPECT_EQ(second.Holder(), u"another Ostrilo process"_s);
}

TEST(DataFolderLock, AFolderWithoutALockDoesNotStopTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DataFolderLock lock(dir.path() + u"/missing/"_s);
    EXPECT_TRUE(lock.Take(DataFolderLock::Role::Window));
}
