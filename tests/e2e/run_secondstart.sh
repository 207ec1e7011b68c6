#!/usr/bin/env bash
# A second start while the running program has a modal window open: under its own Xvfb (no window
# manager, so the X stacking order is the program's own doing), inside network and mount namespaces
# of its own. The entry dialog is opened, then a second start on the same list must end with 0 and
# leave the dialog above the main window, with the keyboard; then the "入力エラー" box over the
# dialog, and another second start must leave the box on top, the dialog under it, the main window
# under both; then, with a folder at the settings path, a second start while the first one's load
# report is up, before its main window, must end with 0 and raise the report. Exit 77
# (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_secondstart.sh PROGRAM
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

gui() {
    local app=$1 work=$2
    inner_trap

    xvfb_private_start "$work" 800x600x24

    mkdir -p "$work/run" "$work/home"
    chmod 700 "$work/home"
    start() { (cd "$work/${folder:-run}" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "$app"); }
    start >"$work/app.log" 2>&1 &
    app_pid=$!

    local window=""
    main_window_wait "$work"
    local main=$window
    sleep 0.5
    local WIDTH HEIGHT X Y SCREEN WINDOW top
    client_geometry "$main"

    # Where a window is in the stacking order: root's children as xwininfo lists them, top first.
    place() { xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | awk '{print NR, $1}' | grep -i " $(printf '0x%x' "$1")$" | cut -d' ' -f1; }
    second_start() {
        local status=0
        timeout 60 bash -c "$(declare -f start); app='$app' work='$work' folder='${folder:-run}' start" >>"$work/app.log" 2>&1 || status=$?
        [[ "$status" -eq 0 ]] || fail "the second start ended with $status: $(cat "$work/app.log")"
        sleep 0.5
    }
    focused() { [[ $(xdotool getwindowfocus) -eq $1 ]]; }

    # Button2, "追加".
    xdotool mousemove --sync $((175 + 37)) $((top + 40 + 12)) click 1
    wait_for 100 find_window '^追加$' || fail "the entry dialog did not open"
    local dialog=$window
    sleep 0.3
    second_start
    [[ $(place "$dialog") -lt $(place "$main") ]] || fail "the second start raised the main window over its entry dialog"
    wait_for 20 focused "$dialog" || fail "the entry dialog does not have the keyboard after the second start"

    # OK with nothing typed: the "入力エラー" box over the dialog.
    xdotool key Return
    wait_for 100 find_window '^入力エラー$' || fail "the 入力エラー box did not open"
    local box=$window
    sleep 0.3
    second_start
    [[ $(place "$box") -lt $(place "$dialog") && $(place "$dialog") -lt $(place "$main") ]] ||
        fail "after the second start, top first: main $(place "$main"), dialog $(place "$dialog"), box $(place "$box")"
    wait_for 20 focused "$box" || fail "the 入力エラー box does not have the keyboard after the second start"
    kill -0 "$app_pid" 2>/dev/null || fail "the running program ended"

    # A folder at the settings path: the load's report is up before the main window is. A second
    # start there finds this other first start all the same, ends, and raises the report.
    folder=broken
    mkdir -p "$work/broken/pellmora.INI"
    start >>"$work/app.log" 2>&1 &
    local report_pid=$!
    find_report() { window=$(xdotool search --onlyvisible --name '^Pellmora$' 2>/dev/null | grep -vx "$main" | head -n1) && [[ -n "$window" ]]; }
    wait_for 300 find_report || fail "the load's report did not come up: $(cat "$work/app.log")"
    box=$window
    sleep 0.5
    # The other program's window over it first, so the second start is seen raising the report.
    xdotool windowraise "$main"
    sleep 0.3
    [[ $(place "$main") -lt $(place "$box") ]] || fail "the other program's window could not be raised"
    second_start
    [[ $(xdotool search --onlyvisible --name '^Pellmora$' | wc -l) -eq 2 ]] ||
        fail "a second window came up beside the load's report"
    [[ $(place "$box") -lt $(place "$main") ]] || fail "the second start did not raise the load's report"
    wait_for 20 focused "$box" || fail "the load's report does not have the keyboard after the second start"
    kill -0 "$report_pid" 2>/dev/null || fail "the program with the load's report ended"
}

if [[ "${1:-}" == "--gui" ]]; then
    shift
    gui "$@"
    exit 0
fi

app=$1
outer_begin "making network and mount namespaces" Xvfb xdotool xwininfo unshare
inner_run "$app" "$work"
echo "PASS"
