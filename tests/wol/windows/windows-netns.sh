#!/usr/bin/env bash
# Wine keeps every socket of a Windows program in its wineserver process, so datagrams leave from
# the wineserver's network namespace, not from the program's. This test:
#  1. for each scenario, makes a network namespace with lo and veth pairs, each to a peer namespace
#     of its own, starts the wineserver of a private prefix inside it, has the cross-built client
#     wake rows A, B, C (A and C selected) with magic packets to 255.255.255.255:9001, and checks
#     what each peer received, byte for byte: every up link gets A, A, A, C, C, C, whether it holds
#     the default route or no route, a link that is down nothing, a namespace with loopback alone
#     the failure; a link taken away after the wake took its interfaces is no failure while
#     another takes the datagrams. Then it ends that wineserver;
#  2. shows why: with the same prefix's wineserver in the machine's own namespace, a program
#     started in a loopback-only namespace still reaches a receiver on the machine's loopback,
#     and the namespace guard sees the machine's interfaces. Only loopback is sent to there.
# Usage: windows-netns.sh PROBE.exe EXPECTED.hex BUILD_DIR RECEIVER
# Exits 77 with the reason when it can't run here (no root, unshare, ip, nsenter, wine or receiver).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../support/shell/helpers.sh
source "$here/../../support/shell/helpers.sh"

export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# One "key=value" line of the probe's output, with \r and \n as the probe wrote them.
value() { sed -n "s/^$1=//p" <<<"$2" | tr -d '\r'; }

receivers=()
in_ns=()
# Starts the native receiver in the background and waits until it listens.
start_receiver() { # OUTPUT [ADDRESS PORT] (receiver arguments), after a command prefix in "$@"
    local output=$1
    shift
    rm -f "$output" "$output.ready"
    "${in_ns[@]}" "$receiver" "$output" 60 "$@" &
    receivers+=($!)
    wait_for 100 test -s "$output.ready" || fail "the receiver did not start listening"
}

stop_receivers() {
    local pid
    for pid in "${receivers[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    receivers=()
}

magic() { # the magic packet of a MAC address, as the receiver writes it
    printf 'ffffffffffff'
    for _ in $(seq 16); do printf '%s' "$1"; done
}

