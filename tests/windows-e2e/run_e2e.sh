#!/usr/bin/env bash
# pellmora.exe under Wine as a user runs it: in a fresh working directory, on its own Xvfb, inside a
# network namespace with two veth pairs, one holding the default route and one to a LAN without a
# route, whose far ends (namespaces of their own) record what arrives on UDP 9001, with a
# wineserver of its own started inside that namespace (wine-ns.sh). Both networks get every
# datagram. The windows
# are read and clicked from outside by driver.exe; the mouse clicks on rows and the typing into
# the dialog are real X input from xdotool.
#
# Four runs of the program:
#   1. a list from Windows (CRLF, a Japanese name): rows, menus, command states for 0, 1 and 2
#      selected rows, waking two rows by the button and one by the menu, adding through the dialog
#      with both "入力エラー" boxes, deleting two rows, "終了"; the file afterwards, byte for byte;
#   2. the same list, a wake, the close box: the file stays untouched;
#   3. no list: empty, an add cancelled, the close box: no file is written;
#   4. no list: an add, the close box: the new file, byte for byte (CRLF line ends, as Windows'
#      profile functions write a new file);
#   5. the file changed by another program meanwhile: closing asks; Cancel keeps the window, Yes
#      saves;
#   6. a second start on the same list ends at once with 0, the first runs on; 7. a start in
#      another folder runs beside it; 8. a start whose first shows no window starts anyway;
#   9. a list held open by another program: reported at the start, the selection's commands
#      greyed, the save's error while it is held, then replaced only after はい.
# Throughout, where the focus goes: back to the control that had it after the dialog and a box,
# back to the dialog's field when it is activated again, not on after a refused key.
# The list is UTF-8 (a Japanese name), and a save keeps it UTF-8 whatever the ANSI code page.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_e2e.sh PELLMORA_EXE DRIVER_EXE RECEIVER DATA_DIR STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine/wine-ns.sh"

# Command states: buttons, then the menu items, for 0, 1 and 2 selected rows.
S0="Button1=0 Button2=1 Button3=0 Button4=0 WakeOnLan1=0 N5=1 N6=0 N7=0 N2=1"
S1="Button1=1 Button2=1 Button3=1 Button4=1 WakeOnLan1=1 N5=1 N6=1 N7=1 N2=1"
S2="Button1=1 Button2=1 Button3=0 Button4=1 WakeOnLan1=1 N5=1 N6=0 N7=1 N2=1"

magic() { # the magic packet of a MAC address, as the receiver writes it
    printf 'ffffffffffff'
    for _ in $(seq 16); do printf '%s' "$1"; done
    echo
}

# ---- inside the program's network namespace, in a private mount namespace ----------------------

