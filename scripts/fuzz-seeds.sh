#!/usr/bin/env bash
# Writes the fuzz targets' seed inputs into fuzz/seeds/<target>/ with the fixture builders (and
# genisoimage for the ISO), after checking that each reads back with its target's reader. Run it after a
# change to a format or a builder, and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOTH_SANITIZE=ON -DVARNOTH_WERROR=ON >/dev/null
nice cmake --build build/test -j6 --target varnoth_fuzz_seeds
build/test/fuzz/seeds/varnoth_fuzz_seeds fuzz/seeds
