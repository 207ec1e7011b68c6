# Sourced by the shell tests: how they skip, fail and wait, and the namespaces they send in. A skip exits 77, which CTest counts as
# skipped (SKIP_RETURN_CODE); the reason goes to the output, where scripts/test-summary finds it.

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
wait_for() { # tries (of 0.1 s), then a command that succeeds once the wait is over
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Two network namespaces joined by a veth pair, lo up in both, the program's side (veth0, .1) with
# a default route through the other (veth1, .2); nothing sent inside them leaves them.
#   netns_pair_make NAME SUBNET (three octets, e.g. 10.231.0)
# sets ns_app and ns_rx; netns_pair_remove takes them away again.
netns_pair_make() {
    local name=$1 subnet=$2
    ns_app="pellmora-$name-app-$$"
    ns_rx="pellmora-$name-rx-$$"
    ip netns add "$ns_app" 2>/dev/null || skip "can't make a network namespace (ip netns add refused)"
    ip netns add "$ns_rx" || skip "can't make a second network namespace"
    ip -n "$ns_app" link set lo up
    ip -n "$ns_rx" link set lo up
    ip -n "$ns_app" link add veth0 type veth peer name veth1 netns "$ns_rx" 2>/dev/null ||
        skip "veth pairs are not available"
    ip -n "$ns_app" addr add "$subnet.1/24" dev veth0
    ip -n "$ns_rx" addr add "$subnet.2/24" dev veth1
    ip -n "$ns_app" link set veth0 up
    ip -n "$ns_rx" link set veth1 up
    ip -n "$ns_app" route add default via "$subnet.2" dev veth0
}
# A second network for the program's side, as a LAN beside a link that holds the default route:
# a third namespace joined to ns_app by a veth pair (lan0 there, .1; lan1, .2), with no route.
#   netns_lan_add SUBNET (three octets, after netns_pair_make)
# sets ns_lan; netns_pair_remove takes it away too.
netns_lan_add() {
    local subnet=$1
    ns_lan="${ns_rx%-rx-*}-lan-$$"
    ip netns add "$ns_lan" || skip "can't make a third network namespace"
    ip -n "$ns_lan" link set lo up
    ip -n "$ns_app" link add lan0 type veth peer name lan1 netns "$ns_lan"
    ip -n "$ns_app" addr add "$subnet.1/24" dev lan0
    ip -n "$ns_lan" addr add "$subnet.2/24" dev lan1
    ip -n "$ns_app" link set lan0 up
    ip -n "$ns_lan" link set lan1 up
}
netns_pair_remove() {
    [[ -n ${ns_app:-} ]] && ip netns del "$ns_app" 2>/dev/null
    [[ -n ${ns_rx:-} ]] && ip netns del "$ns_rx" 2>/dev/null
    [[ -n ${ns_lan:-} ]] && ip netns del "$ns_lan" 2>/dev/null
    true
}

# The mount point of a private X socket folder. A machine that never ran an X server has none:
# x11_dir_make makes it as X itself would (in the machine's namespaces), and x11_dir_remove takes
# it away again if it made it and it stayed empty.
x11_dir_make() {
    made_x11_dir=""
    if [[ ! -d /tmp/.X11-unix ]]; then
        mkdir -m 1777 /tmp/.X11-unix || skip "can't make /tmp/.X11-unix"
        made_x11_dir=1
    fi
}
x11_dir_remove() {
    [[ -n ${made_x11_dir:-} ]] && rmdir /tmp/.X11-unix 2>/dev/null
    true
}
# Inside a private mount namespace: an Xvfb whose socket is in a /tmp/.X11-unix of that namespace
# alone, so no other X server on this machine is touched or reached.
#   xvfb_private_start WORK_DIR SCREEN (e.g. 800x600x24)
# sets xvfb_pid and exports DISPLAY.
xvfb_private_start() {
    local work=$1 screen=$2
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || skip "can't mount a private /tmp/.X11-unix"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 100 test -s "$work/display" || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# The GUI tests' parts. The outer part: the tools there, root, a work folder, and a trap that
# takes it away again (after outer_cleanup_more, when the script defines it).
#   outer_begin WHY_ROOT TOOL... (WHY_ROOT e.g. "making network and mount namespaces")
# sets work.
outer_begin() {
    local why=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test installs it)"
    done
    [[ $(id -u) -eq 0 ]] || skip "$why needs root"
    x11_dir_make
    work=$(mktemp -d)
    trap outer_cleanup EXIT
}
outer_cleanup() {
    set +e
    declare -F outer_cleanup_more >/dev/null && outer_cleanup_more
    rm -rf "$work"
    x11_dir_remove
}
# The script again as its inner part (gui ARGS...), in a network namespace without a network (the
# program opens its broadcast socket at start) and a mount namespace of its own; its failure is
# the script's.
inner_run() {
    unshare --net --mount --propagation private bash "$0" --gui "$@"
}
# In the inner part's first lines: the trap that stops the program and Xvfb however it ends,
# without errexit, so a program that already ended can't keep Xvfb running. Extra variables name
# other processes, stopped between the two.
inner_trap() {
    xvfb_pid=""
    app_pid=""
    local stop='set +e; [[ -n "${app_pid:-}" ]] && kill "$app_pid" 2>/dev/null;' var
    for var in "$@"; do
        stop+=" [[ -n \"\${$var:-}\" ]] && kill \"\$$var\" 2>/dev/null;"
    done
    trap "$stop"' [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null; true' EXIT
}
# The program APP in WORK/run, holding a copy of SETTINGS when given, HOME in WORK/home, its
# output in WORK/app.log; sets app_pid.
app_start() { # APP WORK [SETTINGS]
    local app=$1 work=$2
    mkdir -p "$work/run" "$work/home"
    [[ -z ${3:-} ]] || cp "$3" "$work/run/pellmora.INI"
    (cd "$work/run" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "$app") >"$work/app.log" 2>&1 &
    app_pid=$!
}
find_window() { # TITLE (a pattern): sets window to the first visible one
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n "$window" ]]
}
main_window_wait() { # WORK: sets window to the main window
    wait_for 300 find_window '^Pellmora$' || fail "the main window did not come up: $(cat "$1/app.log")"
}
# Sets the caller's WIDTH HEIGHT X Y SCREEN WINDOW (its locals) from WINDOW's geometry, and top:
# without a window manager the window sits at 0,0 without a frame, and the client area (253 x 149
# at 96 dpi) lies below the menu bar. With "96dpi" the width is checked too.
client_geometry() { # WINDOW [96dpi]
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [[ ${2:-} != 96dpi || "$WIDTH" -eq 253 ]] || fail "unexpected window width $WIDTH (not a 96 dpi screen?)"
    top=$((HEIGHT - 149))
}
click() {
    xdotool mousemove --sync "$1" "$2" click 1
    sleep 0.3
}
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
# The program in app_pid ends, with 0; else NOT_ENDED (with "log": and the log), or the exit code
# (AFTER after it) and the log.
app_ended() { # WORK NOT_ENDED [AFTER [log]]
    wait_for 100 app_gone || fail "$2${4:+: $(cat "$1/app.log")}"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [[ "$status" -eq 0 ]] || fail "exit code $status${3:-}: $(cat "$1/app.log")"
}
dialog_gone() { ! find_window '^追加$'; }
# Button2, "追加": "Added PC", Tab, a1b2c3d4e5f6, Enter for OK (top as client_geometry set it).
entry_add() { # [WHERE, after the failures' messages]
    click $((175 + 37)) $((top + 40 + 12))
    wait_for 100 find_window '^追加$' || fail "the entry dialog did not open${1:-}"
    sleep 0.3
    xdotool type --delay 40 "Added PC"
    xdotool key Tab
    xdotool type --delay 40 "a1b2c3d4e5f6"
    xdotool key Return
    wait_for 50 dialog_gone || fail "the entry dialog stayed open${1:-}"
}
