// The alert as a desktop notification, against a notification server of the test's own on a private session bus.
#include "ui/desktopalert.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Records what it is asked; answers as a server that reads markup in the body.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        int expire;
    };
    QList<Call> calls;
    QList<uint> closed;

public Q_SLOTS:
    QStringList GetCapabilities() { return {u"body"_s, u"body-markup"_s, u"actions"_s}; }
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int expire)
    {
        calls.append({appName, summary, body, actions, expire});
        return uint(calls.size() + 40);
    }
    void CloseNotification(uint id) { closed.append(id); }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

class DesktopAlertTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    FakeNotifications m_server;

private Q_SLOTS:
    void initTestCase()
    {
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (!m_bus.waitForStarted(5000))
            QSKIP("dbus-daemon cannot be started");
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // Before anything uses the session bus: the program's side takes this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QDBusConnection server = QDBusConnection::connectToBus(address, u"server"_s);
        QVERIFY(server.isConnected());
        QVERIFY(server.registerObject(u"/org/freedesktop/Notifications"_s, &m_server,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(server.registerService(u"org.freedesktop.Notifications"_s));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(u"server"_s);
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished(5000);
        }
    }

    void aRunningServerShowsTheAlertAndItsClickComesBack()
    {
        QVERIFY(DesktopAlert::NotificationServerRuns());
        DesktopAlert alert;
        QSignalSpy clicks(&alert, &DesktopAlert::MessageClick);
        alert.Show(u"\"Tom & <Jerry>\" has been changed!"_s, 3000);
        alert.Show(u"\"Home\" has been changed!"_s, 0);
        QTRY_COMPARE(m_server.calls.size(), 2);
        const FakeNotifications::Call first = m_server.calls.at(0);
        QCOMPARE(first.appName, u"Ostrilo"_s);
        QCOMPARE(first.summary, u"Ostrilo"_s);
        QCOMPARE(first.body, u"\"Tom &amp; &lt;Jerry&gt;\" has been changed!"_s);
        QVERIFY(first.actions.contains(u"default"_s));
        QCOMPARE(first.expire, 3000);
        QCOMPARE(m_server.calls.at(1).expire, 0);
        QVERIFY(alert.PopUps().isEmpty());

        // Only the alert's own notifications and their default action count; it knows them once the server's
        // answers are in. The signals arrive in the order sent, so the two that do not count come first.
        QTRY_COMPARE(alert.Notifications(), (QList<uint>{41u, 42u}));
        Q_EMIT m_server.ActionInvoked(7, u"default"_s);
        Q_EMIT m_server.ActionInvoked(42, u"other"_s);
        Q_EMIT m_server.ActionInvoked(42, u"default"_s);
        QTRY_COMPARE(clicks.size(), 1);
        alert.CloseClicked();
        QTRY_COMPARE(m_server.closed, QList<uint>{42u});
        QCOMPARE(clicks.size(), 1);
    }
};

QTEST_MAIN(DesktopAlertTest)
#include "desktopalert_test.moc"
