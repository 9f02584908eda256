/*
 * Fills each empty service of `given` with this machine's implementation and keeps any already
 * set, so a caller may replace some services and take the rest from the system.
 */
#include "platform/systemservices.h"

#include "platform/ftpclient.h"
#include "platform/smbaccess.h"
#include "platform/smtpmailer.h"
#include "platform/systemhostnetwork.h"

NetworkServices SystemNetworkServices(NetworkServices given)
{
    if (!given.network)
        given.network = std::make_shared<SystemHostNetwork>();
    if (!given.shares)
        given.shares = std::make_shared<SmbShareAccess>();
    if (!given.ftp)
        given.ftp = std::make_shared<PlatformFtpConnector>();
    if (!given.mailer)
        given.mailer = std::make_shared<SmtpMailer>();
    return given;
}