inside() {
    local program=$1 driver=$2 data=$3 state=$4 work=$5
    trap 'wine_session_stop' EXIT
    wine_session_start "$state" "$work"

    start() { # starts pellmora.exe in the directory given
        app_dir=$1
        (cd "$app_dir" && exec wine "$program") >>"$work/app.log" 2>&1 &
        app_pid=$!
        drv wait-main || fail "the main window did not come up: $(cat "$work/app.log")"
    }
    ended() { # waits for the program's end and checks its exit status
        local status=0
        wait_for 300 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not end after $1"
        wait "$app_pid" || status=$?
        [[ $status -eq 0 ]] || fail "exit status $status after $1: $(cat "$work/app.log")"
    }
    click_row() { # a real mouse click on a row, with the modifier keys given
        local x y
        read -r x y < <(drv row-point "$1") || fail "no row $1"
        if [[ -n ${2:-} ]]; then
            xdotool mousemove --sync "$x" "$y" keydown "$2" click 1 keyup "$2"
        else
            xdotool mousemove --sync "$x" "$y" click 1
        fi
        sleep 0.3
    }
    datagrams() { wc -l <"$work/datagrams"; }
    wait_datagrams() { # waits for N datagrams in all on each network, then a moment for any too many
        local want=$1
        wait_for 100 eval '[[ $(datagrams) -ge $want && $(wc -l <"$work/lan-datagrams") -ge $want ]]' || true
        sleep 0.5
        [[ $(datagrams) -eq $want ]] || fail "expected $want datagrams in all, got $(datagrams): $(cat "$work/datagrams")"
        cmp -s "$work/datagrams" "$work/lan-datagrams" ||
            fail "the LAN got other datagrams than the default route's network: $(cat "$work/lan-datagrams")"
    }
    x_focused() { # the X input focus is on the window of this caption
        local focus
        focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
        xdotool search --name "^$1\$" 2>/dev/null | grep -qx "$focus"
    }
    dialog_up() { # the dialog is shown and has the keyboard
        drv wait-dialog "$1" || fail "the $1 dialog did not open"
        # With no window manager nobody gives the new window the X input focus: do as one would.
        local window
        window=$(xdotool search --name "^$1\$" | head -n1)
        xdotool windowfocus --sync "$window"
        wait_for 50 x_focused "$1" || fail "the $1 dialog did not get the keyboard"
    }
    typed() { # real key strokes into the focused field
        xdotool type --delay 60 "$1"
        sleep 0.1
    }
    key() {
        xdotool key --delay 60 "$@"
        sleep 0.1
    }
    click_control() { # a real mouse click in the middle of a control
        local x y
        read -r x y < <(drv point "$1") || fail "no control $1"
        xdotool mousemove --sync "$x" "$y" click 1
        sleep 0.3
    }
    main_up() { # the main window has the keyboard again
        local window
        window=$(xdotool search --name '^Pellmora$' | head -n1)
        xdotool windowfocus --sync "$window"
        wait_for 50 x_focused Pellmora || fail "the main window did not get the keyboard"
    }

    ended_pid() { # waits for the end of one of several programs and checks its exit status
        local pid=$1 status=0
        wait_for 300 eval '! kill -0 "$pid" 2>/dev/null' || fail "the program did not end after $2"
        wait "$pid" || status=$?
        [[ $status -eq 0 ]] || fail "exit status $status after $2: $(cat "$work/app.log")"
    }

    local alpha bravo charlie
    alpha=$(magic 001b213a4f5c)
    bravo=$(magic 00e04c680001)
    charlie=$(magic 0011223344aa)

    # 1. A list from Windows.
    mkdir -p "$work/run1"
    cp "$data/pellmora.INI" "$work/run1/pellmora.INI"
    start "$work/run1"
    expect "rows from the settings file" $'Alpha\n会議室のNAS\nCharlie' drv rows
    expect "the menu bar" $'ファイル\n\t201 1 終了\n編集\n\t202 1 追加\n\t203 0 変更\n\t204 0 削除\n操作\n\t205 0 WakeOnLan' drv menus
    expect "nothing selected after the load" "" drv selected
    expect "command states, no row selected" "$S0" drv states
    click_row 0
    expect "selection after a click" "0" drv selected
    expect "command states, one row selected" "$S1" drv states
    click_row 2 ctrl
    expect "selection after a Ctrl+click" "0 2" drv selected
    expect "command states, two rows selected" "$S2" drv states

    # "WakeOnLan": three datagrams per selected row, rows in list order. The sockets are the
    # wineserver's: once more, it is still the test's own, in the test's namespace.
    wine_check_server "$WINEPREFIX" "$wineserver_pid"
    drv click Button1 || fail "WakeOnLan could not be clicked"
    wait_datagrams 6
    expect "datagrams of the wake" "$alpha"$'\n'"$alpha"$'\n'"$alpha"$'\n'"$charlie"$'\n'"$charlie"$'\n'"$charlie" cat "$work/datagrams"
    expect "selection after the wake" "0 2" drv selected
    click_row 0 ctrl
    click_row 2 ctrl
    expect "selection after Ctrl+clicking both again" "" drv selected
    expect "command states after Ctrl+clicking both again" "$S0" drv states
    drv select 1
    expect "command states after a selection change" "$S1" drv states
    drv menu WakeOnLan1 || fail "操作 → WakeOnLan could not be chosen"
    wait_datagrams 9
    expect "datagrams of the wake from the menu" "$bravo"$'\n'"$bravo"$'\n'"$bravo" tail -n 3 "$work/datagrams"

    expect "the main window clips its children" "clipchildren=1" drv main-style
    # "追加" with the keyboard: OK with everything empty, then with two octets missing.
    click_control Button2
    dialog_up 追加
    expect "the dialog as it opens" $'name=\nmac=[] [] [] [] [] []\nfocus=ComputerNameEdit' drv dialog 追加
    key Return
    drv wait-box 入力エラー || fail "no 入力エラー box for the empty name"
    expect "the box for the empty name" $'text=Computer Nameを入力してください\nicon=0\nbutton=1 OK' drv box 入力エラー
    drv dismiss 入力エラー || fail "the box did not go"
    expect "the dialog after the box" $'name=\nmac=[] [] [] [] [] []\nfocus=ComputerNameEdit' drv dialog 追加
    typed "Added"
    # Switched away and back, the dialog gives the focus back to the field, caret where it was.
    drv steal-focus || fail "the dialog could not be deactivated"
    dialog_up 追加
    expect "the dialog activated again" $'name=Added\nmac=[] [] [] [] [] []\nfocus=ComputerNameEdit' drv dialog 追加
    typed " PC"
    key Tab
    # Upper-case letters, ":" and "g" are dropped; two digits move on to the next octet.
    typed "a1:B"
    typed "bG2c3"
    typed "d4"
    # A key a full field refuses changes nothing, so it does not move the focus on.
    key shift+Tab End
    typed "9"
    expect "a refused key in a full field" $'name=Added PC\nmac=[a1] [b2] [c3] [d4] [] []\nfocus=MacEdit4' drv dialog 追加
    key Tab
    expect "the dialog with four octets typed" $'name=Added PC\nmac=[a1] [b2] [c3] [d4] [] []\nfocus=MacEdit5' drv dialog 追加
    key Return
    drv wait-box 入力エラー || fail "no 入力エラー box for the missing octets"
    expect "the box for a missing octet" $'text=Mac Addressを入力してください\nicon=0\nbutton=1 OK' drv box 入力エラー
    key Return
    drv wait-gone-box 入力エラー || fail "Enter did not dismiss the box"
    expect "the dialog after the second box" $'name=Added PC\nmac=[a1] [b2] [c3] [d4] [] []\nfocus=MacEdit5' drv dialog 追加
    typed "e5f6"
    expect "the dialog complete" $'name=Added PC\nmac=[a1] [b2] [c3] [d4] [e5] [f6]\nfocus=OK' drv dialog 追加
    key Return
    drv wait-gone-dialog 追加 || fail "the dialog stayed open after OK"
    expect "rows after the add" $'Alpha\n会議室のNAS\nCharlie\nAdded PC' drv rows
    expect "selection after the add" "1" drv selected
    expect "command states after the add" "$S1" drv states
    # The focus is back on the button that opened the dialog; the arrows go round the buttons and
    # Enter presses the focused one.
    expect "the focus after the dialog" "Button2" drv focus-main
    main_up
    key Down
    expect "the focus after Down" "Button3" drv focus-main
    key Up Up
    expect "the focus after Up twice" "Button1" drv focus-main
    key Down
    key Return
    dialog_up 追加
    drv click Cancel || fail "Cancel could not be clicked"
    drv wait-gone-dialog 追加 || fail "Cancel did not close the dialog"
    expect "the focus after a cancelled dialog" "Button2" drv focus-main

    # "削除" from the menu: the first and the third row.
    click_row 0
    click_row 2 ctrl
    drv menu N7 || fail "編集 → 削除 could not be chosen"
    expect "rows after deleting two" $'会議室のNAS\nAdded PC' drv rows
    expect "selection after the delete" "" drv selected
    expect "command states after the delete" "$S0" drv states

    # "ファイル" → "終了" saves the changed list.
    drv menu N2 || fail "ファイル → 終了 could not be chosen"
    ended "終了"
    # A list in UTF-8 stays UTF-8: the Japanese name keeps its bytes.
    cmp "$work/run1/pellmora.INI" "$data/after-add-and-delete.INI" ||
        fail "settings file after the changes:"$'\n'"$(od -c "$work/run1/pellmora.INI")"
    expect "files in the working directory" "pellmora.INI" ls -A "$work/run1"

    # 2. The same list, a wake, the close box: nothing is written.
    mkdir -p "$work/run2"
    cp -p "$data/pellmora.INI" "$work/run2/pellmora.INI"
    local before
    before=$(stat -c '%i %Y %s' "$work/run2/pellmora.INI")
    start "$work/run2"
    click_row 1
    drv click Button1 || fail "WakeOnLan could not be clicked"
    wait_datagrams 12
    expect "datagrams of the second run" "$bravo"$'\n'"$bravo"$'\n'"$bravo" tail -n 3 "$work/datagrams"
    drv close
    ended "the close box"
    cmp "$work/run2/pellmora.INI" "$data/pellmora.INI" || fail "the unchanged list was rewritten"
    expect "the file's inode, time and size" "$before" stat -c '%i %Y %s' "$work/run2/pellmora.INI"
    expect "files in the working directory" "pellmora.INI" ls -A "$work/run2"

    # 3. No list: an add cancelled, then the close box writes nothing.
    mkdir -p "$work/run3"
    start "$work/run3"
    expect "rows without a settings file" "" drv rows
    expect "command states without a settings file" "$S0" drv states
    drv menu N5 || fail "編集 → 追加 could not be chosen"
    dialog_up 追加
    typed "Cancelled"
    drv click Cancel
    drv wait-gone-dialog 追加 || fail "Cancel did not close the dialog"
    expect "rows after a cancelled add" "" drv rows
    drv close
    ended "the close box"
    expect "files after closing an unchanged empty list" "" ls -A "$work/run3"

    # 4. No list: an add, then the close box writes a new file.
    mkdir -p "$work/run4"
    start "$work/run4"
    drv click Button2 || fail "追加 could not be clicked"
    dialog_up 追加
    typed "New PC"
    key Tab
    typed "001b2c3d4e5f"
    expect "the dialog complete" $'name=New PC\nmac=[00] [1b] [2c] [3d] [4e] [5f]\nfocus=OK' drv dialog 追加
    key Return
    drv wait-gone-dialog 追加 || fail "the dialog stayed open after OK"
    expect "rows after adding to an empty list" "New PC" drv rows
    drv close
    ended "the close box"
    cmp "$work/run4/pellmora.INI" "$data/new-list.INI" ||
        fail "the new settings file:"$'\n'"$(od -c "$work/run4/pellmora.INI")"

    # 5. Another program changes the file while the list is changed here: closing asks first.
    mkdir -p "$work/run5"
    cp "$data/pellmora.INI" "$work/run5/pellmora.INI"
    start "$work/run5"
    click_row 0
    drv menu N7 || fail "編集 → 削除 could not be chosen"
    expect "rows after deleting one" $'会議室のNAS\nCharlie' drv rows
    click_row 0
    expect "the focus on the list" "ListBox1" drv focus-main
    printf '[Other]\r\nKey=theirs\r\n' >>"$work/run5/pellmora.INI"
    cp "$work/run5/pellmora.INI" "$work/theirs.INI"
    drv close
    drv wait-box Pellmora || fail "closing over a changed file did not ask"
    local question
    question=$(drv box Pellmora)
    [[ $question == *"pellmora.INI は他のプログラムによって変更されています。上書きしますか？"* &&
        $question == *$'\nicon=1\n'* && $question == *$'button=6 '* && $question == *$'button=7 '* &&
        $question == *$'button=2 '* ]] ||
        fail "the question:"$'\n'"$question"
    drv dismiss Pellmora cancel || fail "Cancel could not be pressed"
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "Cancel closed the window"
    expect "rows after Cancel" $'会議室のNAS\nCharlie' drv rows
    expect "the focus after the box" "ListBox1" drv focus-main
    cmp "$work/run5/pellmora.INI" "$work/theirs.INI" || fail "Cancel wrote the file"
    drv close
    drv wait-box Pellmora || fail "closing again did not ask"
    drv dismiss Pellmora yes || fail "Yes could not be pressed"
    ended "Yes"
    local saved
    saved=$(tr -d '\r' <"$work/run5/pellmora.INI")
    [[ $saved == *$'ComputerCount=2\n'* && $saved == *$'MacAddress=0011223344AA\n'* &&
        $saved == *$'[Other]\nKey=theirs'* && $saved != *Alpha* ]] ||
        fail "the file after Yes:"$'\n'"$saved"

    # 6. A second start on the same list ends at once, reading and writing nothing; the first runs on.
    mkdir -p "$work/run6" "$work/run7"
    cp -p "$data/pellmora.INI" "$work/run6/pellmora.INI"
    before=$(stat -c '%i %Y %s' "$work/run6/pellmora.INI")
    start "$work/run6"
    local first=$app_pid status=0
    (cd "$work/run6" && exec timeout 60 wine "$program") >>"$work/app.log" 2>&1 || status=$?
    [[ $status -eq 0 ]] || fail "the second start on the same list ended with $status"
    kill -0 "$first" 2>/dev/null || fail "the first start ended with the second"
    expect "main windows after a second start on the same list" "1" drv main-count
    # 7. A start in another folder has a list of its own and runs beside it.
    start "$work/run7"
    expect "main windows in two folders" "2" drv main-count
    drv close
    expect "main windows after closing one" "1" drv main-count
    drv close
    ended_pid "$first" "closing both"
    ended "closing both"
    expect "the first list's inode, time and size" "$before" stat -c '%i %Y %s' "$work/run6/pellmora.INI"
    expect "files of the list in another folder" "" ls -A "$work/run7"

    # 8. A first start that shows no window within the wait (it hangs): the second starts anyway.
    mkdir -p "$work/run8"
    (cd "$work/run8" && exec wine "$driver" hold-instance . 60) >"$work/hold.out" 2>>"$work/driver.log" &
    local holder=$!
    wait_for 300 grep -qx held "$work/hold.out" || fail "the driver did not take the instance"
    start "$work/run8"
    expect "main windows beside a first start without one" "1" drv main-count
    drv close
    ended "the start beside a first start without a window"
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true

    # 9. A list another program holds open at the start: reported before the window comes up, never
    # shown as empty, the selection's commands greyed; while it is held a close after a change gets
    # the save's own error, not a question; then the close asks before replacing it, キャンセル
    # keeps the window, はい replaces it.
    mkdir -p "$work/run9"
    cp "$data/pellmora.INI" "$work/run9/pellmora.INI"
    (cd "$work/run9" && exec wine "$driver" hold-file pellmora.INI 120) >"$work/hold-file.out" 2>>"$work/driver.log" &
    holder=$!
    wait_for 300 grep -qx held "$work/hold-file.out" || fail "the driver did not hold the file"
    (cd "$work/run9" && exec wine "$program") >>"$work/app.log" 2>&1 &
    app_pid=$!
    drv wait-box Pellmora || fail "a list held open was not reported"
    local report
    report=$(drv box Pellmora)
    [[ $report == *'pellmora.INI を読み込めません (他のプログラムが使用中です)'* && $report == *$'button=1 '* ]] ||
        fail "the report of a list held open:"$'\n'"$report"
    drv dismiss Pellmora || fail "the report could not be dismissed"
    drv wait-main || fail "the main window did not come up after the report"
    expect "rows of a list held open" "" drv rows
    expect "states after a load that failed" "$S0" drv states
    drv click Button2 || fail "追加 could not be clicked"
    dialog_up 追加
    typed "New PC"
    key Tab
    typed "001b2c3d4e5f"
    key Return
    drv wait-gone-dialog 追加 || fail "the dialog stayed open after OK"
    drv close
    drv wait-box Pellmora || fail "closing over a list held open showed nothing"
    report=$(drv box Pellmora)
    [[ $report == *'pellmora.INI に書き込めません.'* && $report == *$'button=1 '* && $report != *$'button=6 '* ]] ||
        fail "the close over a list held open:"$'\n'"$report"
    drv dismiss Pellmora || fail "the save's error could not be dismissed"
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    drv close
    drv wait-box Pellmora || fail "closing over an unread list did not ask"
    question=$(drv box Pellmora)
    [[ $question == *'pellmora.INI の内容は読み込まれていません。'*'置き換えますか？'* &&
        $question == *$'button=6 '* && $question == *$'button=7 '* && $question == *$'button=2 '* ]] ||
        fail "the question over an unread list:"$'\n'"$question"
    drv dismiss Pellmora cancel || fail "Cancel could not be pressed"
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "Cancel closed the window over an unread list"
    cmp "$work/run9/pellmora.INI" "$data/pellmora.INI" || fail "Cancel wrote the unread list"
    drv close
    drv wait-box Pellmora || fail "closing again over an unread list did not ask"
    drv dismiss Pellmora yes || fail "Yes could not be pressed"
    ended "Yes over an unread list"
    saved=$(tr -d '\r' <"$work/run9/pellmora.INI")
    [[ $saved == $'[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=New PC\nMacAddress=001B2C3D4E5F' ]] ||
        fail "the file after Yes over an unread list:"$'\n'"$saved"

    [[ $(datagrams) -eq 12 ]] || fail "datagrams arrived after the wakes: $(datagrams) in all"
    cmp -s "$work/datagrams" "$work/lan-datagrams" || fail "the LAN's datagrams differ at the end"
}

