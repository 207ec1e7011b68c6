#!/usr/bin/env bash
# Wine keeps every socket of a Windows program in its wineserver process, so datagrams leave from
# the wineserver's network namespace, not from the program's. This test:
#  1. makes a network namespace with lo and a veth pair to a peer namespace, starts the wineserver
#     of a private prefix inside it, has the cross-built client broadcast a magic packet to
#     255.255.255.255:9001 (first without a default route, then with one) and checks what the peer
#     received, byte for byte; then ends that wineserver;
#  2. shows why: with the same prefix's wineserver in the machine's own namespace, a program
#     started in a loopback-only namespace still reaches a receiver on the machine's loopback,
#     and the namespace guard sees the machine's interfaces. Only loopback is sent to there.
# Usage: windows-netns.sh PROBE.exe EXPECTED.hex BUILD_DIR
# Exits 77 with the reason when it can't run here (no root, unshare, ip, nsenter, wine or perl).
set -euo pipefail

RECEIVER_PID=
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../support/shell/helpers.sh
source "$here/../../support/shell/helpers.sh"

export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# One "key=value" line of the probe's output, with \r and \n as the probe wrote them.
value() { sed -n "s/^$1=//p" <<<"$2" | tr -d '\r'; }

# Starts the receiver in the background (RECEIVER_PID) and waits until it listens.
start_receiver() { # ADDRESS PORT OUTPUT [nsenter args...]
    local address=$1 port=$2 output=$3
    shift 3
    rm -f "$output" "$output.ready"
    "$@" perl "$here/receive-datagrams.pl" "$address" "$port" "$output" 60 &
    RECEIVER_PID=$!
    for _ in $(seq 100); do
        [[ -s $output.ready ]] && return 0
        kill -0 "$RECEIVER_PID" 2>/dev/null || fail "the receiver did not start"
        sleep 0.1
    done
    fail "the receiver did not start listening"
}

stop_receiver() {
    kill "$RECEIVER_PID" 2>/dev/null || true
    wait "$RECEIVER_PID" 2>/dev/null || true
}

# ---- Part 1, inside the namespace that `unshare --net` made for it ----
if [[ ${1:-} == --inside ]]; then
    probe=$2 expected=$3 work=$4
    [[ $(readlink /proc/self/ns/net) != "$(readlink /proc/1/ns/net)" ]] ||
        fail "not in a network namespace of its own"
    ip link set lo up

    # The peer namespace: a process that sits in a namespace of its own until the end.
    unshare --net sleep 600 &
    peer=$!
    trap 'stop_receiver; kill $peer 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [[ $(readlink /proc/$peer/ns/net) != "$(readlink /proc/self/ns/net)" ]] && break
        sleep 0.05
    done
    in_peer=(nsenter --net=/proc/$peer/ns/net)
    ip link add pmw0 type veth peer name pmw1 netns "$peer"
    ip address add 10.231.0.1/24 dev pmw0
    ip link set pmw0 up
    "${in_peer[@]}" ip link set lo up
    "${in_peer[@]}" ip address add 10.231.0.2/24 dev pmw1
    "${in_peer[@]}" ip link set pmw1 up

    # The wineserver, and with it every socket of the probe, lives here.
    wineserver -p
    expected_hex=$(tr -d ' \n\r' <"$expected")

    broadcast() { # SCENARIO: runs the probe once and checks what it did
        local scenario=$1 out error lines
        start_receiver 0.0.0.0 9001 "$work/received" "${in_peer[@]}"
        out=$(wine "$probe" broadcast)
        sleep 1
        stop_receiver
        [[ -z $(value refused "$out") ]] || fail "$scenario: the probe refused: $(value refused "$out")"
        error=$(value error "$out")
        lines=$(wc -l <"$work/received")
        echo "$scenario: error=\"$error\", $lines datagrams at the peer"
        case $scenario in
        "with a default route")
            [[ -z $error ]] || fail "$scenario: the send failed: $error"
            ;;
        "without a default route")
            # Wine sends through Linux's sockets as they are: no route, no broadcast, and the
            # Windows Sockets number for it.
            [[ $error == 'Socket Error # 10051\r\nNetwork is unreachable.' ]] ||
                fail "$scenario: expected Network is unreachable (10051), got \"$error\""
            [[ $lines == 0 ]] || fail "$scenario: $lines datagrams arrived after a failed send"
            return 0
            ;;
        esac
        [[ $lines == 3 ]] || fail "$scenario: $lines datagrams arrived, 3 expected"
        while read -r line; do
            [[ $line == "$expected_hex" ]] || fail "$scenario: a datagram differs from the magic packet: $line"
        done <"$work/received"
    }
    broadcast "without a default route"
    ip route add default dev pmw0
    broadcast "with a default route"

    wineserver -k
    exit 0