# ---- Part 1, inside the namespace that `unshare --net` made for one scenario ----
if [[ ${1:-} == --inside ]]; then
    scenario=$2 probe=$3 expected=$4 work=$5 receiver=$6
    [[ $(readlink /proc/self/ns/net) != "$(readlink /proc/1/ns/net)" ]] ||
        fail "not in a network namespace of its own"
    ip link set lo up

    peers=()
    trap 'stop_receivers; kill "${peers[@]}" 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
    # Link K: pmw<2K> here, pmw<2K+1> in a peer namespace of its own whose receiver writes
    # $work/received<K>. LINK is "up", "down" or "route" (up, holding the default route).
    add_link() { # K LINK
        local k=$1 link=$2 peer
        # The peer namespace: a process that sits in a namespace of its own until the end.
        unshare --net sleep 600 &
        peer=$!
        peers+=("$peer")
        wait_for 100 eval '[[ $(readlink /proc/$peer/ns/net) != "$(readlink /proc/self/ns/net)" ]]' ||
            fail "the peer namespace did not come up"
        local in_peer=(nsenter "--net=/proc/$peer/ns/net")
        ip link add "pmw$((2 * k))" type veth peer name "pmw$((2 * k + 1))" netns "$peer"
        ip address add "10.231.$k.1/24" dev "pmw$((2 * k))"
        [[ $link == down ]] || ip link set "pmw$((2 * k))" up
        [[ $link != route ]] || ip route add default dev "pmw$((2 * k))"
        "${in_peer[@]}" ip link set lo up
        "${in_peer[@]}" ip address add "10.231.$k.2/24" dev "pmw$((2 * k + 1))"
        "${in_peer[@]}" ip link set "pmw$((2 * k + 1))" up
        in_ns=("${in_peer[@]}")
        start_receiver "$work/received$k"
    }
    # What each link received, "0:AAACCC 1: 2:..." with A and C for the rows' packets.
    received() {
        local k line out=""
        local a c
        a=$(tr -d ' \n\r' <"$expected")
        c=$(magic 001122334477)
        for k in "${!peers[@]}"; do
            out+="$k:"
            while read -r line; do
                case $line in
                "$a") out+=A ;;
                "$c") out+=C ;;
                *) out+="?" ;;
                esac
            done <"$work/received$k"
            out+=" "
        done
        echo "${out% }"
    }

    hold=()
    case $scenario in
    "one link without a default route") add_link 0 up ;;
    "one link with the default route") add_link 0 route ;;
    "two links") add_link 0 route && add_link 1 up ;;
    "three links, one down") add_link 0 route && add_link 1 up && add_link 2 down ;;
    "loopback only") ;;
    "first link refuses") add_link 0 route && add_link 1 up && hold=("$work/go") ;;
    *) fail "unknown scenario $scenario" ;;
    esac

    # The wineserver, and with it every socket of the probe, lives here.
    wineserver -p
    rm -f "$work/go" "$work/probe.out"
    wine "$probe" broadcast "${hold[@]}" >"$work/probe.out" &
    probe_pid=$!
    if ((${#hold[@]})); then
        # The wake has taken pmw0 and pmw2; pmw0 goes before its first datagram.
        wait_for 300 grep -q '^taken=' "$work/probe.out" || fail "$scenario: the probe did not start its wake"
        ip link delete pmw0
        touch "$work/go"
    fi
    wait "$probe_pid" || fail "$scenario: the probe failed"
    out=$(cat "$work/probe.out")
    sleep 1
    stop_receivers
    [[ -z $(value refused "$out") ]] || fail "$scenario: the probe refused: $(value refused "$out")"
    error=$(value error "$out")
    got=$(received)
    echo "$scenario: error=\"$error\", received: $got"
    case $scenario in
    "one link without a default route" | "one link with the default route") want_error="" want="0:AAACCC" ;;
    "two links") want_error="" want="0:AAACCC 1:AAACCC" ;;
    "three links, one down") want_error="" want="0:AAACCC 1:AAACCC 2:" ;;
    # No interface to go out of: one routed send, and Windows Sockets' number for no route.
    "loopback only") want_error='Socket Error # 10051\r\nNetwork is unreachable.' want="" ;;
    "first link refuses") want_error="" want="0: 1:AAACCC" ;;
    esac
    [[ $error == "$want_error" ]] || fail "$scenario: expected the error \"$want_error\", got \"$error\""
    [[ $got == "$want" ]] || fail "$scenario: expected \"$want\" at the peers, got \"$got\""
    wineserver -k
    exit 0
fi

# ---- The parent, in the machine's namespace ----
usage="usage: windows-netns.sh PROBE.exe EXPECTED.hex BUILD_DIR RECEIVER"
probe=${1:?$usage}
expected=${2:?$usage}
build=${3:?$usage}
receiver=${4:?$usage}

[[ $(id -u) == 0 ]] || skip "making network namespaces and veth pairs needs root"
for program in unshare nsenter ip wine wineserver; do
    command -v "$program" >/dev/null || skip "no $program program"
done
[[ -x $receiver ]] || skip "the native receiver was not built (no host C++ compiler)"
unshare --net true 2>/dev/null || skip "cannot make a network namespace here"

work=$(mktemp -d "$build/wine-netns.XXXXXX")
# A prefix of this test's own, so no other test's wineserver can serve it. Made once per build
# tree: a copy of run-wine's prefix when that one is ready, else a new one.
export WINEPREFIX=$build/wine-netns-prefix
trap 'stop_receivers; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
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
    for scenario in "one link without a default route" "one link with the default route" "two links" \
        "three links, one down" "loopback only" "first link refuses"; do
        unshare --net -- bash "$0" --inside "$scenario" "$probe" "$expected" "$work" "$receiver"
    done

    echo "== 2. The wineserver outside, a program in a loopback-only namespace"
    wineserver -p
    start_receiver "$work/loopback" 127.0.0.1 0
    port=$(cat "$work/loopback.ready")
    outside=(unshare --net -- bash -c 'ip link set lo up && exec wine "$@"' probe)
    guard=$("${outside[@]}" "$probe" guard)
    out=$("${outside[@]}" "$probe" loopback "$port")
    sleep 1
    stop_receivers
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
