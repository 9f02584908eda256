#pragma once

#include "monitor/foldercheck.h"

#include <QThread>
#include <atomic>
#include <memory>

class FtpConnector;
class HostNetwork;
class ShareAccess;

// The worker of "Scan now": runs the network part of one favorite's check (the echo and the listing) off the UI
// thread and hands the result to the UI thread, which records it (ApplyCheckResult) and shows it. It holds its
// own references to the services, so they outlive it; destroying it stops a walk at its next folder and waits.
class ManualCheckWorker : public QThread
{
    Q_OBJECT
public:
    struct Services
    {
        std::shared_ptr<HostNetwork> network;
        std::shared_ptr<ShareAccess> shares;
        std::shared_ptr<FtpConnector> ftp;
    };

    ManualCheckWorker(const CheckRequest& request, Services services, QObject* parent = nullptr);
    ~ManualCheckWorker() override;

    // The favorite as the check took it.
    const CheckRequest& Request() const { return m_request; }

Q_SIGNALS:
    // Emitted on the worker thread; receivers on the UI thread get it queued.
    void Checked(const CheckResult& result);

protected:
    // Execute.
    void run() override;

private:
    const CheckRequest m_request;
    const Services m_services;
    std::atomic<bool> m_stop{false};
};