if [[ "${1:-}" == "--inside" ]]; then
    shift
    inside "$@"
    exit 0
fi

# ---- in the machine's namespaces ---------------------------------------------------------------

program=$1
driver=$2
receiver=$3
data=$4
state=$5
[[ -n $program && -f $program ]] || skip "pellmora.exe is not part of this build"
[[ -x $receiver ]] || skip "the native receiver was not built (no host C++ compiler)"
wine_outer_begin "$program" "$state" e2e
rx_pid=""
lan_pid=""
cleanup() {
    set +e
    [[ -n $rx_pid ]] && kill "$rx_pid" 2>/dev/null && wait "$rx_pid" 2>/dev/null
    [[ -n $lan_pid ]] && kill "$lan_pid" 2>/dev/null && wait "$lan_pid" 2>/dev/null
    netns_pair_remove
    wine_unrequire
}
trap cleanup EXIT

netns_pair_make wine 10.232.0
netns_lan_add 10.234.0
ip netns exec "$ns_rx" "$receiver" "$work/datagrams" 290 &
rx_pid=$!
ip netns exec "$ns_lan" "$receiver" "$work/lan-datagrams" 290 &
lan_pid=$!
wait_for 100 test -e "$work/datagrams.ready" || fail "the receiver did not start"
wait_for 100 test -e "$work/lan-datagrams.ready" || fail "the LAN's receiver did not start"

set +e
ip netns exec "$ns_app" unshare --mount --propagation private bash "$0" --inside "$program" "$driver" "$data" \
    "$state" "$work"
status=$?
set -e
[[ $status -eq 0 ]] || exit $status
echo "PASS"
