#!/usr/bin/env bash
# Installs the Debian 12 packages that Lumidex needs and the machine lacks:
#   install-packages.sh run    to build and start the program
#   install-packages.sh test   to build it and run every test
# Installing needs root: as root it runs apt-get itself, as a user with a
# working sudo it runs it through sudo, and otherwise it says what to run
# with su before it does anything.
set -euo pipefail
run=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-translations-l10n
    libqt6sql6-psql libpq-dev
    qt6-tools-dev qt6-documentation-tools
    fonts-arphic-gbsn00lp fonts-arphic-uming
    mdbtools-dev
)
# The test scripts, and the checks of the menu entry, the metainfo and the
# Debian package (cpack needs file and dpkg-shlibdeps).
test=(python3 desktop-file-utils appstream dpkg-dev file)
case "${1:-}" in
run) packages=("${run[@]}") ;;
test) packages=("${run[@]}" "${test[@]}") ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

source "$(dirname "$0")/as-root.sh"
as_root_or_stop "${missing[*]}" "apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
echo "Installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
# What the build and the tests need is named above; recommended packages
# (desktop themes, drivers, documentation) would add some 180 MB.
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
