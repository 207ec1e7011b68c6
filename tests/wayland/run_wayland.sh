#!/usr/bin/env bash
# Smoke test on Wayland: the real program under a headless Weston, in a fresh working directory and
# inside a network namespace of its own (it opens its broadcast socket at start; nothing is sent).
# drive.py presses its buttons through the accessibility bus and reads Weston's scene graph: the
# main window comes up with a title bar, the entry dialog opens, its input error box opens with a
# title bar and closes, the dialog adds a computer and closes, and "終了" ends the program with 0,
# the added computer saved.
# Exit 77 (skipped) when Weston, Qt's Wayland plugin, D-Bus, AT-SPI or namespaces are missing.
#
# usage: run_wayland.sh PROGRAM DRIVER DATA_DIR
set -euo pipefail
# Window titles are matched in Japanese; a minimal container sets no UTF-8 locale.
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

# Inside the namespace and the private session bus: Weston, then the program, then the driver.
session() {
    local app=$1 driver=$2 work=$3 python=$4
    # Globals: the trap runs after this function has returned.
    weston_pid=""
    app_pid=""
    stop() {
        set +e
        [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
        [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    }
    trap stop EXIT

    # --debug lets weston-debug read the scene graph; the socket is private to this run anyway.
    weston --backend=headless-backend.so --socket=pellmora-test --idle-time=0 --no-config --debug \
        --log="$work/weston.log" >"$work/weston.out" 2>&1 &
    weston_pid=$!
    socket_up() { [[ -S "$XDG_RUNTIME_DIR/pellmora-test" ]] || ! kill -0 "$weston_pid" 2>/dev/null; }
    wait_for 100 socket_up
    [[ -S "$XDG_RUNTIME_DIR/pellmora-test" ]] ||
        skip "headless Weston did not start: $(cat "$work/weston.log" "$work/weston.out" 2>/dev/null)"
    export WAYLAND_DISPLAY=pellmora-test

    (cd "$work/run" && exec env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app") \
        >"$work/app.log" 2>&1 &
    app_pid=$!

    local status=0
    PELLMORA_PID=$app_pid "$python" "$driver" >"$work/driver.log" 2>&1 || status=$?
    if [[ $status -ne 0 ]] && ! kill -0 "$app_pid" 2>/dev/null &&
        grep -q 'Could not find the Qt platform plugin "wayland"' "$work/app.log"; then
        skip "Qt's Wayland platform plugin is not installed (qt6-wayland)"
    fi
    cat "$work/driver.log"
    [[ $status -eq 77 ]] && exit 77
    [[ $status -eq 0 ]] || fail "the driver failed; the program wrote: $(cat "$work/app.log")"

    app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
    wait_for 100 app_gone || fail "the program did not end after 終了"
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/app.log")"
}

if [[ "${1:-}" == "--session" ]]; then
    shift
    session "$@"
    exit 0
fi

app=$1
driver=$2
data=$3

for tool in weston weston-debug dbus-run-session unshare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test installs it)"
done
[[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ]] ||
    skip "the AT-SPI bus launcher is not installed (at-spi2-core)"
# The Debian interpreter has python3-dbus; another python3 first on PATH may not.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import dbus' 2>/dev/null; then
        python=$candidate
        break
    fi
done
[[ -n "$python" ]] || skip "python3 with the dbus module is not installed (python3-dbus)"

# A network namespace as root; otherwise one inside a user namespace, where the kernel allows it.
if [[ $(id -u) -eq 0 ]]; then
    isolate=(unshare --net)
else
    isolate=(unshare --user --map-root-user --net)
fi
"${isolate[@]}" true 2>/dev/null || skip "can't make a network namespace (${isolate[*]} refused)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/home"
# Weston and the accessibility bus keep their sockets here; Wayland wants it private to the user.
mkdir -m 0700 "$work/xdg"
cp "$data/pellmora.INI" "$work/run/pellmora.INI"

set +e
# Qt draws the title bars itself on Weston; the checks of them need its default decoration.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u QT_WAYLAND_DISABLE_WINDOWDECORATION \
    -u QT_WAYLAND_DECORATION -u QT_QPA_PLATFORM HOME="$work/home" XDG_RUNTIME_DIR="$work/xdg" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    "${isolate[@]}" dbus-run-session -- bash "$0" --session "$app" "$driver" "$work" "$python" \
    2> >(grep -v -e 'Failed to set fd limit' -e 'dbus-daemon\[[0-9]*\]: .*ctivat' -e '^SpiRegistry daemon' >&2)
status=$?
set -e
[[ $status -eq 0 ]] || exit $status

ini=$(tr -d '\r' <"$work/run/pellmora.INI")
expected=$'[Settings]\nComputerCount=4\n[ComputerInfo1]\nComputerName=Alpha\nMacAddress=001B213A4F5C\n'
expected+=$'[ComputerInfo2]\nComputerName=Bravo\nMacAddress=00E04C680001\n[ComputerInfo3]\nComputerName=Charlie\n'
expected+=$'MacAddress=0011223344AA\n[ComputerInfo4]\nComputerName=Wayland PC\nMacAddress=A1B2C3D4E5F6'
[[ "$ini" == "$expected" ]] || fail "settings file after close:"$'\n'"$ini"
echo "PASS"
