#!/usr/bin/env bash
# The program from the keyboard, as a user drives it, with real X input from xdotool under its own
# Xvfb (no window manager), inside network and mount namespaces of its own:
#   - Alt pressed and released alone highlights the first menu title (the menu bar's pixels change
#     there and nowhere else), and Escape takes the highlight away again;
#   - in the entry dialog a digit typed over the same selected digit ("00", the last 0 selected,
#     0 typed) moves on to the next field, so the digits typed next go there;
#   - F10 opens the first menu, so Down and Enter choose "終了", which saves the list and ends the
#     program with 0.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_keys.sh PROGRAM DATA_DIR
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

gui() {
    local app=$1 work=$2 data=$3
    inner_trap
    xvfb_private_start "$work" 800x600x24

    app_start "$app" "$work" "$data/pellmora.INI"

    local window=""
    main_window_wait "$work"
    local main=$window
    xdotool windowfocus --sync "$main"
    sleep 0.5
    local WIDTH HEIGHT X Y SCREEN WINDOW top
    client_geometry "$main"
    # The pointer away from the window, so nothing is highlighted under it.
    xdotool mousemove --sync 790 590

    # The menu bar as drawn: the first title (the left third) and the rest.
    menubar() { # NAME
        import -window root -crop "${WIDTH}x${top}+${X}+${Y}" +repage "$work/bar-$1.png"
        convert "$work/bar-$1.png" -crop 50x100%+0+0 +repage "$work/title-$1.png"
        convert "$work/bar-$1.png" -crop "$((WIDTH - 70))x100%+70+0" +repage "$work/rest-$1.png"
    }
    differ() { # A B: how many pixels differ
        compare -metric AE "$1" "$2" null: 2>&1 || true
    }
    menubar before
    xdotool key alt
    sleep 0.5
    menubar alt
    [[ $(differ "$work/title-before.png" "$work/title-alt.png") -gt 0 ]] ||
        fail "Alt alone highlighted no menu title (see $work/bar-alt.png)"
    [[ $(differ "$work/rest-before.png" "$work/rest-alt.png") -eq 0 ]] ||
        fail "Alt alone changed more than the first menu title (see $work/bar-alt.png)"
    xdotool key Escape
    sleep 0.5
    menubar escape
    [[ $(differ "$work/title-before.png" "$work/title-escape.png") -eq 0 ]] ||
        fail "Escape left the menu title highlighted (see $work/bar-escape.png)"

    # Button2, "追加": "00", back to the field, the last digit selected, the same digit again.
    xdotool mousemove --sync $((X + 175 + 37)) $((Y + top + 40 + 12)) click 1
    wait_for 100 find_window '^追加$' || fail "the entry dialog did not open"
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool type --delay 60 "Same digit"
    xdotool key --delay 60 Tab
    xdotool type --delay 60 "00"
    xdotool key --delay 60 shift+Tab End shift+Left
    xdotool type --delay 60 "0"
    # Had the focus stayed, the full field would refuse these and the dialog would not close.
    xdotool type --delay 60 "1b2c3d4e5f"
    xdotool key Return
    wait_for 50 dialog_gone || fail "the same digit over the selected digit did not move on: the dialog stayed open"
    xdotool windowfocus --sync "$main"
    sleep 0.3
    xdotool mousemove --sync 790 590

    # F10, Down, Enter: "ファイル" -> "終了".
    xdotool key --delay 150 F10 Down Return
    app_ended "$work" "F10, Down and Enter did not choose 終了"
}

if [[ "${1:-}" == "--gui" ]]; then
    shift
    gui "$@"
    exit 0
fi

app=$1
data=$2
outer_begin "making network namespaces" Xvfb xdotool unshare import compare convert
unshare --net true 2>/dev/null || skip "can't make a network namespace (unshare --net refused)"

inner_run "$app" "$work" "$data"

ini=$(tr -d '\r' <"$work/run/pellmora.INI")
expected=$'[Settings]\nComputerCount=4\n[ComputerInfo1]\nComputerName=Alpha\nMacAddress=001B213A4F5C\n'
expected+=$'[ComputerInfo2]\nComputerName=Bravo\nMacAddress=00E04C680001\n[ComputerInfo3]\nComputerName=Charlie\n'
expected+=$'MacAddress=0011223344AA\n[ComputerInfo4]\nComputerName=Same digit\nMacAddress=001B2C3D4E5F'
[[ "$ini" == "$expected" ]] || fail "settings file after 終了:"$'\n'"$ini"
echo "PASS"
