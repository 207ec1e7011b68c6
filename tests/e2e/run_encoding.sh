#!/usr/bin/env bash
# A list from a Japanese Windows system (Shift-JIS names, CRLF) keeps its bytes through a save on
# Linux: the real program under its own Xvfb, in a network namespace without a network (nothing is
# sent), a row added through the dialog, "ファイル" -> "終了"; then every line the save did not
# change, the Japanese names among them, is byte for byte as Windows wrote it.
# Exit 77 (skipped) when the tools or the rights to make namespaces are missing.
#
# usage: run_encoding.sh PROGRAM DATA_DIR
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=../support/shell/helpers.sh
source "$(dirname "$0")/../support/shell/helpers.sh"

# Inside a network and a mount namespace of its own.
gui() {
    local app=$1 work=$2
    inner_trap
    ip link set lo up 2>/dev/null || true

    xvfb_private_start "$work" 800x600x24
    app_start "$app" "$work"

    local window=""
    main_window_wait "$work"
    sleep 0.5
    local WIDTH HEIGHT X Y SCREEN WINDOW top
    client_geometry "$window" 96dpi

    # Button2, "追加": a name, Tab, twelve hex digits, Enter for OK.
    entry_add

    # "ファイル" -> "終了" saves the changed list.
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

outer_begin "making network and mount namespaces" Xvfb xdotool unshare cmp

mkdir -p "$work/run"
cp "$data/windows-shift-jis.INI" "$work/run/pellmora.INI"
unshare --net true 2>/dev/null || skip "can't make a network namespace (unshare --net refused)"

inner_run "$app" "$work"

# The file as Windows wrote it, with the count changed in place and the new entry at its end.
sed 's/^ComputerCount=3\r$/ComputerCount=4\r/' "$data/windows-shift-jis.INI" >"$work/expected.INI"
printf '[ComputerInfo4]\r\nComputerName=Added PC\r\nMacAddress=A1B2C3D4E5F6\r\n' >>"$work/expected.INI"
# 会議室のPC and ファイルサーバー in Shift-JIS, as the file holds them.
for name in '\x89\xef\x8b\x63\x8e\xba\x82\xccPC' '\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x54\x81\x5b\x83\x6f\x81\x5b'; do
    grep -qaF "ComputerName=$(printf "$name")"$'\r' "$work/run/pellmora.INI" ||
        fail "a Japanese name lost its Shift-JIS bytes:"$'\n'"$(od -c "$work/run/pellmora.INI")"
done
cmp "$work/run/pellmora.INI" "$work/expected.INI" ||
    fail "settings file after the save:"$'\n'"$(od -c "$work/run/pellmora.INI")"
echo "PASS"
