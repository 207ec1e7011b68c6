#!/usr/bin/env bash
# The questions at close and the window after a load that failed, in pellmora.exe under Wine, on
# its own Xvfb with a Wine session of its own (wine-ns.sh) inside network and mount namespaces the
# test makes (the program sends nothing here):
#   1. a file another program changed since the load: the question has はい, いいえ and キャンセル;
#      the close box and キャンセル keep the window and the next close asks again; いいえ closes
#      without writing;
#   2. a list too large to read: reported in a box in the middle of the screen before the window
#      comes up; after an add, いいえ at the close closes without writing;
#   3. a folder at the settings path: the report in the middle of the screen, then WakeOnLan, 変更
#      and 削除 greyed on the buttons and in the menus, 変更 refused; the close ends with 0.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_questions.sh PELLMORA_EXE DRIVER_EXE DATA_DIR STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine/wine-ns.sh"

# Command states with no row selected: buttons, then the menu items.
S0="Button1=0 Button2=1 Button3=0 Button4=0 WakeOnLan1=0 N5=1 N6=0 N7=0 N2=1"

inside() {
    local program=$1 driver=$2 data=$3 state=$4 work=$5
    trap 'wine_session_stop' EXIT
    wine_session_start "$state" "$work"

    start() { # starts pellmora.exe in the folder given; app_pid is its process
        (cd "$1" && exec wine "$program") >>"$work/app.log" 2>&1 &
        app_pid=$!
    }
    ended() { # waits for the program's end and checks its exit status
        local status=0
        wait_for 300 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not end after $1"
        wait "$app_pid" || status=$?
        [[ $status -eq 0 ]] || fail "exit status $status after $1: $(cat "$work/app.log")"
    }
    running() {
        sleep 0.5
        kill -0 "$app_pid" 2>/dev/null || fail "$1 closed the window"
        drv wait-gone-box Pellmora || fail "the box stayed after $1"
    }
    question() { # closes the main window; the question comes, with its three buttons
        drv close || fail "the main window could not be closed"
        drv wait-box Pellmora || fail "$1 did not ask"
        local box
        box=$(drv box Pellmora)
        [[ $box == *"$2"* && $box == *$'\nicon=1\n'* && $box == *$'button=6 '* && $box == *$'button=7 '* &&
            $box == *$'button=2 '* ]] || fail "the question of $1:"$'\n'"$box"
    }
    centred() { # the box titled Pellmora stands in the middle of the screen
        local geometry screen
        geometry=$(drv geometry-box Pellmora) || fail "$1: no box"
        screen=$(drv screen) || fail "the screen's size could not be read"
        local w h x y sw sh
        IFS='x+' read -r w h x y <<<"$geometry"
        IFS='x' read -r sw sh <<<"$screen"
        local dx=$((x + w / 2 - sw / 2)) dy=$((y + h / 2 - sh / 2))
        ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) ||
            fail "$1: the box stands at $geometry, not in the middle of the $screen screen"
    }
    x_focused() {
        local focus
        focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
        xdotool search --name "^$1\$" 2>/dev/null | grep -qx "$focus"
    }
    add() { # 追加 through the dialog: a name and an address typed, then OK
        drv click Button2 || fail "追加 could not be clicked"
        drv wait-dialog 追加 || fail "the 追加 dialog did not open"
        local window
        window=$(xdotool search --name '^追加$' | head -n1)
        xdotool windowfocus --sync "$window"
        wait_for 50 x_focused 追加 || fail "the 追加 dialog did not get the keyboard"
        xdotool type --delay 60 "New PC"
        xdotool key --delay 60 Tab
        xdotool type --delay 60 "001b2c3d4e5f"
        xdotool key --delay 60 Return
        drv wait-gone-dialog 追加 || fail "the dialog stayed open after OK"
    }
    local changed='は他のプログラムによって変更されています。上書きしますか？'

    # 1. A file another program changed since the load.
    mkdir -p "$work/changed"
    cp "$data/pellmora.INI" "$work/changed/pellmora.INI"
    start "$work/changed"
    # The session's first program may take longer in a prefix just made from the template.
    drv wait-main || drv wait-main || fail "the main window did not come up: $(cat "$work/app.log")"
    drv select 0 || fail "the first row could not be selected"
    drv click Button4 || fail "削除 could not be clicked"
    printf '[Other]\r\nKey=theirs\r\n' >>"$work/changed/pellmora.INI"
    cp "$work/changed/pellmora.INI" "$work/theirs.INI"
    question "closing over a changed file" "pellmora.INI $changed"
    drv dismiss Pellmora closebox || fail "the question's close box could not be pressed"
    running "the question's close box"
    question "closing again over a changed file" "pellmora.INI $changed"
    drv dismiss Pellmora cancel || fail "キャンセル could not be pressed"
    running "キャンセル"
    cmp "$work/changed/pellmora.INI" "$work/theirs.INI" || fail "キャンセル wrote the file"
    question "the third close over a changed file" "pellmora.INI $changed"
    drv dismiss Pellmora no || fail "いいえ could not be pressed"
    ended "いいえ over a changed file"
    cmp "$work/changed/pellmora.INI" "$work/theirs.INI" || fail "いいえ wrote the file"

    # 2. A list too large to read.
    mkdir -p "$work/large"
    cp "$data/pellmora.INI" "$work/large/pellmora.INI"
    truncate -s $(((64 << 20) + 1)) "$work/large/pellmora.INI"
    local before
    before=$(stat -c '%s %Y' "$work/large/pellmora.INI")
    start "$work/large"
    drv wait-box Pellmora || fail "a list too large to read was not reported"
    centred "the report of a list too large"
    drv dismiss Pellmora || fail "the report could not be dismissed"
    drv wait-main || fail "the main window did not come up after the report"
    add
    question "closing over an unread list" "の内容は読み込まれていません。保存すると、この一覧で置き換えられます。置き換えますか？"
    drv dismiss Pellmora no || fail "いいえ could not be pressed"
    ended "いいえ over an unread list"
    [[ $(stat -c '%s %Y' "$work/large/pellmora.INI") == "$before" ]] || fail "いいえ wrote the unread list"

    # 3. A folder at the settings path.
    mkdir -p "$work/folder/pellmora.INI/inside"
    start "$work/folder"
    drv wait-box Pellmora || fail "a folder at the settings path was not reported"
    centred "the report of a folder at the settings path"
    drv dismiss Pellmora || fail "the report could not be dismissed"
    drv wait-main || fail "the main window did not come up after the report"
    expect "the states after a load that failed" "$S0" drv states
    local status=0
    drv click Button3 || status=$?
    [[ $status -eq 3 ]] || fail "変更 was not refused as disabled (driver status $status)"
    drv close || fail "the main window could not be closed"
    ended "the close after a load that failed"
    [[ -d "$work/folder/pellmora.INI/inside" ]] || fail "the folder at the settings path changed"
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
wine_outer_begin "$program" "$state" questions
wine_inner_run "$program" "$driver" "$data" "$state" "$work"
echo "PASS"
