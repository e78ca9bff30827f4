#!/usr/bin/env bash
# Takes the real Access files that the import tests read out of their Debian
# packages, without installing the packages (one would bring a whole Pascal
# compiler, the other a system service): apt-get download, then the one file
# out of the package's data. Files already in DEST are kept.
#   fetch-access-files.sh DEST
set -euo pipefail
dest=$1
files=(
    "fp-units-db-3.2.2 ./usr/share/doc/fp-units-db/3.2.2/examples/odbc/testodbc.mdb.gz"
    "mrtg-contrib ./usr/share/doc/mrtg-contrib/examples/contrib/monitor/Monitor.mdb"
)
mkdir -p "$dest"
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
# apt downloads as its own user, which must be able to write here.
chmod 1777 "$download"

updated=false
for entry in "${files[@]}"; do
    read -r package path <<<"$entry"
    name=$(basename "$path")
    [ -f "$dest/$name" ] && continue
    if ! (cd "$download" && apt-get download -q "$package" >/dev/null); then
        # The package lists may be missing or out of date.
        if [ "$(id -u)" != 0 ]; then
            echo "apt-get download $package failed; update the package lists as root, then run the tests again:" >&2
            echo "    su -c 'apt-get update'" >&2
            exit 1
        fi
        if ! $updated; then
            apt-get update -qq
            updated=true
        fi
        (cd "$download" && apt-get download -q "$package" >/dev/null)
    fi
    dpkg-deb --fsys-tarfile "$download/${package}"_*.deb | tar -xO "$path" >"$dest/$name.part"
    mv "$dest/$name.part" "$dest/$name"
    echo "$name from $(basename "$download/${package}"_*.deb)"
done
