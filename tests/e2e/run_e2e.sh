#!/usr/bin/env bash
# Runs the built program as a user would: in a fresh working directory holding a settings file,
# under its own Xvfb, inside a network namespace with two veth pairs, one holding the default route
# and one to a LAN without a route, whose far ends (namespaces of their own) record what arrives on
# UDP 9001. It wakes two computers, adds one through the dialog, quits with "ファイル" -> "終了" and
# checks the datagrams on both networks, the settings file and the exit code; then a list too large
# to read is reported at the start and replaced only after はい at the close.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_e2e.sh PROGRAM RECEIVER DATA_DIR
set -euo pipefail
# Window titles are matched in Japanese; a minimal container sets no UTF-8 locale.
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

# The part that runs inside the program's network namespace and a mount namespace of its own.
gui() {
    local app=$1 work=$2 data=$3
    inner_trap

    xvfb_private_start "$work" 800x600x24

    app_start "$app" "$work" "$data/pellmora.INI"

    local window=""
    main_window_wait "$work"
    sleep 0.5

    local WIDTH HEIGHT X Y SCREEN WINDOW top
    client_geometry "$window" 96dpi

    # Alpha by a click; Charlie added with Ctrl moving the focus and Ctrl+Space selecting it.
    click 40 $((top + 7))
    xdotool key ctrl+Down ctrl+Down ctrl+space
    sleep 0.3
    # Button1, "WakeOnLan".
    click $((176 + 37)) $((top + 4 + 12))

    local a c
    a="ffffffffffff$(printf '001b213a4f5c%.0s' $(seq 16))"
    c="ffffffffffff$(printf '0011223344aa%.0s' $(seq 16))"
    six() { [[ $(wc -l <"$work/datagrams") -ge 6 && $(wc -l <"$work/lan-datagrams") -ge 6 ]]; }
    wait_for 100 six || true
    sleep 0.5
    local got network
    local want=("$a" "$a" "$a" "$c" "$c" "$c")
    # Both networks, the default route's and the LAN without a route, get every datagram.
    for network in datagrams lan-datagrams; do
        mapfile -t got <"$work/$network"
        [[ ${#got[@]} -eq 6 ]] || fail "$network: expected 6 datagrams, got ${#got[@]}: ${got[*]:-}"
        for i in "${!want[@]}"; do
            [[ "${got[$i]}" == "${want[$i]}" ]] || fail "$network: datagram $i: ${got[$i]}"
        done
    done

    # Button2, "追加": the name, Tab, then the twelve hex digits straight through, Enter for OK.
    entry_add

    # "ファイル" -> "終了".
    click 20 $((top / 2))
    click 45 $((top + 10))

    app_ended "$work" "the program did not end after 終了"

    # A list too large to read: reported before the window comes up, and after a change the close
    # asks before replacing it; キャンセル (the default) keeps the window, はい replaces it and
    # closes.
    mkdir -p "$work/large"
    cp "$data/pellmora.INI" "$work/large/pellmora.INI"
    truncate -s $(((64 << 20) + 1)) "$work/large/pellmora.INI"
    (cd "$work/large" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "$app") >>"$work/app.log" 2>&1 &
    app_pid=$!
    local main=""
    find_box() { # a window titled Pellmora that is not the main window
        window=$(xdotool search --onlyvisible --name '^Pellmora$' 2>/dev/null | grep -vx "${main:-none}" | head -n1) &&
            [[ -n "$window" ]]
    }
    box_up() { # a box titled Pellmora has the keyboard (no window manager gives it)
        wait_for 300 find_box || fail "$1"
        sleep 0.3
        xdotool windowfocus --sync "$window"
        sleep 0.2
    }
    box_up "a list too large to read was not reported"
    xdotool key Return
    main_up() { [[ $(xdotool search --onlyvisible --name '^Pellmora$' 2>/dev/null | wc -l) -eq 1 ]]; }
    sleep 0.5
    wait_for 100 main_up || fail "the main window did not come up after the report"
    find_window '^Pellmora$'
    main=$window
    # Button2, "追加": the list shown is empty, and a row added to it is a change.
    entry_add " over an unread list"
    click 20 $((top / 2))
    click 45 $((top + 10))
    box_up "closing over an unread list did not ask"
    xdotool key Return
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "キャンセル closed the window over an unread list"
    [[ $(stat -c %s "$work/large/pellmora.INI") -eq $(((64 << 20) + 1)) ]] || fail "キャンセル wrote the list"
    wait_for 100 main_up || fail "the main window is gone after キャンセル"
    click 20 $((top / 2))
    click 45 $((top + 10))
    box_up "closing again over an unread list did not ask"
    # はい, いいえ, キャンセル from left to right, the focus on キャンセル.
    xdotool key shift+Tab shift+Tab space
    app_ended "$work" "the program did not end after はい over an unread list" " after はい"
    [[ $(tr -d '\r' <"$work/large/pellmora.INI") == \
        $'[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=Added PC\nMacAddress=A1B2C3D4E5F6' ]] ||
        fail "the list after はい: $(head -c 200 "$work/large/pellmora.INI")"
}

if [[ "${1:-}" == "--gui" ]]; then
    shift
    gui "$@"
    exit 0
fi

app=$1
receiver=$2
data=$3

rx_pid=""
lan_pid=""
outer_cleanup_more() {
    [[ -n "$rx_pid" ]] && kill "$rx_pid" 2>/dev/null
    [[ -n "$lan_pid" ]] && kill "$lan_pid" 2>/dev/null
    wait 2>/dev/null
    netns_pair_remove
}
outer_begin "making network namespaces" Xvfb xdotool ip unshare

netns_pair_make e2e 10.231.0
netns_lan_add 10.233.0

ip netns exec "$ns_rx" "$receiver" "$work/datagrams" 170 &
rx_pid=$!
ip netns exec "$ns_lan" "$receiver" "$work/lan-datagrams" 170 &
lan_pid=$!
wait_for 100 test -e "$work/datagrams.ready" || fail "the receiver did not start"
wait_for 100 test -e "$work/lan-datagrams.ready" || fail "the LAN's receiver did not start"

set +e
ip netns exec "$ns_app" unshare --mount --propagation private bash "$0" --gui "$app" "$work" "$data"
status=$?
set -e
[[ $status -eq 0 ]] || exit $status

ini=$(tr -d '\r' <"$work/run/pellmora.INI")
expected=$'[Settings]\nComputerCount=4\n[ComputerInfo1]\nComputerName=Alpha\nMacAddress=001B213A4F5C\n'
expected+=$'[ComputerInfo2]\nComputerName=Bravo\nMacAddress=00E04C680001\n[ComputerInfo3]\nComputerName=Charlie\n'
expected+=$'MacAddress=0011223344AA\n[ComputerInfo4]\nComputerName=Added PC\nMacAddress=A1B2C3D4E5F6'
[[ "$ini" == "$expected" ]] || fail "settings file after close:"$'\n'"$ini"
[[ $(wc -l <"$work/datagrams") -eq 6 ]] || fail "more datagrams arrived than the wake sent"
[[ $(wc -l <"$work/lan-datagrams") -eq 6 ]] || fail "more datagrams arrived on the LAN than the wake sent"
echo "PASS"
