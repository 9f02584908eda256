#include "ui/resourceopener.h"

#include "discovery/reachability.h"
#include "discovery/shareaccess.h"
#include "discovery/unc.h"
#include "monitor/networkservices.h"
#include "monitor/programstate.h"
#include "ui/seams.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QWidget>

using namespace Qt::StringLiterals;

ResourceOpener::ResourceOpener(QWidget& window, ProgramState& state, std::function<const NetworkServices&()> services)
    : QObject(&window), m_window(window), m_state(state), m_services(std::move(services))
{
}

ResourceOpener::~ResourceOpener()
{
    // A deleted thread leaves its QPointer null, so only threads still alive are waited for.
    for (const QPointer<QThread>& worker : std::as_const(m_workers)) {
        if (worker)
            worker->wait();
    }
}

void ResourceOpener::Open(const QString& address, const QString& failureText)
{
    const NetworkServices& services = m_services();
    const bool ftp = IsFtpAddress(address);
    const QString host = HostOfAddress(address);
    // The shared pointers are copied into the worker's lambda, so these services stay alive for
    // the whole check even if the callback later returns others.
    std::shared_ptr<HostNetwork> network = services.network;
    std::shared_ptr<ShareAccess> shares = services.shares;
    ++m_pending;
    QThread* worker = QThread::create([this, network, shares, address, failureText, host, ftp] {
        const bool responds = ServerResponds(*network, host);
        // Short-circuiting skips the share probes when the host is silent or the address is FTP.
        // For FTP the flag stays false, and Finish does not read it.
        const bool accessible = responds && !ftp && (shares->FolderAccessible(address) || shares->FileExists(address));
        QMetaObject::invokeMethod(
            this, [=, this] { Finish(address, failureText, responds, accessible); }, Qt::QueuedConnection);
    });
    worker->setObjectName(u"OpenResource"_s);
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Threads already deleted are dropped here, so the list only grows with the threads still
    // running.
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start();
}

void ResourceOpener::Finish(const QString& address, const QString& failureText, bool responds, bool accessible)
{
    --m_pending;
    if (!responds) {
        Seams::Information(&m_window, u"Server \""_s + HostOfAddress(address) + u"\" does not respond!"_s);
    } else if (IsFtpAddress(address)) {
        OpenFtpFolder(address);
    } else {
        const std::optional<QString> url = accessible ? UncToSmbUrl(address) : std::nullopt;
        if (!url || !Seams::OpenUrl(QUrl(*url, QUrl::StrictMode)))
            Seams::Information(&m_window, failureText);
    }
    Q_EMIT Finished();
}

// The file manager gets the scanner's user name but never the password: a URL given to another program shows in
// its process list and history. The file manager asks for the password itself (and may keep it in the keyring).
void ResourceOpener::OpenFtpFolder(const QString& url)
{
    const QString rest = url.mid(6);
    const qsizetype slash = rest.indexOf(u'/');
    const QString host = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? QString() : rest.mid(slash);

    QUrl target;
    target.setScheme(u"ftp"_s);
    target.setAuthority(host);
    target.setPath(path, QUrl::TolerantMode);
    const QString& user = m_state.settings.FtpUser;
    if (!user.isEmpty())
        target.setUserName(user, QUrl::DecodedMode);
    if (target.isValid())
        Seams::OpenUrl(target);
}

QUrl HomePage(const QString& configured, const QString& programDir, const QString& sourceReadme)
{
    if (!configured.isEmpty())
        return QUrl(configured, QUrl::StrictMode);
    // For example, programDir "/usr/bin" gives "/usr/bin/../share/doc/ostrilo/README.md", which
    // cleanPath turns into "/usr/share/doc/ostrilo/README.md". An empty `sourceReadme` is skipped.
    const QString installed = QDir(programDir).absoluteFilePath(u"../share/doc/ostrilo/README.md"_s);
    for (const QString& readme : {QDir::cleanPath(installed), sourceReadme}) {
        if (!readme.isEmpty() && QFileInfo(readme).isFile())
            return QUrl::fromLocalFile(readme);
    }
    return {};
}
