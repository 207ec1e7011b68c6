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
    inner_trap

    xvfb_private_start "$work" 800x600x24
    app_start "$app" "$work" "$data/headers.INI"

    local window=""
    main_window_wait "$work"
    sleep 0.5
    local WIDTH HEIGHT X Y SCREEN WINDOW top
    client_geometry "$window" 96dpi

    # The first row, then Button4, "削除"; then "ファイル" -> "終了".
    click 40 $((top + 7))
    click $((175 + 37)) $((top + 96 + 12))
    click 20 $((top / 2))
    click 45 $((top + 10))

    app_ended "$work" "the program did not end after 終了"
}

if [[ "${1:-}" == "--gui" ]]; then
    shift
    gui "$@"
    exit 0
fi

app=$1
data=$2
outer_begin "making network and mount namespaces" Xvfb xdotool unshare
inner_run "$app" "$work" "$data"
cmp "$work/run/pellmora.INI" "$data/headers-after-delete.INI" ||
    fail "settings file after the delete:"$'\n'"$(od -c "$work/run/pellmora.INI" | head -40)"
echo "PASS"
