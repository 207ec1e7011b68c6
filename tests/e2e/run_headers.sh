#!/usr/bin/env bash
# A list whose section headers Windows reads in its own way: "[Settings] ;]", "[ComputerInfo1] ;
# [2F]", a Shift-JIS comment whose 転 holds the byte of "]" (93 5D), and "[ComputerInfo3" without
# its "]". The program, under its own Xvfb, deletes the first row and quits with "ファイル" ->
# "終了": the other two rows go into the first two sections, the third stays, every header line
# keeps its bytes and no section is added.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_headers.sh PROGRAM DATA_DIR
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

gui() {
    local app=$1 work=$2 data=$3
    xvfb_pid=""
    app_pid=""
    trap 'set +e; [[ -n "${app_pid:-}" ]] && kill "$app_pid" 2>/dev/null; [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null; true' EXIT

    xvfb_private_start "$work" 800x600x24
    mkdir -p "$work/run" "$work/home"
    cp "$data/headers.INI" "$work/run/pellmora.INI"
    (cd "$work/run" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "$app") >"$work/app.log" 2>&1 &
    app_pid=$!

    local window=""
    find_window() { window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n "$window" ]]; }
    wait_for 300 find_window '^Pellmora$' || fail "the main window did not come up: $(cat "$work/app.log")"
    sleep 0.5
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ "$WIDTH" -eq 253 ]] || fail "unexpected window width $WIDTH (not a 96 dpi screen?)"
    local top=$((HEIGHT - 149))
    click() {
        xdotool mousemove --sync "$1" "$2" click 1
        sleep 0.3
    }

    # The first row, then Button4, "削除"; then "ファイル" -> "終了".
    click 40 $((top + 7))
    click $((175 + 37)) $((top + 96 + 12))
    click 20 $((top / 2))
    click 45 $((top + 10))

    app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
    wait_for 100 app_gone || fail "the program did not end after 終了"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [[ "$status" -eq 0 ]] || fail "exit code $status: $(cat "$work/app.log")"
}

if [[ "${1:-}" == "--gui" ]]; then
    shift
    gui "$@"
    exit 0
fi

app=$1
data=$2
for tool in Xvfb xdotool unshare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test installs it)"
done
[[ $(id -u) -eq 0 ]] || skip "making network and mount namespaces needs root"

x11_dir_make
work=$(mktemp -d)
cleanup() {
    set +e
    rm -rf "$work"
    x11_dir_remove
}
trap cleanup EXIT

# Its own network namespace: the program opens its broadcast socket at start, and sends nothing here.
unshare --net --mount --propagation private bash "$0" --gui "$app" "$work" "$data"
cmp "$work/run/pellmora.INI" "$data/headers-after-delete.INI" ||
    fail "settings file after the delete:"$'\n'"$(od -c "$work/run/pellmora.INI" | head -40)"
echo "PASS"
