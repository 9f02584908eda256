// Opening a watched or found folder in the file manager, after the host answered.
#include "discovery/reachability.h"
#include "discovery/shareaccess.h"
#include "discovery/unc.h"
#include "monitor/programstate.h"
#include "ui/mainwindow.h"
#include "ui/seams.h"

#include <QThread>
#include <QUrl>

using namespace Qt::StringLiterals;

const NetworkServices& MainWindow::Services()
{
    ApplySmbLogin();
    return m_services;
}

void MainWindow::ApplySmbLogin()
{
    const Settings& s = m_state->settings;
    m_services.shares->SetLogin({s.SmbUser, s.SmbPassword, s.SmbWorkgroup});
}

void MainWindow::OpenResource(const QString& address, const QString& failureText)
{
    ApplySmbLogin();

    const bool ftp = IsFtpAddress(address);
    const QString host = HostOfAddress(address);
    std::shared_ptr<HostNetwork> network = m_services.network;
    std::shared_ptr<ShareAccess> shares = m_services.shares;
    ++m_pendingOpenings;
    QThread* worker = QThread::create([this, network, shares, address, failureText, host, ftp] {
        const bool responds = ServerResponds(*network, host);
        const bool accessible = responds && !ftp && (shares->FolderAccessible(address) || shares->FileExists(address));
        QMetaObject::invokeMethod(
            this, [=, this] { FinishOpening(address, failureText, responds, accessible); }, Qt::QueuedConnection);
    });
    worker->setObjectName(u"OpenResource"_s);
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start();
}

void MainWindow::FinishOpening(const QString& address, const QString& failureText, bool responds, bool accessible)
{
    --m_pendingOpenings;
    if (!responds) {
        Seams::Information(this, u"Server \""_s + HostOfAddress(address) + u"\" does not respond!"_s);
    } else if (IsFtpAddress(address)) {
        OpenFtpFolder(address);
    } else {
        const std::optional<QString> url = accessible ? UncToSmbUrl(address) : std::nullopt;
        if (!url || !Seams::OpenUrl(QUrl(*url, QUrl::StrictMode)))
            Seams::Information(this, failureText);
    }
    Q_EMIT OpeningFinished();
}

// The file manager gets the scanner's user name but never the password: a URL given to another program shows in
// its process list and history. The file manager asks for the password itself (and may keep it in the keyring).
void MainWindow::OpenFtpFolder(const QString& url)
{
    const QString rest = url.mid(6);
    const qsizetype slash = rest.indexOf(u'/');
    const QString host = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? QString() : rest.mid(slash);

    QUrl target;
    target.setScheme(u"ftp"_s);
    target.setAuthority(host);
    target.setPath(path, QUrl::TolerantMode);
    const QString& user = m_state->settings.FtpUser;
    if (!user.isEmpty())
        target.setUserName(user, QUrl::DecodedMode);
    if (target.isValid())
        Seams::OpenUrl(target);
}
