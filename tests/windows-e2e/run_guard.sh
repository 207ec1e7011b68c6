#!/usr/bin/env bash
# Why every Wine test that sends starts a wineserver of its own inside its network namespace: Wine
# makes each socket in the wineserver process, so a Windows program sends from the namespace of
# its wineserver, not from its own. Shown with loopback datagrams between namespaces this test
# makes, never a broadcast:
#   - "outer", with lo up, stands in for the machine: a receiver listens on its 127.0.0.1:9001
#     and a wineserver runs there;
#   - inside it, a namespace without any network (lo down): a native send to 127.0.0.1 fails
#     there, but driver.exe's send, through the outer wineserver, reaches the outer receiver;
#   - the same send with a wineserver started inside that namespace fails, and nothing arrives.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_guard.sh DRIVER_EXE RECEIVER STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine/wine-ns.sh"

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# In the namespace without network: the send of a program whose wineserver is outside.
no_network() {
    local driver=$1 server_pid=$2
    [[ $(readlink /proc/self/ns/net) != $(readlink "/proc/$server_pid/ns/net") ]] ||
        fail "the sender shares the wineserver's namespace"
    if (echo native >/dev/udp/127.0.0.1/9001) 2>/dev/null; then
        fail "a native send to 127.0.0.1 worked in a namespace without network"
    fi
    local answer
    answer=$(wine "$driver" send-udp 127.0.0.1 9001 "through the outer wineserver") || true
    [[ $answer == sent ]] || fail "the send through the outer wineserver did not go out: $answer"
}

# In the namespace without network, with its own wineserver: the send fails.
own_server() {
    local driver=$1 work=$2
    wine_server_start "$WINEPREFIX" "$work"
    trap 'wine_server_stop' EXIT
    local answer
    answer=$(wine "$driver" send-udp 127.0.0.1 9001 "through its own wineserver") || true
    [[ $answer == "error 10051" ]] || fail "the send through a wineserver without network: $answer"
}

outer() {
    local driver=$1 receiver=$2 state=$3 work=$4
    wine_env "$work"
    wine_prefix "$state" "$work"
    "$receiver" "$work/datagrams" 120 &
    rx_pid=$!
    trap 'wine_server_stop; kill "$rx_pid" 2>/dev/null; wait "$rx_pid" 2>/dev/null || true' EXIT
    wait_for 100 test -e "$work/datagrams.ready" || fail "the receiver did not start"

    wine_server_start "$WINEPREFIX" "$work"
    unshare --net bash "$0" --no-network "$driver" "$wineserver_pid"
    wine_server_stop
    wait_for 50 test -s "$work/datagrams" || fail "nothing reached the outer receiver"
    [[ $(cat "$work/datagrams") == "$(hex "through the outer wineserver")" ]] ||
        fail "unexpected datagrams: $(cat "$work/datagrams")"
    echo "a program in a namespace without network sent through the wineserver outside it"

    unshare --net bash "$0" --own-server "$driver" "$work"
    sleep 0.5
    [[ $(wc -l <"$work/datagrams") -eq 1 ]] || fail "the send through its own wineserver arrived outside"
    echo "with its own wineserver inside, nothing got out"
}

case "${1:-}" in
--outer | --no-network | --own-server)
    phase=${1#--}
    shift
    "${phase//-/_}" "$@"
    exit 0
    ;;
esac

driver=$1
receiver=$2
state=$3
[[ -x $receiver ]] || skip "the native receiver was not built (no host C++ compiler)"
wine_require_tools

work=$state/guard-work
rm -rf "$work"
mkdir -p "$work"
ns_outer="pellmora-wine-outer-$$"
trap 'ip netns del "$ns_outer" 2>/dev/null || true' EXIT
ip netns add "$ns_outer" 2>/dev/null || skip "can't make a network namespace (ip netns add refused)"
ip -n "$ns_outer" link set lo up

ip netns exec "$ns_outer" bash "$0" --outer "$driver" "$receiver" "$state" "$work"
echo "PASS"
