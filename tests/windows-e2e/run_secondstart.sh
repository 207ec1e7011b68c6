#!/usr/bin/env bash
# A second start of pellmora.exe under Wine while the first is busy, on its own Xvfb with a Wine
# session of its own (wine-ns.sh) inside network and mount namespaces the test makes (the program
# sends nothing here):
#   1. the entry dialog open in the first: the second ends with 0, and the dialog, not the main
#      window it disables, is the active window; the same with the "入力エラー" box over the dialog;
#   2. a folder at the settings path: while the first start's load report is up, before its main
#      window, the second ends with 0 and the report is the active window;
#   3. the first stopped, as a hung program is: the second opens its own window, and a later start
#      ends with 0 beside both.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_secondstart.sh PELLMORA_EXE DRIVER_EXE STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine/wine-ns.sh"

inside() {
    local program=$1 driver=$2 state=$3 work=$4
    local first="" second=""
    trap 'set +e; [[ -n ${first:-} ]] && kill -CONT "$first" 2>/dev/null; wine_session_stop' EXIT
    wine_session_start "$state" "$work"

    start() { # starts pellmora.exe in the folder given; app_pid is its process
        (cd "$1" && exec wine "$program") >>"$work/app.log" 2>&1 &
        app_pid=$!
    }
    second_start() { # a start in the folder given that must end with 0
        local status=0
        (cd "$1" && exec timeout 60 wine "$program") >>"$work/app.log" 2>&1 || status=$?
        [[ $status -eq 0 ]] || fail "$2: the start ended with $status: $(cat "$work/app.log")"
    }

    # 1. The entry dialog, then a box over it: the second start activates the topmost of them.
    mkdir -p "$work/dialog"
    start "$work/dialog"
    first=$app_pid
    # The session's first program may take longer in a prefix just made from the template.
    drv wait-main || drv wait-main || fail "the main window did not come up: $(cat "$work/app.log")"
    drv click Button2 || fail "追加 could not be clicked"
    drv wait-dialog 追加 || fail "the entry dialog did not open"
    # The user is in another program when starting the second.
    drv steal-focus || fail "the driver's window did not become the active one"
    second_start "$work/dialog" "beside the entry dialog"
    expect "the active window after a second start beside the entry dialog" "追加" drv foreground
    drv click OK || fail "OK could not be clicked"
    drv wait-box 入力エラー || fail "OK with nothing typed did not show 入力エラー"
    drv steal-focus || fail "the driver's window did not become the active one"
    second_start "$work/dialog" "beside the 入力エラー box"
    expect "the active window after a second start beside the box" "入力エラー" drv foreground
    expect "main windows beside the dialog" "1" drv main-count
    drv dismiss 入力エラー || fail "the box could not be dismissed"
    drv wait-gone-box 入力エラー || fail "the box stayed"
    drv click Cancel || fail "Cancel could not be clicked"
    drv wait-gone-dialog 追加 || fail "the dialog stayed"
    drv close || fail "the main window could not be closed"
    wait_for 300 eval '! kill -0 "$first" 2>/dev/null' || fail "the program did not end after its close"
    first=""

    # 2. A folder at the settings path: the load's report is up before the main window is shown.
    # The second start finds the first all the same, ends, and activates the report.
    mkdir -p "$work/report/pellmora.INI"
    start "$work/report"
    first=$app_pid
    drv wait-box Pellmora || drv wait-box Pellmora || fail "the load's report did not come up: $(cat "$work/app.log")"
    drv steal-focus || fail "the driver's window did not become the active one"
    second_start "$work/report" "beside the load's report"
    expect "the active window after a second start beside the load's report" "Pellmora" drv foreground
    expect "main windows beside the load's report" "0" drv main-count
    drv dismiss Pellmora || fail "the report could not be dismissed"
    drv wait-main || fail "the main window did not come up after the report"
    drv close || fail "the main window could not be closed"
    wait_for 300 eval '! kill -0 "$first" 2>/dev/null' || fail "the program did not end after its close"
    first=""

    # 3. A first start that hangs: the second opens its own window, and a later one ends beside it.
    mkdir -p "$work/hung"
    start "$work/hung"
    first=$app_pid
    drv wait-main || fail "the main window did not come up: $(cat "$work/app.log")"
    kill -STOP "$first"
    start "$work/hung"
    second=$app_pid
    expect "main windows after a second start beside a hung one" "2" drv main-count
    kill -0 "$second" 2>/dev/null || fail "the second start beside a hung one ended"
    second_start "$work/hung" "beside a hung first and its replacement"
    expect "main windows after a later start" "2" drv main-count
    kill -0 "$second" 2>/dev/null || fail "the second start ended with the later one"
    kill -CONT "$first"
    kill "$second" "$first" 2>/dev/null || true
    wait "$second" "$first" 2>/dev/null || true
    first=""
}

if [[ "${1:-}" == "--inside" ]]; then
    shift
    inside "$@"
    exit 0
fi

program=$1
driver=$2
state=$3
wine_outer_begin "$program" "$state" secondstart
wine_inner_run "$program" "$driver" "$state" "$work"
echo "PASS"
