#!/usr/bin/env bash
# pellmora.exe under Wine, the window and the dialog as a user sees them: on its own Xvfb, inside a
# network namespace of the test's own with its own wineserver there (wine-ns.sh), with Wine's
# Tahoma in the prefix.
#   1. The entry dialog: a digit typed over the same selected digit, and the same two characters
#      pasted over a field's selected text, move on to the next field; a key a full field with
#      nothing selected refuses moves nothing.
#   2. A maximize, a restore and a drag of the frame's corner: the four buttons are drawn at their
#      new places (screenshots of each button's area, read back as pixels, against the first one),
#      not left blank.
#   3. At 144 dpi the client area and the buttons scale by Tahoma's text height there (19 pixels)
#      to the design's 13: 370 x 218.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_window.sh PELLMORA_EXE DRIVER_EXE STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine/wine-ns.sh"

inside() {
    local program=$1 driver=$2 state=$3 work=$4
    trap 'wine_session_stop' EXIT
    wine_session_start "$state" "$work"
    wine_fonts
    # No window manager runs: Wine places and sizes the X windows itself and draws their frames, so
    # a maximize and a drag of the corner change what is on the screen.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
        fail "Wine's windows could not be made unmanaged"

    start() {
        (cd "$1" && exec wine "$program") >>"$work/app.log" 2>&1 &
        app_pid=$!
        drv wait-main || fail "the main window did not come up: $(cat "$work/app.log")"
    }
    ended() {
        local status=0
        wait_for 300 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not end"
        wait "$app_pid" || status=$?
        [[ $status -eq 0 ]] || fail "exit status $status: $(cat "$work/app.log")"
    }
    x_focused() {
        local focus
        focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
        xdotool search --name "^$1\$" 2>/dev/null | grep -qx "$focus"
    }
    up() { # the window of this caption has the keyboard (no window manager gives it)
        xdotool windowfocus --sync "$(xdotool search --name "^$1\$" | head -n1)"
        wait_for 50 x_focused "$1" || fail "the $1 window did not get the keyboard"
    }
    key() {
        xdotool key --delay 60 "$@"
        sleep 0.1
    }
    typed() {
        xdotool type --delay 60 "$1"
        sleep 0.1
    }
    # A button's area on the screen as pixels, the pointer far from it.
    button_pixels() { # NAME FILE
        local x y w h
        read -r x y w h < <(drv rect "$1") || fail "no control $1"
        import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
    }
    # How many colours an image holds: a drawn button has its frame, face and caption.
    colours() { convert "$1" -format %k info:; }
    buttons_drawn() { # WHEN: each button's area looks as it did at the start
        local name
        for name in Button1 Button2 Button3 Button4; do
            button_pixels "$name" "$work/$name-$1.png"
            [[ $(colours "$work/$name-$1.png") -ge 3 ]] || return 1
            compare -metric AE "$work/$name-start.png" "$work/$name-$1.png" null: 2>/dev/null || return 1
        done
    }

    command -v import >/dev/null && command -v compare >/dev/null ||
        skip "ImageMagick's import and compare are not installed"
    mkdir -p "$work/app"
    cp "$here/data/pellmora.INI" "$work/app/pellmora.INI"
    start "$work/app"
    up Pellmora
    xdotool mousemove --sync 1020 760

    # 1. The entry dialog.
    drv click Button2 || fail "追加 could not be clicked"
    drv wait-dialog 追加 || fail "the dialog did not open"
    up 追加
    typed "PC"
    key Tab
    typed "00"
    expect "two digits move on" $'name=PC\nmac=[00] [] [] [] [] []\nfocus=MacEdit2' drv dialog 追加
    # Back to the first field (its text selected), the last digit alone selected, the same digit.
    key shift+Tab End shift+Left
    typed "0"
    expect "the same digit over the selected digit" $'name=PC\nmac=[00] [] [] [] [] []\nfocus=MacEdit2' \
        drv dialog 追加
    # A full field with nothing selected refuses the key, and the focus stays.
    key shift+Tab End
    typed "0"
    expect "a refused key" $'name=PC\nmac=[00] [] [] [] [] []\nfocus=MacEdit1' drv dialog 追加
    # The same two characters pasted over the field's selected text (Shift+Insert).
    drv clip 00 || fail "the clipboard could not be set"
    key shift+Tab Tab
    key shift+Insert
    if [[ $(drv dialog 追加) == *focus=MacEdit1 ]]; then
        fail "the same two characters pasted over the selected text did not move on: $(drv dialog 追加 | tr '\n' '|')"
    fi
    expect "pasted over the selected text" $'name=PC\nmac=[00] [] [] [] [] []\nfocus=MacEdit2' drv dialog 追加
    drv click Cancel || fail "Cancel could not be clicked"
    drv wait-gone-dialog 追加 || fail "Cancel did not close the dialog"

    # 2. The buttons after the window's size changes.
    up Pellmora
    xdotool mousemove --sync 1020 760
    sleep 0.5
    local name
    for name in Button1 Button2 Button3 Button4; do
        button_pixels "$name" "$work/$name-start.png"
        [[ $(colours "$work/$name-start.png") -ge 3 ]] || fail "$name is not drawn at the start"
    done
    import -window root "$work/screen-start.png"
    local client
    client=$(drv client-main)
    drv size-main maximize
    wait_for 50 eval '[[ $(drv client-main) != "$client" ]]' || fail "the window was not maximized"
    # The pointer rests on the list, away from the buttons.
    xdotool mousemove --sync 5 760
    sleep 1
    import -window root "$work/screen-maximized.png"
    wait_for 30 buttons_drawn maximized || fail "a button is not drawn after the maximize (see $work/screen-maximized.png)"
    drv size-main restore
    wait_for 50 eval '[[ $(drv client-main) == "$client" ]]' || fail "the window was not restored"
    xdotool mousemove --sync 1020 760
    sleep 1
    wait_for 30 buttons_drawn restored || fail "a button is not drawn after the restore"
    # A drag of the frame's bottom-right corner, 150 pixels right and 100 down.
    local geometry w h x y
    geometry=$(drv geometry-main)
    [[ $geometry =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || fail "no geometry: $geometry"
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    xdotool mousemove --sync $((x + w - 2)) $((y + h - 2)) mousedown 1
    sleep 0.3
    xdotool mousemove --sync $((x + w + 70)) $((y + h + 50))
    sleep 0.2
    xdotool mousemove --sync $((x + w + 148)) $((y + h + 98)) mouseup 1
    wait_for 50 eval '[[ $(drv client-main) != "$client" ]]' || fail "the corner's drag did not resize the window"
    xdotool mousemove --sync 1020 760
    sleep 1
    import -window root "$work/screen-dragged.png"
    wait_for 30 buttons_drawn dragged || fail "a button is not drawn after the corner's drag (see $work/screen-dragged.png)"
    drv close
    ended

    # 3. At 144 dpi.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
        fail "the DPI could not be set"
    start "$work/app"
    expect "the client area at 144 dpi" "370x218" drv client-main
    expect "Button1 at 144 dpi" "110 37" eval 'drv rect Button1 | cut -d" " -f3-'
    import -window root "$work/screen-144dpi.png"
    drv close
    ended
}

if [[ "${1:-}" == "--inside" ]]; then
    shift
    inside "$@"
    exit 0
fi

program=$1
driver=$2
state=$3
wine_outer_begin "$program" "$state" window
wine_inner_run_netns window "$program" "$driver" "$state" "$work"
echo "PASS"
