#!/usr/bin/env bash
# Builds the Debian package from the build tree into a scratch directory and holds it to lintian.
# Usage: check-deb.sh <build-dir>
# Exit 77 (skipped) when a tool it builds or checks with is not installed.
set -euo pipefail
# dpkg-deb and lintian word their output by the locale.
export LC_ALL=C.UTF-8
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps --test installs it)"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
shopt -s nullglob
debs=("$out"/pellmora_*.deb)
((${#debs[@]} == 1)) || fail "expected one pellmora_*.deb, got ${#debs[@]}"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
done
grep -q 'fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic' <<<"$depends" || fail "Depends lacks a Japanese font"
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -q '\bqt6-wayland\b' <<<"$recommends" || fail "Recommends lacks qt6-wayland"
[[ $(dpkg-deb -f "$deb" Section) == utils ]] || fail "section is not utils"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/pellmora ./usr/share/applications/pellmora.desktop \
    ./usr/share/icons/hicolor/scalable/apps/pellmora.svg ./usr/share/doc/pellmora/copyright \
    ./usr/share/doc/pellmora/changelog.Debian.gz ./usr/share/man/man1/pellmora.1.gz; do
    grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
# Everything is owned by root, directories 0755, files 0644 except the program.
awk '$2 != "root/root" { bad = 1; print "owner: " $0 }
     /^d/ && $1 != "drwxr-xr-x" { bad = 1; print "mode: " $0 }
     /^-/ && $6 !~ /usr\/bin\// && $1 != "-rw-r--r--" { bad = 1; print "mode: " $0 }
     END { exit bad }' <<<"$contents" || fail "wrong owner or permissions"

lintian_out=$(lintian --pedantic "$deb" 2>/dev/null || true)
echo "$lintian_out"
! grep -q '^E:' <<<"$lintian_out" || fail "lintian reports errors"
echo "package clean"
