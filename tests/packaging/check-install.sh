#!/usr/bin/env bash
# Installs the build tree into a scratch root and checks that a desktop finds everything it looks for.
# Usage: check-install.sh <build-dir>
# Exit 77 (skipped) when a tool it checks with is not installed.
set -euo pipefail
# man renders the Japanese captions only under a UTF-8 locale; a minimal container sets none.
export LC_ALL=C.UTF-8
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli man file gzip; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps --test installs it)"; exit 77; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"

[[ -x "$usr/bin/pellmora" ]] || fail "bin/pellmora missing or not executable"
desktop="$usr/share/applications/pellmora.desktop"
metainfo="$usr/share/metainfo/io.github.pellmora.Pellmora.metainfo.xml"
[[ -f "$desktop" ]] || fail "desktop entry missing"
[[ -f "$metainfo" ]] || fail "metainfo missing"
# Hints count too: a second main category already puts the entry twice into some menus.
validation=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects the entry: $validation"
[[ -z "$validation" ]] || fail "desktop-file-validate has remarks: $validation"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"

# The entry starts what was installed and names the icon that was installed.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -x "$usr/bin/$exec_name" ]] || fail "Exec=$exec_name is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [[ -f "$png" ]] || fail "icon $png missing"
    file -b "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a ${size}x${size} PNG"
done
[[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "scalable icon missing"

# The metainfo launches this entry and provides this program.
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "metainfo launchable does not name $(basename "$desktop")"
grep -q "<binary>$exec_name</binary>" "$metainfo" || fail "metainfo does not provide $exec_name"

gzip -t "$usr/share/man/man1/pellmora.1.gz" || fail "man page is not valid gzip"
man --warnings -l "$usr/share/man/man1/pellmora.1.gz" 2>&1 >/dev/null | (! grep .) || fail "man page has warnings"
gzip -t "$usr/share/doc/pellmora/changelog.Debian.gz" || fail "changelog is not valid gzip"
grep -q '^License: Expat' "$usr/share/doc/pellmora/copyright" || fail "copyright names no licence"
echo "install tree complete"
