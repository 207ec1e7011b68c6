#!/usr/bin/env bash
# The questions at close and the window after a load that failed, in the real program under its own
# Xvfb (no window manager), inside network and mount namespaces of its own:
#   1. a file another program changed since the load: いいえ closes without writing; キャンセル
#      (Escape, and Enter, the default) keeps the window and asks again at the next close;
#   2. a list too large to read: reported in a box in the middle of the screen before the window
#      comes up; after an add, いいえ closes without writing;
#   3. a folder at the settings path: the report in the middle of the screen, then WakeOnLan, 変更
#      and 削除 greyed, 追加 not, and 変更 does nothing; closing writes nothing and ends with 0.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_questions.sh PROGRAM DATA_DIR
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

gui() {
    local app=$1 work=$2 data=$3
    inner_trap
    xvfb_private_start "$work" 800x600x24
    mkdir -p "$work/home"

    local window="" main="" top=0
    start() { # FOLDER: the program in that working folder
        (cd "$1" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "$app") >>"$work/app.log" 2>&1 &
        app_pid=$!
        main=""
    }
    find_box() { # a window titled Pellmora that is not the main window
        window=$(xdotool search --onlyvisible --name '^Pellmora$' 2>/dev/null | grep -vx "${main:-none}" | head -n1) &&
            [[ -n "$window" ]]
    }
    main_up() { # the main window alone, no box beside it
        wait_for 300 find_window '^Pellmora$' || fail "$1: $(cat "$work/app.log")"
        sleep 0.5
        [[ $(xdotool search --onlyvisible --name '^Pellmora$' 2>/dev/null | wc -l) -eq 1 ]] || fail "$1: a box is up"
        main=$window
        local WIDTH HEIGHT X Y SCREEN WINDOW
        client_geometry "$main" 96dpi
    }
    box_up() { # a box titled Pellmora has the keyboard (no window manager gives it)
        wait_for 300 find_box || fail "$1"
        sleep 0.3
        xdotool windowfocus --sync "$window"
        sleep 0.2
    }
    centred() { # the box in $window stands in the middle of the 800 x 600 screen
        local WIDTH HEIGHT X Y SCREEN WINDOW
        eval "$(xdotool getwindowgeometry --shell "$window")"
        local dx=$((X + WIDTH / 2 - 400)) dy=$((Y + HEIGHT / 2 - 300))
        ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) ||
            fail "$1: the box stands at $X,$Y, ${WIDTH}x$HEIGHT, not in the middle of the screen"
    }
    quit() { # "ファイル" -> "終了"
        click 20 $((top / 2))
        click 45 $((top + 10))
    }
    ended() { app_ended "$work" "the program did not end after $1" " after $1"; }
    running() {
        sleep 0.5
        kill -0 "$app_pid" 2>/dev/null || fail "$1 closed the window"
        wait_for 100 main_alone || fail "$1 left a box up"
    }
    main_alone() { [[ $(xdotool search --onlyvisible --name '^Pellmora$' 2>/dev/null | wc -l) -eq 1 ]]; }
    # In the question, the buttons are はい, いいえ, キャンセル from left to right; キャンセル,
    # the default, has the focus.
    answer_no() { xdotool key shift+Tab space; }
    add() { entry_add; }
    # The darkest grey (0 to 255) of a button's caption: black while enabled, grey once greyed.
    caption_ink() { # LEFT TOP (the button's, in the client area)
        import -window root -crop "55x13+$(($1 + 10))+$((top + $2 + 6))" -colorspace gray -format '%[fx:int(255*minima)]' info:
    }

    # 1. A file another program changed since the load.
    local theirs=$'[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=Theirs\nMacAddress=02D0D0D0D0D0\n'
    mkdir -p "$work/changed"
    cp "$data/pellmora.INI" "$work/changed/pellmora.INI"
    start "$work/changed"
    main_up "the main window did not come up"
    click 40 $((top + 7))
    click $((175 + 37)) $((top + 96 + 12)) # Button4, "削除"
    printf '%s' "$theirs" >"$work/changed/pellmora.INI"
    quit
    box_up "closing over a changed file did not ask"
    xdotool key Escape
    running "Escape at the question"
    [[ $(cat "$work/changed/pellmora.INI") == "${theirs%$'\n'}" ]] || fail "Escape wrote the file"
    quit
    box_up "closing again over a changed file did not ask"
    xdotool key Return
    running "Enter (キャンセル, the default) at the question"
    quit
    box_up "the third close over a changed file did not ask"
    answer_no
    ended "いいえ over a changed file"
    [[ $(cat "$work/changed/pellmora.INI") == "${theirs%$'\n'}" ]] || fail "いいえ wrote the file"

    # 2. A list too large to read.
    mkdir -p "$work/large"
    cp "$data/pellmora.INI" "$work/large/pellmora.INI"
    truncate -s $(((64 << 20) + 1)) "$work/large/pellmora.INI"
    local before
    before=$(stat -c '%s %Y' "$work/large/pellmora.INI")
    start "$work/large"
    box_up "a list too large to read was not reported"
    centred "the report of a list too large"
    xdotool key Return
    main_up "the main window did not come up after the report"
    add
    quit
    box_up "closing over an unread list did not ask"
    answer_no
    ended "いいえ over an unread list"
    [[ $(stat -c '%s %Y' "$work/large/pellmora.INI") == "$before" ]] || fail "いいえ wrote the unread list"

    # 3. A folder at the settings path.
    mkdir -p "$work/folder/pellmora.INI/inside"
    start "$work/folder"
    box_up "a folder at the settings path was not reported"
    centred "the report of a folder at the settings path"
    xdotool key Return
    main_up "the main window did not come up after the report"
    local ink1 ink2 ink3 ink4
    ink1=$(caption_ink 176 4)
    ink2=$(caption_ink 175 40)
    ink3=$(caption_ink 175 68)
    ink4=$(caption_ink 175 96)
    ((ink2 < 64)) || fail "追加 is greyed (its caption's darkest grey: $ink2)"
    ((ink1 > ink2 + 48 && ink3 > ink2 + 48 && ink4 > ink2 + 48)) ||
        fail "WakeOnLan, 変更 and 削除 are not greyed (captions' darkest greys: $ink1 $ink3 $ink4, 追加 $ink2)"
    click $((175 + 37)) $((top + 68 + 12)) # Button3, "変更"
    sleep 0.5
    find_window '^変更$' && fail "変更 opened the dialog after a load that failed"
    main_alone || fail "変更 showed a box after a load that failed"
    click $((175 + 37)) $((top + 96 + 12)) # Button4, "削除": greyed, so nothing counts as changed
    quit
    ended "終了 after a load that failed"
    [[ -d "$work/folder/pellmora.INI/inside" ]] || fail "the folder at the settings path changed"
}

if [[ "${1:-}" == "--gui" ]]; then
    shift
    gui "$@"
    exit 0
fi

app=$1
data=$2
outer_begin "making network and mount namespaces" Xvfb xdotool unshare import
# Nothing here sends, and a namespace without network keeps it so.
inner_run "$app" "$work" "$data"
echo "PASS"
