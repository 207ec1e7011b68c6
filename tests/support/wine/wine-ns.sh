# Sourced by the Wine end-to-end scripts: a Wine session of the test's own inside the network
# namespace the test made.
#
# Wine makes every socket in its wineserver process, so a datagram leaves from the network
# namespace of the wineserver, not from that of the program that sends it. The session therefore
# starts its own wineserver inside the test's namespace, for a prefix made for this run alone and
# with its socket under a TMPDIR of this run (Debian's Wine keeps the server's directory in
# $TMPDIR and names it in $WINEPREFIX/wineserver), and checks before anything runs that this
# server, in the test's namespace, is the one the programs will reach. The X server's socket
# directory is private to the session's mount namespace.

# shellcheck source=../shell/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell/helpers.sh"

# Wine with its 64-bit loader, the namespace tools and the tools named, and root.
wine_require_tools() {
    for tool in wine wineserver ip unshare flock "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test installs it)"
    done
    [[ -x /usr/lib/wine/wine64 ]] || command -v wine64 >/dev/null ||
        skip "Wine's 64-bit loader is not installed (the package wine64)"
    [[ $(id -u) -eq 0 ]] || skip "making network namespaces needs root"
}

# In the machine's namespaces: the tools, the rights, and the mount points the sessions cover.
wine_require() {
    wine_require_tools Xvfb xdotool
    x11_dir_make
}
wine_unrequire() {
    x11_dir_remove
}

# Inside the test's network namespace and a private mount namespace:
#   wine_session_start STATE_DIR WORK_DIR
# starts Xvfb, gives this run a fresh Wine prefix in WORK_DIR (from a template made once in
# STATE_DIR: a prefix takes a while to make) and starts its wineserver; DISPLAY, WINEPREFIX and
# the rest are exported. wine_session_stop ends the server and the X server.
wine_session_start() {
    local state=$1 work=$2
    wine_env "$work"
    wine_x_start "$work"
    wine_prefix "$state" "$work"
    wine_server_start "$WINEPREFIX" "$work"
}

wine_env() {
    local work=$1
    export WINEARCH=win64 WINEDEBUG=-all
    # No Mono or Gecko prompts, and no menu entries or file associations written to the desktop.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # Wine links the profile's folders to these; keep them inside the test.
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
    export XDG_RUNTIME_DIR=$work/home TMPDIR=$work/tmp
    mkdir -p "$HOME" "$TMPDIR"
    unset DISPLAY WAYLAND_DISPLAY
}

wine_x_start() {
    local work=$1
    xvfb_private_start "$work" 1024x768x24
}

wine_prefix() {
    local state=$1 work=$2
    local template=$state/wine-template
    {
        flock 9
        if [[ ! -f $template/.pellmora-ready ]]; then
            echo "making the Wine prefix template $template (once per build tree)"
            rm -rf "$template"
            mkdir -p "$template"
            # A server that ends a second after the last program, saving the registry.
            wine_server_start "$template" "$work" -p1
            if ! WINEPREFIX=$template wineboot -i >"$work/wineboot.log" 2>&1 </dev/null; then
                cat "$work/wineboot.log" >&2
                fail "wineboot could not make the prefix"
            fi
            wait_for 600 wine_server_gone || fail "the template's wineserver did not end"
            wineserver_pid=""
            rm -f "$template/wineserver"
            touch "$template/.pellmora-ready"
        fi
    } 9>"$state/wine-template.lock"

    # The run's prefix: the template's large files linked, everything Wine may rewrite in place
    # (registry, .ini files and other small files) copied.
    export WINEPREFIX=$work/prefix
    rm -rf "$WINEPREFIX"
    cp -al "$template" "$WINEPREFIX"
    find "$WINEPREFIX" -type f \( -size -64k -o -name '*.reg' \) -print0 |
        xargs -0 -r sh -c 'for f; do cp -p "$f" "$f.copy" && mv "$f.copy" "$f"; done' sh
    rm -f "$WINEPREFIX/.pellmora-ready" "$WINEPREFIX/wineserver"
    # Wine linked the profile's folders (Documents, Desktop, ...) to the HOME of the run that made
    # the template, which another run may have removed since: here they lead to this run's HOME.
    find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
        xargs -0 -r sh -c 'for link; do ln -sfn "$HOME" "$link"; done' sh
}

