#!/usr/bin/env bash
# Builds the window with what it needs (the sample database, the help) and
# starts it. A build folder that is already set up is only brought up to
# date; build/bin/lumidex can also be started directly.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ] || [ scripts/install-packages.sh -nt build/build.ninja ]; then
    bash scripts/install-packages.sh run
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --target lumidex
exec build/bin/lumidex
