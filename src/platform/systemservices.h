#pragma once

#include "monitor/networkservices.h"

// The services of this machine: ICMP echoes and the resolver, SMB through worker processes, FTP and SMTP through
// libcurl. Where `given` has a service, it is kept.
NetworkServices SystemNetworkServices(NetworkServices given = {});
