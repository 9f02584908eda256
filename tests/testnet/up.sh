#!/usr/bin/env bash
# Makes the test network: namespaces ostrilo-client (198.18.0.1), ostrilo-srv1 (.2: smbd, nmbd, FTP, SMTP),
# ostrilo-srv2 (.3: FTP), ostrilo-bad (.201 and .202: the bad servers, see below) and ostrilo-router (.254), joined by a
# bridge in the router, which silently drops every other address of 198.18.0.0/16. Nothing is linked to the machine's
# own network namespace.
#
# Usage: up.sh STATE_DIR     (STATE_DIR holds every config, share, log and pid file; remove with down.sh STATE_DIR)
# Exit codes: 0 up and every server answering; 77 namespaces cannot be made here (tests must skip);
#             3 a test network is already up; 1 any other failure (the partial network is removed again).
set -Eeuo pipefail
# Read whole before it runs: a checkout or edit of this file during a run must not change the running script.
{
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ $# -eq 1 ] || { echo "usage: $0 STATE_DIR" >&2; exit 2; }
mkdir -p "$1"
STATE=$(cd "$1" && pwd)

if [ "$(id -u)" -ne 0 ]; then
    log "not root: network namespaces cannot be made"
    exit 77
fi
taken() {
    log "the test network is already up (state: $(cat /run/ostrilo-testnet.state 2>/dev/null || echo unknown));" \
        "its owner removes it with tests/testnet/down.sh"
    exit 3
}
grep -Eqw "$NAMESPACE_PATTERN" <<<"$(ip netns list)" && taken
# Making the router's namespace claims the network: it fails when another start got there first.
if ! ip netns add "$NS_ROUTER" 2>/dev/null; then
    grep -qw "$NS_ROUTER" <<<"$(ip netns list)" && taken
    log "ip netns add failed: network namespaces cannot be made here"
    exit 77
fi
echo "$STATE" >/run/ostrilo-testnet.state

missing=""
for tool in nft smbd nmbd smbpasswd smbclient openssl cc; do
    command -v "$tool" >/dev/null || missing+=" $tool"
done
"$PY" -c 'import pyftpdlib, aiosmtpd' 2>/dev/null || missing+=" python3-pyftpdlib/python3-aiosmtpd"
if [ -n "$missing" ]; then
    log "missing:$missing (tools/install-deps.sh test installs them)"
    "$TESTNET_DIR/down.sh" "$STATE"
    exit 1
fi

complete=0
failed() {
    local rc=$?
    [ $complete = 1 ] && return
    log "set-up failed (exit $rc); removing the partial network. Logs: $STATE/log"
    "$TESTNET_DIR/down.sh" "$STATE" || true
    exit 1
}
trap failed EXIT
trap 'exit 1' INT TERM
started=$EPOCHREALTIME

# --- namespaces and links -------------------------------------------------------------------------------------------
# Batched: each ip or sysctl call costs a process start, which is slow on a loaded machine.
nsx() { ip netns exec "$@"; }
printf 'netns add %s\n' "$NS_CLIENT" "$NS_SRV1" "$NS_SRV2" "$NS_BAD" "$NS_LINK" | ip -batch -
# No IPv6 on the test links (the client keeps ::1 on loopback); the router forwards nothing.
nsx "$NS_ROUTER" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 net.ipv4.ip_forward=0
nsx "$NS_SRV1" sysctl -qw net.ipv6.conf.default.disable_ipv6=1
nsx "$NS_SRV2" sysctl -qw net.ipv6.conf.default.disable_ipv6=1
nsx "$NS_BAD" sysctl -qw net.ipv6.conf.default.disable_ipv6=1
nsx "$NS_LINK" sysctl -qw net.ipv6.conf.default.disable_ipv6=1
# ping_group_range as desktops have it; a new namespace starts with "1 0", which forbids ping sockets.
nsx "$NS_CLIENT" sysctl -qw net.ipv6.conf.default.disable_ipv6=1 net.ipv4.ping_group_range="0 2147483647"

# A fixed bridge MAC: the client's static neighbour entries below point at it. Both ends of every veth are made
# inside namespaces: no interface ever appears in the machine's own namespace.
ROUTER_MAC=02:00:c6:12:00:fe
BAD_MAC=02:00:c6:12:00:c9
ip -n "$NS_ROUTER" -batch - <<EOF
link set lo up
link add br0 address $ROUTER_MAC type bridge stp_state 0 forward_delay 0
addr add $IP_ROUTER/24 brd $NET_PREFIX.255 dev br0
link add p-client type veth peer name eth0 netns $NS_CLIENT
link add p-srv1 type veth peer name eth0 netns $NS_SRV1
link add p-srv2 type veth peer name eth0 netns $NS_SRV2
link add p-bad type veth peer name eth0 netns $NS_BAD
link set p-client master br0 up
link set p-srv1 master br0 up
link set p-srv2 master br0 up
link set p-bad master br0 up
link set br0 up
EOF
host_links() { # address
    printf '%s\n' "link set lo up" "addr add $1/24 brd $NET_PREFIX.255 dev eth0" "link set eth0 up"
}
host_links "$IP_SRV1" | ip -n "$NS_SRV1" -batch -
host_links "$IP_SRV2" | ip -n "$NS_SRV2" -batch -
{
    echo "link set eth0 address $BAD_MAC"
    host_links "$IP_STALL"
    echo "addr add $IP_ENDLESS/24 brd $NET_PREFIX.255 dev eth0"
} | ip -n "$NS_BAD" -batch -
{
    host_links "$IP_CLIENT"
    # The rest of 198.18.0.0/16 goes to the router; nothing else has a route at all.
    echo "route add 198.18.0.0/16 via $IP_ROUTER"
    # Unused on-link addresses resolve to the router too, so a send to them succeeds and meets the router's drop
    # (an unanswered ARP would turn into "host unreachable" on the client instead of silence).
    for ((i = 4; i <= 253; i++)); do
        mac=$ROUTER_MAC
        [[ $NET_PREFIX.$i == "$IP_STALL" || $NET_PREFIX.$i == "$IP_ENDLESS" ]] && mac=$BAD_MAC
        echo "neigh replace $NET_PREFIX.$i lladdr $mac dev eth0 nud permanent"
    done
} | ip -n "$NS_CLIENT" -batch -

ip -n "$NS_CLIENT" -batch - <<EOF
link add link0 type veth peer name eth0 netns $NS_LINK
addr add $LINK_CLIENT/$LINK_PREFIX_LENGTH dev link0
link set link0 up
EOF
printf '%s\n' "link set lo up" "addr add $LINK_HOST/$LINK_PREFIX_LENGTH dev eth0" "link set eth0 up" |
    ip -n "$NS_LINK" -batch -

# The router answers nothing: traffic for any address but the hosts (and the broadcast) is dropped before
# routing, and the router sends no ICMP error of its own.
nsx "$NS_ROUTER" nft -f - <<EOF
table inet ostrilo_testnet {
    chain prerouting {
        type filter hook prerouting priority raw; policy accept;
        ip daddr 198.18.0.0/16 ip daddr != { $IP_CLIENT, $IP_SRV1, $IP_SRV2, $IP_STALL, $IP_ENDLESS, $NET_PREFIX.255 } drop
        meta nfproto ipv6 drop
    }
    chain output {
        type filter hook output priority filter; policy drop;
    }
}
EOF

mkdir -p /etc/netns/"$NS_CLIENT"
cat >/etc/netns/"$NS_CLIENT"/resolv.conf <<EOF
# Ostrilo test network: no DNS server, so lookups fail fast.
nameserver 127.0.0.1
options timeout:1 attempts:1
EOF
cat >/etc/netns/"$NS_CLIENT"/hosts <<EOF
127.0.0.1 localhost
::1 localhost ip6-localhost ip6-loopback
198.18.0.2 srv1.testnet srv1
198.18.0.3 srv2.testnet srv2
EOF
# The servers get no DNS either, so nothing they look up can wait on a resolver.
for ns in "$NS_SRV1" "$NS_SRV2" "$NS_BAD"; do
    mkdir -p /etc/netns/"$ns"
    cp /etc/netns/"$NS_CLIENT"/resolv.conf /etc/netns/"$ns"/resolv.conf
done

# --- content --------------------------------------------------------------------------------------------------------
# Guests (nobody) and the SMB user must be able to walk down to the shares.
chmod 0755 "$STATE"
mkdir -p "$STATE"/{log,pids,mail,shares,ftp,smtp}
put() { # folder files...: each file holds its own name
    local dir=$1 f folders=()
    shift
    for f in "$@"; do [[ $f == */* ]] && folders+=("$dir/${f%/*}"); done
    mkdir -p "$dir" "${folders[@]}"
    for f in "$@"; do printf '%s\n' "${f##*/}" >"$dir/$f"; done
}
pub=$STATE/shares/Public
put "$pub" readme.txt report.DOC budget.xls report.docx abc.txt a1c.txt "Folder With Spaces/nested/deep/file.txt" \
    "Café/été.txt" "Документы/отчёт.txt" "日本/ファイル.txt" HiddenDir/inside.txt hidden-only.doc hidden-system.doc
put "$STATE/shares/Second" one.txt sub/two.txt
put "$STATE/shares/Admin" admin.txt
put "$STATE/shares/Private" secret.txt
# A link loop in a share that no walk of the whole host reaches (a "$" share) and in an FTP user's home: "up" leads
# back to "loop", "again" to "loop/sub". Samba follows links by default; the FTP server lists them as folders.
for dir in "$STATE/shares/Admin" "$STATE/ftp/srv1/ftpuser"; do
    put "$dir" loop/a.txt loop/sub/b.txt
    ln -s .. "$dir/loop/sub/up"
    ln -s ../sub "$dir/loop/sub/again"
done
mkdir -p "$STATE/shares/spool"
chmod 1777 "$STATE/shares/spool"

for srv in srv1 srv2; do
    put "$STATE/ftp/$srv/anon/pub" readme.txt "folder with spaces/inner/file.txt" "Café/été.txt" "Документы/отчёт.txt" \
        sub1/sub2/sub3/deep.txt
    put "$STATE/ftp/$srv/ftpuser" private.txt
done

# --- srv1: smbd and nmbd --------------------------------------------------------------------------------------------
# The SMB login needs a Unix account of the same name; made once, kept (other runs may be using it).
if ! getent passwd ostrilo >/dev/null; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin ostrilo
fi
# The SMB user sets the DOS attributes of these through SMB below, which needs write access to them.
chown -R ostrilo "$pub/HiddenDir" "$pub/hidden-only.doc" "$pub/hidden-system.doc"

SMB=$STATE/samba
mkdir -p "$SMB"/{private,lock,state,cache,pid,ncalrpc,log,binddns}
chmod 0700 "$SMB/private"
CONF=$SMB/smb.conf
cat >"$CONF" <<EOF
# Ostrilo test network, srv1. Every path lies under the state folder; nothing of the machine's Samba is used.
[global]
    workgroup = TESTNET
    netbios name = TESTSRV1
    server string = Ostrilo test server
    server role = standalone server
    interfaces = $IP_SRV1/24
    bind interfaces only = yes
    smb ports = 445 139
    disable netbios = no
    dns proxy = no
    security = user
    passdb backend = smbpasswd:$SMB/private/smbpasswd
    map to guest = bad user
    guest account = nobody
    restrict anonymous = 0
    store dos attributes = yes
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = no
    # Started below with the servers, so the first share listing of a test does not wait for it.
    rpc start on demand helpers = no
    usershare path =
    lock directory = $SMB/lock
    state directory = $SMB/state
    cache directory = $SMB/cache
    pid directory = $SMB/pid
    private dir = $SMB/private
    ncalrpc dir = $SMB/ncalrpc
    binddns dir = $SMB/binddns
    log file = $SMB/log/log.%m
    max log size = 1000
    log level = 1
    unix charset = UTF-8

[Public]
    path = $pub
    guest ok = yes
    read only = yes
    write list = ostrilo

[Second]
    path = $STATE/shares/Second
    guest ok = yes
    read only = yes

[Admin\$]
    path = $STATE/shares/Admin
    guest ok = yes
    read only = yes

[Private]
    path = $STATE/shares/Private
    guest ok = no
    valid users = ostrilo
    read only = yes

[Printer]
    path = $STATE/shares/spool
    printable = yes
    guest ok = yes
    printer name = Printer
EOF
printf 'Secret-Pa55\nSecret-Pa55\n' | smbpasswd -c "$CONF" -s -a ostrilo >"$STATE/log/smbpasswd.out" 2>&1

# Started in the foreground of their own session, so the recorded id is the server itself, in its namespace.
start() { # name namespace command...
    local name=$1 ns=$2
    shift 2
    setsid ip netns exec "$ns" "$@" </dev/null >>"$STATE/log/$name.out" 2>&1 &
    echo $! >"$STATE/pids/$name.pid"
}
start dcerpcd "$NS_SRV1" /usr/libexec/samba/samba-dcerpcd --foreground --no-process-group --libexec-rpcds \
    --configfile="$CONF"
start smbd "$NS_SRV1" smbd --foreground --no-process-group --configfile="$CONF"
start nmbd "$NS_SRV1" nmbd --foreground --no-process-group --configfile="$CONF"

# --- FTP on srv1 and srv2, SMTP on srv1 -----------------------------------------------------------------------------
for srv in srv1 srv2; do
    [ $srv = srv1 ] && addr=$IP_SRV1 || addr=$IP_SRV2
    ns=ostrilo-$srv
    start "ftp-$srv" "$ns" "$PY" "$TESTNET_DIR/ftpserver.py" "$addr" 21 "$STATE/ftp/$srv/anon" \
        "$STATE/ftp/$srv/ftpuser" 30000 30099 "$STATE/log/ftp-$srv.log"
done

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=srv1.testnet" \
    -addext "subjectAltName=DNS:srv1.testnet,DNS:srv1,IP:$IP_SRV1" \
    -keyout "$STATE/smtp/key.pem" -out "$STATE/smtp/cert.pem" 2>/dev/null
# The same names on another key: the server's certificate as it is after a replacement (port 2587).
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=srv1.testnet" \
    -addext "subjectAltName=DNS:srv1.testnet,DNS:srv1,IP:$IP_SRV1" \
    -keyout "$STATE/smtp/key2.pem" -out "$STATE/smtp/cert2.pem" 2>/dev/null
start smtp "$NS_SRV1" "$PY" "$TESTNET_DIR/smtpserver.py" "$IP_SRV1" "$STATE/mail" "$STATE/smtp/cert.pem" \
    "$STATE/smtp/key.pem" "$STATE/smtp/cert2.pem" "$STATE/smtp/key2.pem" "$STATE/log/smtp.log"

# --- the bad host: servers that stall, drip or never end ------------------------------------------------------------
# 198.18.0.201: SMB (445, 139) accepts and never answers; FTP 21 answers, then drips every listing's data a byte every
# 2 s without end; FTP 2121 drips its greeting the same way. 198.18.0.202: an smbd of its own whose share "Drip" holds
# the folder "drip", whose listing never ends (dripdir.c, preloaded into this smbd only, reads a folder holding ".drip"
# again from its start at its end); FTP 21 invents folders at any depth. Its share "Dfs" is a DFS root whose links
# refer elsewhere: "away" to srv1's Public, "stall" to the stalling SMB endpoint, "nowhere" to an address that drops.
BAD=$STATE/bad
put "$BAD/shares/Drip" readme.txt drip/.drip
mkdir -p "$BAD/shares/Dfs"
ln -s "msdfs:$IP_SRV1\\Public" "$BAD/shares/Dfs/away"
ln -s "msdfs:$IP_STALL\\Gone" "$BAD/shares/Dfs/stall"
ln -s "msdfs:$NET_PREFIX.99\\Gone" "$BAD/shares/Dfs/nowhere"
for ((i = 1; i <= 20; i++)); do printf 'entry %d\n' $i >"$(printf '%s/entry-%02d.txt' "$BAD/shares/Drip/drip" $i)"; done
mkdir -p "$BAD/ftp-root"
cc -shared -fPIC -O2 -Wall -o "$BAD/dripdir.so" "$TESTNET_DIR/dripdir.c" -ldl >"$STATE/log/dripdir.cc.out" 2>&1
BADSMB=$BAD/samba
mkdir -p "$BADSMB"/{private,lock,state,cache,pid,ncalrpc,log,binddns}
chmod 0700 "$BADSMB/private"
install -m 0600 /dev/null "$BADSMB/private/smbpasswd"
BADCONF=$BADSMB/smb.conf
cat >"$BADCONF" <<EOF
# Ostrilo test network, the bad host's smbd: guests only, one share whose folder "drip" never ends.
[global]
    workgroup = TESTNET
    netbios name = TESTBAD
    server role = standalone server
    interfaces = $IP_ENDLESS/24
    bind interfaces only = yes
    smb ports = 445
    disable netbios = yes
    host msdfs = yes
    dns proxy = no
    security = user
    passdb backend = smbpasswd:$BADSMB/private/smbpasswd
    map to guest = bad user
    guest account = nobody
    restrict anonymous = 0
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    usershare path =
    # Replies of at most 64 KiB (about 500 entries), so each reply of the endless listing comes within a second.
    smb2 max trans = 65536
    store dos attributes = no
    ea support = no
    lock directory = $BADSMB/lock
    state directory = $BADSMB/state
    cache directory = $BADSMB/cache
    pid directory = $BADSMB/pid
    private dir = $BADSMB/private
    ncalrpc dir = $BADSMB/ncalrpc
    binddns dir = $BADSMB/binddns
    log file = $BADSMB/log/log.%m
    max log size = 1000
    log level = 1
    unix charset = UTF-8

[Drip]
    path = $BAD/shares/Drip
    guest ok = yes
    read only = yes

[Dfs]
    path = $BAD/shares/Dfs
    msdfs root = yes
    guest ok = yes
    read only = yes
EOF
start stall "$NS_BAD" "$PY" "$TESTNET_DIR/stallserver.py" "$IP_STALL" 445,139 "$STATE/log/stall.log"
start dripftp "$NS_BAD" "$PY" "$TESTNET_DIR/dripftp.py" "$IP_STALL" 21 2121 2 "$STATE/log/dripftp.log"
start inventftp "$NS_BAD" "$PY" "$TESTNET_DIR/inventftp.py" "$IP_ENDLESS" 21 "$BAD/ftp-root" "$STATE/log/inventftp.log"
start smbd-bad "$NS_BAD" env LD_PRELOAD="$BAD/dripdir.so" smbd --foreground --no-process-group --configfile="$BADCONF"

# --- wait until everything answers, then set the DOS attributes through SMB -----------------------------------------
if ! nsx "$NS_CLIENT" "$PY" "$TESTNET_DIR/probe.py" 45 tcp:$IP_SRV1:445 tcp:$IP_SRV1:139 tcp:$IP_SRV1:21 \
    tcp:$IP_SRV2:21 tcp:$IP_SRV1:25 tcp:$IP_SRV1:587 tcp:$IP_SRV1:465 tcp:$IP_SRV1:2587 nbns:$IP_SRV1:TESTSRV1 \
    nbns:${IP_SRV1%.*}.255:TESTSRV1 tcp:$IP_STALL:445 tcp:$IP_STALL:139 tcp:$IP_STALL:21 tcp:$IP_STALL:2121 \
    tcp:$IP_ENDLESS:445 tcp:$IP_ENDLESS:21; then
    log "servers did not come up within 45 s"
    false
fi

smb() { # share auth commands
    nsx "$NS_CLIENT" timeout 20 smbclient --configfile=/dev/null "//$IP_SRV1/$1" $2 -c "$3" 2>&1
}
smb Public "-U ostrilo%Secret-Pa55" \
    'setmode HiddenDir +h; setmode hidden-only.doc +h; setmode hidden-system.doc +hs' >/dev/null
listing=$(smb Public -N 'ls')
check() { # pattern
    grep -Eq "$1" <<<"$listing" || { log "smbclient listing lacks: $1"; echo "$listing" >&2; false; }
}
check '^  HiddenDir +DH +0 '
check '^  hidden-only\.doc +A?H +[0-9]+ '
check '^  hidden-system\.doc +A?HS +[0-9]+ '
# The share list comes from samba-dcerpcd, which may still be starting: asked again for up to 20 s.
for ((try = 0; try < 40; try++)); do
    shares=$(nsx "$NS_CLIENT" timeout 20 smbclient --configfile=/dev/null -L "//$IP_SRV1" -N 2>&1 || true)
    grep -Eq '^\s+Printer +Printer' <<<"$shares" && break
    sleep 0.5
done
for s in 'Public +Disk' 'Second +Disk' 'Admin\$ +Disk' 'Private +Disk' 'Printer +Printer'; do
    grep -Eq "^\s+$s" <<<"$shares" || { log "share list lacks $s"; echo "$shares" >&2; false; }
done
# The bad smbd serves its share (testnet_test looks at the endless folder itself).
drip=$(nsx "$NS_CLIENT" timeout 20 smbclient --configfile=/dev/null "//$IP_ENDLESS/Drip" -N -c ls 2>&1 || true)
grep -Eq '^  drip +D ' <<<"$drip" || { log "the share Drip of $IP_ENDLESS lacks its folder"; echo "$drip" >&2; false; }

log "up in $(LC_ALL=C awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $started }") s; state $STATE"
complete=1
exit
}
