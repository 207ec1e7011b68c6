#!/usr/bin/env bash
# The Windows installer under Wine, as a user without administrator rights meets it: a silent
# install (/S) into the user's own folders, the files, the Start-menu shortcut and its working
# folder, the uninstall entry; the program started through the shortcut finds the list in the
# profile folder, changes it and closes; a silent uninstall removes the program, the shortcut and
# the entry and leaves the list. Inside a network namespace of the test's own, with its own
# wineserver there and its own Xvfb (wine-ns.sh). Also checks the zip beside the installer and its
# README for the Windows user, and the installer's window: its caption and its licence page.
# Exit 77 (skipped) when the tools, the package or the rights to make namespaces are missing.
#
# usage: run_install.sh INSTALLER DRIVER_EXE DATA_DIR STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine/wine-ns.sh"

inside() {
    local installer=$1 driver=$2 data=$3 state=$4 work=$5
    trap 'wine_session_stop' EXIT
    wine_session_start "$state" "$work"

    expect() { # what, actual, expected (not the shared one: the value is there already)
        [[ "$2" == "$3" ]] || fail "$1:"$'\n'"got:      ${2//$'\n'/ | }"$'\n'"expected: ${3//$'\n'/ | }"
    }
    unix_path() { # C:\a\b -> the prefix's drive_c/a/b
        [[ $1 == 'C:\'* ]] || fail "not on drive C: $1"
        local rest=${1#C:}
        echo "$WINEPREFIX/drive_c${rest//\\//}"
    }

    local folders profile local_data roaming
    folders=$(wine cmd /c 'echo %USERPROFILE%&echo %LOCALAPPDATA%&echo %APPDATA%' | tr -d '\r')
    { read -r profile && read -r local_data && read -r roaming; } <<<"$folders"
    local instdir="$local_data\\Programs\\Pellmora"
    local shortcut="$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Pellmora.lnk"
    local uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellmora'

    # The installer asks for no elevation.
    grep -aq 'level="asInvoker"' "$installer" || fail "the installer's manifest does not run it as the user"
    local status=0
    wine "$installer" /S >"$work/install.log" 2>&1 || status=$?
    [[ $status -eq 0 ]] || fail "the silent install ended with $status: $(cat "$work/install.log")"

    local dir
    dir=$(unix_path "$instdir")
    expect "installed files" "$(ls "$dir" | sort | tr '\n' ' ')" "LICENSE.txt README.txt pellmora.exe uninstall.exe "
    [[ ! -e "$WINEPREFIX/drive_c/Program Files/Pellmora" ]] || fail "something was installed for all users"
    local zip=${installer%-setup.exe}.zip name
    name=$(basename "$zip" .zip)
    expect "the zip's files" "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" \
        "$name/ $name/LICENSE.txt $name/README.txt $name/pellmora.exe "
    unzip -p "$zip" "$name/pellmora.exe" | cmp - "$dir/pellmora.exe" || fail "the zip and the installer hold different programs"
    # The README is the Windows user's: UTF-8 with a byte order mark and CRLF, saying where the list
    # lives, with no links into the project's docs/, which the package does not hold.
    local readme
    readme=$(unzip -p "$zip" "$name/README.txt")
    [[ $(head -c 3 <<<"$readme" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "the README has no byte order mark"
    unzip -p "$zip" "$name/README.txt" | cmp - "$dir/README.txt" || fail "the zip and the installer hold different READMEs"
    [[ $(tr -d '\r' <<<"$readme" | wc -l) -eq $(grep -c $'\r$' <<<"$readme") ]] || fail "the README has lines without CRLF"
    for text in '%USERPROFILE%\pellmora.INI' 'pellmora.INI' 'WakeOnLan' 'Wake-on-LAN' '一覧の保存場所'; do
        grep -qF "$text" <<<"$readme" || fail "the README does not say \"$text\""
    done
    if grep -qE 'docs/|\.md\b|scripts/' <<<"$readme"; then
        fail "the README points into the project's sources: $(grep -E 'docs/|\.md\b|scripts/' <<<"$readme")"
    fi

    expect "the Start-menu shortcut" "$(drv shortcut "$shortcut" | tr -d '\r')" \
        "target=$instdir\\pellmora.exe"$'\n'"arguments="$'\n'"folder=$profile"
    local entry
    entry=$(wine reg query "$uninst_key" 2>/dev/null | tr -d '\r') || fail "no uninstall entry under $uninst_key"
    for value in "DisplayName    REG_SZ    Pellmora" "UninstallString    REG_SZ    \"$instdir\\uninstall.exe\"" \
        "QuietUninstallString    REG_SZ    \"$instdir\\uninstall.exe\" /S" "InstallLocation    REG_SZ    $instdir"; do
        grep -qF "$value" <<<"$entry" || fail "the uninstall entry lacks \"$value\":"$'\n'"$entry"
    done
    grep -qE "DisplayVersion +REG_SZ +[0-9]+\.[0-9]+\.[0-9]+" <<<"$entry" || fail "no DisplayVersion: $entry"

    # Started from the shortcut, the program uses the list in the profile folder.
    local list
    list=$(unix_path "$profile")/pellmora.INI
    cp "$data/pellmora.INI" "$list"
    wine start "$shortcut" >"$work/app.log" 2>&1 &
    local app_pid=$!
    drv wait-main || fail "the program did not come up from the shortcut: $(cat "$work/app.log")"
    local rows=$'Alpha\n会議室のNAS\nCharlie'
    wait_for 50 eval '[[ $(drv rows) == "$rows" ]]' ||
        fail "rows of the list in the profile folder: $(drv rows | tr '\n' '|')"
    drv select 0
    drv click Button4 || fail "削除 could not be clicked"
    wait_for 50 eval '[[ $(drv rows | wc -l) -eq 2 ]]' || fail "the delete did not happen"
    drv close
    # start.exe does not wait for a program started through a shortcut; the window's end and the
    # saved list tell that it closed (run_e2e.sh checks the exit status).
    drv wait-gone-main || fail "the program did not close"
    wait "$app_pid" || true
    running() { # a pellmora.exe of this session (this network namespace) still runs
        local pid mine
        mine=$(readlink /proc/self/ns/net)
        for pid in /proc/[0-9]*; do
            [[ $(readlink "$pid/ns/net" 2>/dev/null) == "$mine" ]] || continue
            tr '\0' ' ' <"$pid/cmdline" 2>/dev/null | grep -qi 'pellmora\.exe' && return 0
        done
        return 1
    }
    wait_for 100 eval '! running' || fail "pellmora.exe still runs after its window closed"
    wait_for 100 grep -q '^ComputerCount=2' "$list" || fail "the list in the profile folder was not saved: $(cat "$list")"
    [[ ! -e $dir/pellmora.INI ]] || fail "the program wrote its list into the program folder"
    cp -p "$list" "$work/list-before-uninstall"

    # The silent uninstall runs from a copy of itself that it starts and leaves at once.
    status=0
    wine "$dir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || status=$?
    [[ $status -eq 0 ]] || fail "the silent uninstall ended with $status: $(cat "$work/uninstall.log")"
    wait_for 300 test ! -e "$dir" || fail "the program folder stayed: $(ls -A "$dir")"
    [[ ! -e $(unix_path "$shortcut") ]] || fail "the shortcut stayed"
    if wine reg query "$uninst_key" >/dev/null 2>&1; then
        fail "the uninstall entry stayed"
    fi
    cmp "$list" "$work/list-before-uninstall" || fail "the uninstall changed the user's list"

    # The installer as a user sees it: its caption ends in no blank, and the licence page holds
    # each paragraph as one line, which the page wraps to its width.
    wine "$installer" >"$work/interactive.log" 2>&1 &
    local shown
    shown=$(drv installer) || fail "the installer's window did not come up: $(cat "$work/interactive.log")"
    local version=${name#pellmora-}
    version=${version%-windows-x64}
    expect "the installer's caption" "$(head -n1 <<<"$shown")" "caption=[Pellmora $version]"
    grep -qx '| Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files (the "Software"), to deal in the Software without restriction, including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the following conditions:' <<<"$shown" ||
        fail "the licence page does not hold its first paragraph as one line:"$'\n'"$shown"
    grep -qx '| MIT License' <<<"$shown" || fail "the licence page lost its title:"$'\n'"$shown"
    if command -v import >/dev/null; then
        import -window root "$work/installer.png" || true
    fi
}

if [[ "${1:-}" == "--inside" ]]; then
    shift
    inside "$@"
    exit 0
fi

installer=$1
driver=$2
data=$3
state=$4
[[ -n $installer && -f $installer ]] ||
    skip "no installer in this build (makensis or zip missing: scripts/install-deps --test installs them)"
command -v unzip >/dev/null || skip "unzip is not installed"
wine_require
work=$state/install-work
rm -rf "$work"
mkdir -p "$work"
wine_inner_run_netns install "$installer" "$driver" "$data" "$state" "$work"
echo "PASS"
