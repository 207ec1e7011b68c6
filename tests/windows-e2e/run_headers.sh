#!/usr/bin/env bash
# pellmora.exe under Wine over a list whose section headers Windows reads in its own way:
# "[Settings] ;]", "[ComputerInfo1] ; [2F]", a Shift-JIS comment whose 転 holds the byte of "]"
# (93 5D), and "[ComputerInfo3" without its "]". On its own Xvfb with a Wine session of its own
# (wine-ns.sh) inside network and mount namespaces the test makes (the program sends nothing
# here): the three rows load; after the first is deleted and the window closed, the other two are
# in the first two sections, the third stays, every header line keeps its bytes and no section is
# added.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_headers.sh PELLMORA_EXE DRIVER_EXE DATA_DIR STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine/wine-ns.sh"

inside() {
    local program=$1 driver=$2 data=$3 state=$4 work=$5
    trap 'wine_session_stop' EXIT
    wine_session_start "$state" "$work"


    mkdir -p "$work/run"
    cp "$data/headers.INI" "$work/run/pellmora.INI"
    (cd "$work/run" && exec wine "$program") >>"$work/app.log" 2>&1 &
    local app_pid=$!
    # The session's first program may take longer in a prefix just made from the template.
    drv wait-main || drv wait-main || fail "the main window did not come up: $(cat "$work/app.log")"
    expect "rows from the settings file" $'Alpha\nBravo\nCharlie' drv rows
    drv select 0
    drv click Button4 || fail "削除 could not be clicked"
    expect "rows after the delete" $'Bravo\nCharlie' drv rows
    drv close || fail "the main window could not be closed"
    wait_for 300 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not end after its close"
    local status=0
    wait "$app_pid" || status=$?
    [[ $status -eq 0 ]] || fail "exit status $status: $(cat "$work/app.log")"
    cmp "$work/run/pellmora.INI" "$data/headers-after-delete.INI" ||
        fail "settings file after the delete:"$'\n'"$(od -c "$work/run/pellmora.INI" | head -40)"
}

if [[ "${1:-}" == "--inside" ]]; then
    shift
    inside "$@"
    exit 0
fi

program=$1
driver=$2
data=$3
state=$4
wine_outer_begin "$program" "$state" headers
wine_inner_run "$program" "$driver" "$data" "$state" "$work"
echo "PASS"
