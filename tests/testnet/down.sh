#!/usr/bin/env bash
# Removes the test network made by up.sh: stops its servers, deletes the four namespaces (their veths go with them)
# and the /etc/netns entries. Safe to run again and on a half-made network. STATE_DIR itself is left to the caller.
#
# Usage: down.sh [STATE_DIR]     (default: the state folder of the network that is up)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

STATE=${1:-$(cat /run/ostrilo-testnet.state 2>/dev/null || true)}
[ -n "$STATE" ] && [ -d "$STATE" ] && STATE=$(cd "$STATE" && pwd)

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
        pid=$(cat "$f")
        # A recorded id counts only while it still runs our command (ids are reused).
        cmdline_of "$pid" || continue
        case $cmd in *"$STATE/"*) echo "$pid" ;; esac
    done
    for d in /proc/[0-9]*; do
        cmdline_of "${d#/proc/}" || continue
        case $cmd in *"$STATE/samba/smb.conf"*) echo "${d#/proc/}" ;; esac
    done
}
# Anything still running inside one of our own namespaces is ours too.
in_our_namespaces() {
    for ns in "${NAMESPACES[@]}"; do
        ip netns pids "$ns" 2>/dev/null
    done
}

pids=$(ours | sort -un | grep -vx "$$")
if [ -n "$pids" ]; then
    kill -TERM $pids 2>/dev/null
    for _ in $(seq 50); do
        alive=""
        for p in $pids; do [ -d "/proc/$p" ] && alive+="$p "; done
        [ -z "$alive" ] && break
        sleep 0.1
    done
    [ -n "$alive" ] && kill -KILL $alive 2>/dev/null
fi
left=$(in_our_namespaces | sort -un)
if [ -n "$left" ]; then
    log "killing processes left in the test namespaces: $left"
    kill -KILL $left 2>/dev/null
    sleep 0.2
fi

for ns in "${NAMESPACES[@]}"; do
    if ip netns list | grep -qw "$ns"; then
        ip netns del "$ns" || log "could not delete namespace $ns"
    fi
    rm -rf "/etc/netns/$ns"
done
rmdir /etc/netns 2>/dev/null
if [ -z "${1:-}" ] || [ "$(cat /run/ostrilo-testnet.state 2>/dev/null)" = "$STATE" ]; then
    rm -f /run/ostrilo-testnet.state
fi

status=0
for ns in "${NAMESPACES[@]}"; do
    ip netns list | grep -qw "$ns" && { log "namespace $ns still exists"; status=1; }
done
[ -n "$(ours)" ] && { log "server processes still running: $(ours | tr '\n' ' ')"; status=1; }
exit $status
