#pragma once

// The main window as the program starts it, on a data folder and user folders of its own, with the seams in test
// mode so nothing is shown or opened for real.

#include "app/datadir.h"
#include "monitor/programstate.h"
#include "ui/favoriteeditor.h"
#include "ui/groupeditor.h"
#include "ui/mainwindow.h"
#include "ui/navigation.h"
#include "ui/properties.h"
#include "ui/resourceopener.h"
#include "ui/scheduledchecks.h"
#include "ui/seams.h"
#include "ui/startup.h"
#include "ui/traycontrol.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class WindowFixture
{
public:
    // Call from init(): fresh folders for APPDATA, XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
    void SetUp()
    {
        Down();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        for (const char* name : {"appdata", "run", "config"})
            QVERIFY(QDir(m_dir->path()).mkpath(QString::fromLatin1(name)));
        qputenv("APPDATA", (m_dir->path() + QStringLiteral("/appdata")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (m_dir->path() + QStringLiteral("/run")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir->path() + QStringLiteral("/config")).toUtf8());
        m_dataDir = SettleDataDir();
        Seams::Testing::Enable();
    }

    // Call from cleanup().
    void Down()
    {
        dialog.reset();
        form.reset();
        state.reset();
        services = {};
        Seams::Testing::Disable();
    }

    const QString& DataDir() const { return m_dataDir; }
    QString DataFile(const QString& name) const { return m_dataDir + name; }
    QString ConfigHome() const { return m_dir->path() + QStringLiteral("/config"); }

    void WriteDataFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(DataFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray ReadDataFile(const QString& name) const
    {
        QFile file(DataFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The load sequence, the window and the properties dialog, as the program starts them, over `services`
    // (those left empty are this machine's); the window is shown.
    MainWindow& Start(std::optional<bool> trayAvailable = std::nullopt)
    {
        state = std::make_unique<ProgramState>(m_dataDir);
        loadErrors = state->Load(QDateTime::currentDateTime());
        ProgramWindows windows = MakeProgramWindows(state.get(), services, trayAvailable);
        form = std::move(windows.window);
        dialog = std::move(windows.properties);
        form->show();
        return *form;
    }

    template <typename T> T* Find(const QString& name) const
    {
        T* child = form->findChild<T*>(name);
        if (!child)
            qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return child;
    }

    NetworkServices services;
    std::unique_ptr<ProgramState> state;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<PropertiesDialog> dialog;
    QStringList loadErrors;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dataDir;
};
