#!/usr/bin/env bash
# Removes the test network made by up.sh: stops its servers, deletes its namespaces (their veths go with them)
# and the /etc/netns entries. Safe to run again and on a half-made network. STATE_DIR itself is left to the caller.
#
# Usage: down.sh [STATE_DIR]     (default: the state folder of the network that is up)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

CURRENT=$(cat /run/ostrilo-testnet.state 2>/dev/null || true)
STATE=${1:-$CURRENT}
[ -n "$STATE" ] && [ -d "$STATE" ] && STATE=$(cd "$STATE" && pwd)
# The namespaces belong to the network recorded in /run/ostrilo-testnet.state. Asked to remove another one (an up.sh
# that failed because the network was taken, a stale state folder), only that state's own processes are stopped.
owns_network=1
if [ -n "$CURRENT" ] && [ "$CURRENT" != "$STATE" ] && [ -d "$CURRENT" ]; then
    owns_network=0
fi

# Processes of this network: the ids recorded at start, and helpers the servers spawned (smbd's children,
# samba-dcerpcd and its rpcd_* workers), found by a command line that names our smb.conf.
cmdline_of() { # pid -> $cmd (without forking: this runs for every process)
    local args=()
    mapfile -d '' args 2>/dev/null <"/proc/$1/cmdline" || return 1
    cmd="${args[*]}"
}
ours() {
    local pid cmd
    [ -n "$STATE" ] && [ -d "$STATE" ] || return 0
    for f in "$STATE"/pids/*.pid; do
        [ -f "$f" ] || continue
        read -r pid <"$f" || continue
        # A recorded id counts only while it still runs our command (ids are reused).
        cmdline_of "$pid" || continue
        case $cmd in *"$STATE/"*) echo "$pid" ;; esac
    done
    for d in /proc/[0-9]*; do
        cmdline_of "${d#/proc/}" || continue
        case $cmd in *"$STATE/samba/smb.conf"* | *"$STATE/bad/samba/smb.conf"*) echo "${d#/proc/}" ;; esac
    done
}
# Anything still running inside one of our own namespaces is ours too.
in_our_namespaces() {
    for ns in "${NAMESPACES[@]}"; do
        ip netns pids "$ns" 2>/dev/null
    done
}

# In rounds: a server may start a helper while the others stop (samba-dcerpcd replacing a worker).
for _ in 1 2 3; do
    pids=$(ours | sort -un | grep -vx "$$")
    [ -z "$pids" ] && break
    kill -TERM $pids 2>/dev/null
    for _ in $(seq 50); do
        alive=""
        for p in $pids; do [ -d "/proc/$p" ] && alive+="$p "; done
        [ -z "$alive" ] && break
        sleep 0.1
    done
    [ -n "$alive" ] && kill -KILL $alive 2>/dev/null
done
if [ $owns_network = 0 ]; then
    log "the test network up now belongs to $CURRENT: left alone"
    [ -z "$(ours)" ]
    exit
fi
left=$(in_our_namespaces | sort -un)
if [ -n "$left" ]; then
    log "killing processes left in the test namespaces: $left"
    kill -KILL $left 2>/dev/null
    sleep 0.2
fi

existing=" $(ip netns list | cut -d' ' -f1 | tr '\n' ' ') "
for ns in "${NAMESPACES[@]}"; do
    if [[ $existing == *" $ns "* ]]; then
        ip netns del "$ns" || log "could not delete namespace $ns"
    fi
    rm -rf "/etc/netns/$ns"
done
rmdir /etc/netns 2>/dev/null
rm -f /run/ostrilo-testnet.state

status=0
existing=" $(ip netns list | cut -d' ' -f1 | tr '\n' ' ') "
for ns in "${NAMESPACES[@]}"; do
    [[ $existing == *" $ns "* ]] && { log "namespace $ns still exists"; status=1; }
done
[ -n "$(ours)" ] && { log "server processes still running: $(ours | tr '\n' ' ')"; status=1; }
exit $status
