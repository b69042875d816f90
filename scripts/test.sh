#!/usr/bin/env bash
# Installs what is missing, builds every test under AddressSanitizer and UndefinedBehaviorSanitizer, runs
# them (the cross-checks against real tools among them), runs the tests of what threads share again under
# ThreadSanitizer, builds the benchmarks, and gives each fuzz target a short run.
#   scripts/test.sh                 everything
#   VARNOTH_FUZZ_SECONDS=600 scripts/fuzz.sh   a longer fuzzing run
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
scripts/install-deps.sh --tests
# The compiler cache of the project's own, large enough for the four builds of a run (sanitizers,
# ThreadSanitizer, benchmarks, fuzz targets), unless the caller chose a cache.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/varnoth-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

echo "== unit tests and cross-checks (ASan + UBSan)"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOTH_SANITIZE=ON -DVARNOTH_WERROR=ON \
      -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600 | tee build/test/ctest.log
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' build/test/ctest.log | tail -1)
total=$(sed -E 's/.* out of ([0-9]+)/\1/' <<<"$summary")
failed_tests=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")

echo "== code that shares state between threads (ThreadSanitizer)"
# Each program runs under a time limit of its own: these run outside ctest, whose timeout would otherwise
# end a test that never finishes.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOTH_SANITIZE_THREAD=ON -DVARNOTH_WERROR=ON \
      -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
cmake --build build/tsan -j "$jobs" --target varnoth_private_input_tests varnoth_text_tests varnoth_gpu_tests \
      varnoth_rendering_tests varnoth_field_tests varnoth_chd_tests varnoth_disc_tests varnoth_sound_tests \
      varnoth_platform_tests varnoth_kernel_tests varnoth_gear_tests varnoth_programs_tests varnoth_screens_tests \
      varnoth_battle_tests varnoth_assets_tests varnoth_base_tests varnoth_graphics_tests
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/Private/Input/varnoth_private_input_tests --gtest_brief=1
# The character maps alone, so that their first use is the threads' own; then the text overrides'
# warnings, given once each from any thread.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/text/varnoth_text_tests --gtest_brief=1 \
    --gtest_filter='GlyphCharacterMapThreads.*'
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/text/varnoth_text_tests --gtest_brief=1 \
    --gtest_filter='MessageOverrideThreads.*'
# The field's instruction set alone, so that its first use is the threads' own.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/field/varnoth_field_tests --gtest_brief=1 \
    --gtest_filter='FieldInstructionSetThreads.*'
# The field's opcode handler tables alone, likewise.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/field/varnoth_field_tests --gtest_brief=1 \
    --gtest_filter='FieldOpcodeTablesThreads.*'
# The gear scripts' opcode table alone, likewise.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/gear/varnoth_gear_tests --gtest_brief=1 \
    --gtest_filter='GearScriptTableThreads.*'
# The sound host's render hook on an audio thread while the game thread calls the driver through the lock
# (the movie player among the callers), and the engine side's sound wave on SDL's dummy audio device, whose
# own thread pulls the samples; the music export on a worker beside a game session that renders.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/sound/varnoth_sound_tests --gtest_brief=1 \
    --gtest_filter='SoundHostThreads.*:MoviePlayerThreads.*:MusicExportThreads.*'
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/platform/varnoth_platform_tests --gtest_brief=1 \
    --gtest_filter='GameSound*'
# Video memories on several threads at once (as the texture catalogue makes them), alone, so that the first
# uploads and their look at the CPU are the threads' own, while one thread switches the carve's form.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/graphics/varnoth_graphics_tests --gtest_brief=1 \
    --gtest_filter='VramUploadThreads.*'
# The texture packs' shared picture cache, loaded from several worker threads at once.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/assets/varnoth_assets_tests --gtest_brief=1 \
    --gtest_filter='PictureCacheThreads.*'
# The worker pool's parallel loop: items spread over the pool and the caller, also from inside a pool job.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/base/varnoth_base_tests --gtest_brief=1 \
    --gtest_filter='WorkerPoolParallelFor.*'
# The texture capture's saves on the worker pool beside the game thread's list of them, and the waits for
# the picture jobs and the saves.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/assets/varnoth_assets_tests --gtest_brief=1 \
    --gtest_filter='TextureCaptureTest.*:BackgroundWaitsThreads.*'
# The battle's sound set loading and unloading effect sets and banks beside the audio thread's renders.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/battle/varnoth_battle_tests --gtest_brief=1 \
    --gtest_filter='BattleSoundThreads.*'
# The field movie's cue effects and teardown beside the audio thread's renders.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/kernel/varnoth_kernel_tests --gtest_brief=1 \
    --gtest_filter='FieldMovieThreads.*'
# The Field program's host made, framed and destroyed beside the audio thread's renders.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/programs/varnoth_programs_tests --gtest_brief=1 \
    --gtest_filter='FieldProgramThreads.*'
# The Menu program's sounds beside the audio thread's renders.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/programs/varnoth_programs_tests --gtest_brief=1 \
    --gtest_filter='MenuProgramThreads.*'
# The field's pictures made on the game thread while a render thread draws them.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/Private/Screens/varnoth_screens_tests --gtest_brief=1 \
    --gtest_filter='ThreadsFieldPictures.*'
# The render queue, snapshots and releases, on the recording device.
thread_tests='RenderCommands*:RenderGraph*:Threads*:SharedRenderResources*:SharedGpuHolders*:FollowVram*:VramUpscaling*'
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/platform/Gpu/varnoth_gpu_tests --gtest_brief=1 --gtest_filter="$thread_tests"
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/Private/Rendering/varnoth_rendering_tests --gtest_brief=1 \
    --gtest_filter="$thread_tests"
# The texture replacement's uploads handed from the game thread to the render thread, on the recording device.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/Private/Rendering/varnoth_rendering_tests --gtest_brief=1 \
    --gtest_filter='*TextureReplacement*/Recording:TextureReplacementFrameFaults.*'

# CHD reads from several threads, the decoding workers, read-ahead, and images closed while they decode;
# the CHD discs' track reads over them.
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/chd/varnoth_chd_tests --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1 timeout 900 build/tsan/tests/disc/varnoth_disc_tests --gtest_brief=1 --gtest_filter='*Chd*'

echo "== benchmarks build (Release)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOTH_TESTS=OFF -DVARNOTH_BENCH=ON \
      -DVARNOTH_WERROR=ON >/dev/null
cmake --build build/bench -j "$jobs"

echo "== fuzzing"
VARNOTH_FUZZ_SECONDS="${VARNOTH_FUZZ_SECONDS:-15}" scripts/fuzz.sh

echo "ctest: $((total - failed_tests)) passed, $failed_tests failed"
