#!/usr/bin/env bash
# Installs the Debian packages that Varnoth's build (and, with --tests, its tests) needs and that are
# not installed yet. Runs apt-get only when something is missing.
set -euo pipefail

build_packages=(
    cmake ninja-build g++ ccache pkg-config
    zlib1g-dev liblzma-dev libflac-dev libzstd-dev libpng-dev nettle-dev
    # CRC-32 by ISA-L, folding with the CPU's carry-less multiply.
    libisal-dev
    # JPEG pictures of texture packs are decoded by libjpeg-turbo.
    libjpeg62-turbo-dev
    # HID gamepads are found through libudev and read through hidraw.
    libudev-dev
    # OpenGL 4.5 through libepoxy, for the renderer's GPU layer.
    libepoxy-dev
    # The game's sound goes out through SDL's audio device (its dummy driver in tests).
    libsdl2-dev
)
test_packages=(
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # Independent programs that read or write the same formats, for cross-checks.
    xorriso genisoimage libcdio-utils mame-tools ffmpeg sox sndfile-programs imagemagick
    pngcheck # checks the PNG files the PNG layer writes
    netpbm # pngtopam, the peer of the pack pictures' decoding benchmark
    libc-bin # iconv, whose CP932 table checks the full-width text and kana tables
    diffutils # GNU diff's minimal edit scripts check the script alignment's difference search
    # A headless OpenGL context without a display: the EGL loader, Mesa's EGL with its surfaceless
    # platform and Mesa's drivers (llvmpipe draws where there is no GPU); and glslangValidator, which
    # checks every shader variant.
    libegl1 libegl-mesa0 libgl1-mesa-dri glslang-tools
)

wanted=("${build_packages[@]}")
if [[ "${1:-}" == "--tests" ]]; then
    wanted+=("${test_packages[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