fi

# ---- The parent, in the machine's namespace ----
probe=${1:?usage: windows-netns.sh PROBE.exe EXPECTED.hex BUILD_DIR}
expected=${2:?usage: windows-netns.sh PROBE.exe EXPECTED.hex BUILD_DIR}
build=${3:?usage: windows-netns.sh PROBE.exe EXPECTED.hex BUILD_DIR}

[[ $(id -u) == 0 ]] || skip "making network namespaces and veth pairs needs root"
for program in unshare nsenter ip wine wineserver perl; do
    command -v "$program" >/dev/null || skip "no $program program"
done
unshare --net true 2>/dev/null || skip "cannot make a network namespace here"

work=$(mktemp -d "$build/wine-netns.XXXXXX")
# A prefix of this test's own, so no other test's wineserver can serve it. Made once per build
# tree: a copy of run-wine's prefix when that one is ready, else a new one.
export WINEPREFIX=$build/wine-netns-prefix
trap 'stop_receiver; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
{
    flock 9
    wineserver -k 2>/dev/null || true
    if [[ ! -f $WINEPREFIX/.pellmora-ready ]]; then
        rm -rf "$WINEPREFIX"
        if [[ -f $build/wine-prefix/.pellmora-ready ]]; then
            cp -a --reflink=auto "$build/wine-prefix" "$WINEPREFIX"
            # Debian's Wine keeps the name of its server directory here; the copy gets its own.
            rm -f "$WINEPREFIX/wineserver"
        else
            echo "making the Wine prefix $WINEPREFIX"
            { wineboot -i && wineserver -w; } >"$work/wineboot.log" 2>&1 </dev/null ||
                fail "wineboot failed: $(cat "$work/wineboot.log")"
        fi
        touch "$WINEPREFIX/.pellmora-ready"
    fi

    echo "== 1. The wineserver inside the test's namespace"
    unshare --net -- bash "$0" --inside "$probe" "$expected" "$work"

    echo "== 2. The wineserver outside, a program in a loopback-only namespace"
    wineserver -p
    start_receiver 127.0.0.1 0 "$work/loopback"
    port=$(cat "$work/loopback.ready")
    outside=(unshare --net -- bash -c 'ip link set lo up && exec wine "$@"' probe)
    guard=$("${outside[@]}" "$probe" guard)
    out=$("${outside[@]}" "$probe" loopback "$port")
    sleep 1
    stop_receiver
    wineserver -k
    refusal=$(value refusal "$guard")
    echo "guard: \"$refusal\""
    [[ -n $refusal ]] || fail "the guard let a program whose wineserver is outside its namespace broadcast"
    [[ -z $(value error "$out") ]] || fail "the loopback send failed: $(value error "$out")"
    probe_hex=$(printf 'pellmora wine probe' | od -An -tx1 | tr -d ' \n')
    [[ $(cat "$work/loopback") == "$probe_hex" ]] ||
        fail "the machine's loopback did not get the probe's datagram, so its socket was not the wineserver's"
    echo "the datagram of a program in a loopback-only namespace reached the machine's own loopback"
} 9>"$build/wine-netns-prefix.lock"
echo "PASS"
