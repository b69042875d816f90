#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release) and runs them; each prints its comparison
# with the peer program or routine it is measured against. Names select programs:
#   scripts/bench.sh                 every benchmark
#   scripts/bench.sh bench_chd       one of them
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOTH_TESTS=OFF -DVARNOTH_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"

mapfile -t programs < <(find build/bench/bench -maxdepth 1 -type f -name 'bench_*' -executable | sort)
if (($# > 0)); then
    programs=()
    for name in "$@"; do programs+=("build/bench/bench/$name"); done
fi
for program in "${programs[@]}"; do
    echo "== $(basename "$program")"
    "$program"
done
