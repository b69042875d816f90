#!/usr/bin/env bash
# Installs what is missing, builds Varnoth (Release) and runs it. Arguments go to the program, e.g.
#   scripts/run.sh -Games=/path/to/Games
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOTH_TESTS=OFF >/dev/null
cmake --build build/release --target varnoth
exec build/release/platform/varnoth "$@"
