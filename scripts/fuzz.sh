#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for VARNOTH_FUZZ_SECONDS (default 15), several
# at a time. A longer run: VARNOTH_FUZZ_SECONDS=3600 scripts/fuzz.sh [target ...]
# An input that runs longer than 10 seconds fails its target, or longer than 1 second for the targets
# whose work within a game frame is bounded by their input's bytes (the message windows' pacing, the
# sound sequencer and driver), so that an input that costs far more than its bytes fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${VARNOTH_FUZZ_SECONDS:-15}"
one_second_targets=(fuzz_message_window fuzz_sound_sequencer fuzz_sound_driver)
jobs=$(nproc)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOTH_FUZZ=ON -DVARNOTH_TESTS=OFF \
      -DVARNOTH_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build build/fuzz -j "$jobs"

mapfile -t targets < <(find build/fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -executable | sort)
if (($# > 0)); then
    targets=()
    for name in "$@"; do targets+=("build/fuzz/fuzz/$name"); done
fi

mkdir -p build/fuzz/corpus build/fuzz/logs
failed=0
running=0
names=()
for target in "${targets[@]}"; do
    name=$(basename "$target")
    mkdir -p "build/fuzz/corpus/$name"
    seeds=()
    [[ -d "fuzz/seeds/$name" ]] && seeds=("fuzz/seeds/$name")
    # Each run leaves its exit status in a file: the throttle's `wait -n` reaps whichever run ends first,
    # and a run reaped there can no longer be waited for by its pid.
    rm -f "build/fuzz/logs/$name.status"
    timeout=10
    for short in "${one_second_targets[@]}"; do
        if [[ "$name" == "$short" ]]; then timeout=1; fi
    done
    {
        status=0
        "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$timeout" -print_final_stats=1 \
            -artifact_prefix="build/fuzz/logs/$name-" "build/fuzz/corpus/$name" "${seeds[@]}" \
            >"build/fuzz/logs/$name.log" 2>&1 || status=$?
        echo "$status" >"build/fuzz/logs/$name.status"
    } &
    names+=("$name")
    running=$((running + 1))
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait
for i in "${!names[@]}"; do
    if [[ "$(cat "build/fuzz/logs/${names[$i]}.status" 2>/dev/null)" == 0 ]]; then
        echo "fuzz ${names[$i]}: clean ($(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "build/fuzz/logs/${names[$i]}.log" | awk '{print $2}') runs)"
    else
        echo "fuzz ${names[$i]}: FAILED"
        tail -40 "build/fuzz/logs/${names[$i]}.log"
        failed=1
    fi
done
exit "$failed"