wine_session_stop() {
    wine_server_stop
    if [[ -n ${xvfb_pid:-} ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}

# Starts the wineserver of a prefix in the foreground of a background job (persistent, or with
# the -pN given), and checks it.
wine_server_start() {
    local prefix=$1 work=$2 persist=${3:--p}
    wineserver_prefix=$prefix
    WINEPREFIX=$prefix wineserver -f "$persist" >"$work/wineserver.log" 2>&1 </dev/null &
    wineserver_pid=$!
    # The name of the server's directory, which every program of this prefix reads.
    server_up() { # the server holds its lock and listens on the socket beside it
        local lock
        lock=$(find "/proc/$wineserver_pid/fd" -lname '*/server-*/lock' -printf '%l\n' 2>/dev/null | head -n1)
        [[ -s $prefix/wineserver && -n $lock && -S ${lock%/lock}/socket ]]
    }
    wait_for 100 server_up || fail "the wineserver did not start: $(cat "$work/wineserver.log")"
    wine_check_server "$prefix" "$wineserver_pid"
}

# The wineserver that the programs of the prefix reach is the given process, and it runs in this
# network namespace.
wine_check_server() {
    local prefix=$1 pid=$2 mine server reached serving
    mine=$(readlink /proc/self/ns/net)
    server=$(readlink "/proc/$pid/ns/net") || fail "the wineserver (pid $pid) is gone"
    [[ $server == "$mine" ]] || fail "the wineserver runs in network namespace $server, not in the test's $mine"
    reached=$(cd "${TMPDIR:-/tmp}/$(cat "$prefix/wineserver")" && pwd -P)
    # The server holds the lock file in the directory of its socket.
    serving=$(find "/proc/$pid/fd" -lname "$reached/server-*/lock" 2>/dev/null)
    [[ -n $serving ]] || fail "the prefix names the server directory $reached, which the wineserver $pid does not hold"
    echo "wineserver $pid serves $prefix from the test's network namespace $mine"
}

wine_server_gone() { ! kill -0 "$wineserver_pid" 2>/dev/null; }

wine_server_stop() {
    if [[ -n ${wineserver_pid:-} ]]; then
        WINEPREFIX=$wineserver_prefix wineserver -k 2>/dev/null || kill "$wineserver_pid" 2>/dev/null || true
        wait "$wineserver_pid" 2>/dev/null || true
        wineserver_pid=""
    fi
}

# The fonts the program's windows use, in the session's prefix (its server running): Wine's own
# Tahoma and Marlett (the glyphs of the title bars' buttons), which Debian ships outside every
# folder Wine looks in, copied into the prefix's Fonts folder, and IPAGothic (fonts-ipafont-gothic) linked behind it for the Japanese captions.
# Called with the locale of the session's programs set.
wine_fonts() {
    local fonts=$WINEPREFIX/drive_c/windows/Fonts font
    mkdir -p "$fonts"
    # The link names its font by file, which Wine looks for in that folder. Only one copy of
    # IPAGothic: of two files with one face Wine keeps the newer, and the link would miss.
    for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
        /usr/share/wine/fonts/marlett.ttf /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf; do
        [[ -f $font ]] || fail "$font is missing (the packages wine and fonts-ipafont-gothic)"
        cp "$font" "$fonts/"
    done
    # When a program's code page differs from the one the prefix last ran with, Wine rewrites the
    # links of Tahoma and the other UI fonts with its defaults for that code page (fonts not here).
    # So the caller sets the locale of all the session's programs (LC_ALL) first, and the link is
    # made after that rewrite. It names the file alone: Wine matches a family by its name in the
    # locale's language (IPAゴシック in Japanese). Wine's regedit reads a hex(7) value of a .reg
    # file as bytes, not UTF-16: reg add.
    wine reg add \
        'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
        /t REG_MULTI_SZ /d 'ipag.ttf' /f >/dev/null 2>&1 || fail "the font link could not be made"
}

# The scripts' driver (DRIVER_EXE in $driver, its errors in $work/driver.log) and their check on
# its output: real input and posted clicks take effect a moment later, so a few seconds are given.
drv() { wine "$driver" "$@" 2>>"$work/driver.log"; }
expect() { # what, expected, then the command whose output must become it
    local what=$1 want=$2 got
    shift 2
    for _ in $(seq 50); do
        got=$("$@") && [[ $got == "$want" ]] && return 0
        sleep 0.1
    done
    fail "$what:"$'\n'"got:      ${got//$'\n'/ | }"$'\n'"expected: ${want//$'\n'/ | }"
}

# In the machine's namespaces, the outer part's start: the program built, the tools and rights,
# and an empty work folder of the run's.
#   wine_outer_begin PROGRAM STATE_DIR NAME
# sets work (STATE_DIR/NAME-work).
wine_outer_begin() {
    [[ -n $1 && -f $1 ]] || skip "pellmora.exe is not part of this build"
    wine_require
    work=$2/$3-work
    rm -rf "$work"
    mkdir -p "$work"
}
# The script again as its inner part (inside ARGS...) in a network namespace without a network
# and a mount namespace of its own; its failure is the script's.
wine_inner_run() {
    trap 'wine_unrequire' EXIT
    unshare --net --mount --propagation private bash "$0" --inside "$@"
}
# The same in a network namespace of the test's own, made here with lo up.
#   wine_inner_run_netns NAME ARGS...
wine_inner_run_netns() {
    ns="pellmora-wine-$1-$$"
    shift
    trap 'ip netns del "$ns" 2>/dev/null; wine_unrequire' EXIT
    ip netns add "$ns" 2>/dev/null || skip "can't make a network namespace (ip netns add refused)"
    ip -n "$ns" link set lo up
    ip netns exec "$ns" unshare --mount --propagation private bash "$0" --inside "$@"
}
