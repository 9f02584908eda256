# Shared by up.sh and down.sh: the names and addresses of the test network.
# shellcheck shell=bash
NS_CLIENT=ostrilo-client
NS_SRV1=ostrilo-srv1
NS_SRV2=ostrilo-srv2
NS_ROUTER=ostrilo-router
NS_BAD=ostrilo-bad
NS_LINK=ostrilo-link
NAMESPACES=("$NS_CLIENT" "$NS_SRV1" "$NS_SRV2" "$NS_BAD" "$NS_LINK" "$NS_ROUTER")
# The pattern that finds any of them in `ip netns list`.
NAMESPACE_PATTERN="ostrilo-(client|srv1|srv2|bad|link|router)"

NET_PREFIX=198.18.0
IP_CLIENT=198.18.0.1
IP_SRV1=198.18.0.2
IP_SRV2=198.18.0.3
IP_ROUTER=198.18.0.254
# The bad servers' host: two addresses beyond every test's sweep (they stop at 198.18.0.200); the benchmarks' sweeps of
# the whole /24 find them on both sides alike.
IP_STALL=198.18.0.201   # SMB that accepts and stays silent; FTP that drips
IP_ENDLESS=198.18.0.202 # SMB share whose folder listing never ends; FTP that invents folders
# A second link of the client, on which every address is really asked for by ARP (the /24 above has static
# neighbours): a /20, four times wider than the kernel's neighbour table, whose one other host sits in its last /24.
LINK_CLIENT=198.19.0.1
LINK_HOST=198.19.15.200
LINK_PREFIX_LENGTH=20

# The Debian interpreter: the server modules (pyftpdlib, aiosmtpd) are Debian packages, not in a pyenv.
PY=/usr/bin/python3
TESTNET_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

log() { echo "testnet: $*" >&2; }
