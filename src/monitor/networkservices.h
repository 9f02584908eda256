#pragma once

#include <memory>

class FtpConnector;
class HostNetwork;
class Mailer;
class ShareAccess;

// Everything the program reaches the network through, made once at start-up and shared by the scheduler, the
// manual check, the discovery scan, the file search, opening and copying. Workers hold their own references, so
// a service lives as long as the last run that uses it.
struct NetworkServices
{
    std::shared_ptr<HostNetwork> network;
    std::shared_ptr<ShareAccess> shares;
    std::shared_ptr<FtpConnector> ftp;
    std::shared_ptr<Mailer> mailer;
};
