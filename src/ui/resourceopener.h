#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class ProgramState;
class QThread;
class QWidget;
struct NetworkServices;

// Opening a watched or found folder in the file manager: the host must answer first; shares are checked through
// SMB and opened as smb:// URLs, FTP folders as ftp:// URLs with the scanner's user. The check runs off the UI
// thread; the outcome (a message or an opened URL) follows later.
class ResourceOpener : public QObject
{
    Q_OBJECT
public:
    // `services` gives the network services as they are at each opening; messages go over `window`.
    ResourceOpener(QWidget& window, ProgramState& state, std::function<const NetworkServices&()> services);
    // Waits for the checks still running: each posts its outcome here. Each is bounded in time.
    ~ResourceOpener() override;

    // `failureText` is shown when a share folder cannot be reached.
    void Open(const QString& address, const QString& failureText);
    // Checks started and not yet answered.
    int Pending() const { return m_pending; }

Q_SIGNALS:
    // An opening finished (its message shown or its URL opened).
    void Finished();

private:
    void Finish(const QString& address, const QString& failureText, bool responds, bool accessible);
    void OpenFtpFolder(const QString& url);

    QWidget& m_window;
    ProgramState& m_state;
    std::function<const NetworkServices&()> m_services;
    int m_pending = 0;
    QList<QPointer<QThread>> m_workers;
};

// What "Home page" opens: the configured address; without one the README installed beside the program
// (<prefix>/share/doc/ostrilo/ from <prefix>/bin/), else `sourceReadme` for a program run from its build folder.
// Empty when there is none.
QUrl HomePage(const QString& configured, const QString& programDir, const QString& sourceReadme);
