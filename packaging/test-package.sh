#!/usr/bin/env bash
# Builds the Debian package of a build folder, unpacks it into a scratch root
# and checks it: its control fields, its files, and the programs run from
# there as an installed copy (the window under the offscreen platform).
#   test-package.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
version=$3
scratch=$(mktemp -d)
window=
cleanup() {
    [ -z "$window" ] || kill "$window" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
deb=$(echo "$scratch"/out/lumidex_"$version"-1_*.deb)
[ -f "$deb" ] || fail "no package lumidex_$version-1 in $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumidex ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
for key in Section Priority Homepage Description Installed-Size; do
    [ -n "$(field $key)" ] || fail "no $key"
done
# The libraries the programs link, found by dpkg-shlibdeps, and the plug-ins
# they load.
depends=$(field Depends)
names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g')
for package in libqt6widgets6 libqt6help6 libqt6sql6 libqt6sql6-sqlite libsqlite3-0 libmdb3 \
    libstdc++6 libc6 fonts-arphic-gbsn00lp; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
expected="usr/bin/lumidex
usr/bin/lumidex-builddb
usr/bin/lumidex-copydb
usr/bin/lumidex-import
usr/share/applications/example.lumidex.Lumidex.desktop
usr/share/doc/lumidex/README.md
usr/share/doc/lumidex/copyright"
for size in 128x128 16x16 22x22 24x24 256x256 32x32 48x48 64x64; do
    expected+="
usr/share/icons/hicolor/$size/apps/example.lumidex.Lumidex.png"
done
expected+="
usr/share/icons/hicolor/scalable/apps/example.lumidex.Lumidex.svg
usr/share/lumidex/lumidex.mdb
usr/share/lumidex/lumidex.qch
usr/share/lumidex/lumidex.qhc
usr/share/man/man1/lumidex-builddb.1.gz
usr/share/man/man1/lumidex-copydb.1.gz
usr/share/man/man1/lumidex-import.1.gz
usr/share/man/man1/lumidex.1.gz
usr/share/metainfo/example.lumidex.Lumidex.metainfo.xml"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
    fail "files differ:$(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual"))"
for program in lumidex lumidex-builddb lumidex-copydb lumidex-import; do
    [ -x "$root/usr/bin/$program" ] || fail "$program is not executable"
    if readelf -d "$root/usr/bin/$program" | grep -q -E 'RPATH|RUNPATH'; then
        fail "$program keeps a library path of the build"
    fi
    gzip -t "$root/usr/share/man/man1/$program.1.gz" || fail "$program.1.gz"
done

# Run from the scratch root as an installed program, with a home of its own.
home=$scratch/home
mkdir -p "$home"
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
export XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset LUMIDEX_DATABASE_PASSWORD
out=$("$root/usr/bin/lumidex" --version)
[ "$out" = "lumidex $version" ] || fail "lumidex --version said: $out"
out=$("$root/usr/bin/lumidex-import" --help)
[[ "$out" == *"$XDG_DATA_HOME/lumidex/lumidex.mdb"* ]] ||
    fail "lumidex-import's default target is not the user's database: $out"

# The first start copies the sample into the user's data folder; the
# window then runs until it is stopped.
"$root/usr/bin/lumidex" >"$scratch/window.log" 2>&1 &
window=$!
user=$XDG_DATA_HOME/lumidex/lumidex.mdb
for _ in $(seq 100); do
    [ -f "$user" ] && break
    kill -0 "$window" 2>/dev/null || { cat "$scratch/window.log"; fail "the window ended"; }
    sleep 0.2
done
[ -f "$user" ] || fail "no database made in $XDG_DATA_HOME/lumidex"
cmp -s "$user" "$root/usr/share/lumidex/lumidex.mdb" || fail "the user's database is not the sample"
kill -0 "$window" 2>/dev/null || { cat "$scratch/window.log"; fail "the window ended"; }
echo "lumidex_$version-1: $(echo "$actual" | wc -l) files, installed copy runs"
