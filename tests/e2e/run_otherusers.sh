#!/usr/bin/env bash
# Another user beside a list in a sticky folder: the real program runs as nobody (65534), under its
# own Xvfb, inside network and mount namespaces of its own, while user 1002 holds an flock() on the
# settings file and has made every fixed temporary name beside it first (files, a FIFO, links, a
# folder). A row is deleted and the program quit with "終了": it must end with 0, the list saved,
# every object of 1002's as it was and nothing else left in the folder. Exit 77 (skipped) when the
# tools or the rights to make namespaces and act as other users are missing.
#
# usage: run_otherusers.sh PROGRAM DATA_DIR
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

# What a name holds: kind, owner, inode, and a file's bytes or a link's target.
describe() {
    local path=$1
    stat -c '%F %u %i %a' "$path"
    if [[ -L "$path" ]]; then
        readlink "$path"
    elif [[ -f "$path" ]]; then
        cat "$path"
    fi
}

gui() {
    local app=$1 work=$2 data=$3
    holder_pid=""
    inner_trap holder_pid

    xvfb_private_start "$work" 800x600x24

    local shared=$work/shared file=$work/shared/pellmora.INI
    mkdir -m 1777 "$shared"
    mkdir -m 700 "$work/home"
    chown 65534:65534 "$work/home"
    cp "$data/pellmora.INI" "$file"
    chown 65534:65534 "$file"
    chmod 644 "$file"
    echo "theirs" >"$work/theirs"

    # Every fixed name, made by 1002 before the program starts.
    local names=() i=0 digit
    for digit in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
        local name=.pellmora.INI.new-$digit
        case $((i % 4)) in
        0) echo "[Settings]" >"$shared/$name" ;;
        1) mkfifo "$shared/$name" ;;
        2) ln -s "$([[ $((i % 8)) -eq 2 ]] && echo "$file" || echo "$work/theirs")" "$shared/$name" ;;
        3) mkdir "$shared/$name" ;;
        esac
        chown -h 1002:1002 "$shared/$name"
        names+=("$name")
        i=$((i + 1))
    done
    local before
    before=$(for name in "${names[@]}"; do describe "$shared/$name"; done; describe "$work/theirs")

    # 1002 may read the list, so it may lock it, and holds the lock for the whole run.
    # The holder is the process that locked it, so ending it ends the lock.
    setpriv --reuid=1002 --regid=1002 --clear-groups bash -c 'exec 9<"$1" && flock -x 9 && exec sleep 600' \
        holder "$file" &
    holder_pid=$!
    locked() { ! flock -n -s "$file" true; }
    wait_for 100 locked || fail "user 1002 could not lock the settings file"

    (cd "$shared" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/home" setpriv --reuid=65534 \
        --regid=65534 --clear-groups "$app") >"$work/app.log" 2>&1 &
    app_pid=$!

    local window=""
    main_window_wait "$work"
    sleep 0.5
    local WIDTH HEIGHT X Y SCREEN WINDOW top
    client_geometry "$window"

    # Alpha, then Button4 "削除", then "ファイル" -> "終了".
    click 40 $((top + 7))
    click $((175 + 37)) $((top + 96 + 12))
    click 20 $((top / 2))
    click 45 $((top + 10))

    app_ended "$work" "the program did not end after 終了 (the save failed?)" "" log

    grep -qx 'ComputerCount=2' "$file" || fail "the list was not saved: $(cat "$file")"
    grep -q 'ComputerName=Charlie' "$file" || fail "the saved list lost a row: $(cat "$file")"
    [[ $(stat -c '%u %a %F' "$file") == "65534 644 regular file" ]] ||
        fail "the settings file is now $(stat -c '%u %a %F' "$file")"
    local after
    after=$(for name in "${names[@]}"; do describe "$shared/$name"; done; describe "$work/theirs")
    [[ "$after" == "$before" ]] || fail "an object of user 1002's was touched: $(diff <(echo "$before") <(echo "$after"))"
    local left="" entry
    for entry in "$shared"/.* "$shared"/*; do
        entry=${entry##*/}
        if [[ "$entry" != . && "$entry" != .. && "$entry" != pellmora.INI && " ${names[*]} " != *" $entry "* &&
            (-e "$shared/$entry" || -L "$shared/$entry") ]]; then
            left+=" $entry"
        fi
    done
    [[ -z "$left" ]] || fail "left beside the list:$left"
}

if [[ "${1:-}" == "--gui" ]]; then
    shift
    gui "$@"
    exit 0
fi

app=$(realpath "$1")
data=$(realpath "$2")
outer_begin "acting as other users and making network and mount namespaces" Xvfb xdotool unshare setpriv flock
chmod 755 "$work"
inner_run "$app" "$work" "$data"
echo "PASS"
