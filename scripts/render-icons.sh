#!/usr/bin/env bash
# Renders the program's icon into the PNG sizes of the hicolor theme. Run by
# hand after a change to the SVG (needs rsvg-convert: apt-get install
# librsvg2-bin); the PNGs are committed, so that building needs no renderer.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
svg=scalable/apps/example.lumidex.Lumidex.svg
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/apps/example.lumidex.Lumidex.png"
done
