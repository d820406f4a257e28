#!/usr/bin/env bash
# Builds the project against JUCE 8 (release, no sanitizers) and runs every test under a virtual
# display. The framework comes from ../shared/deps/ and is installed into build-juce8/juce-8.0.3,
# once per archive; without the archive (a clone outside CI) this says so and does nothing.
# Expects the packages of scripts/setup.sh, which scripts/test.sh installs first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
archive=$root/../shared/deps/juce-8.0.3.tar.gz

if [ ! -f "$archive" ]; then
    echo "JUCE 8 build skipped: no ${archive#"$root/"}"
    exit 0
fi

framework=$root/build-juce8/juce-8.0.3
stamp=$framework/install/archive.sha256
checksum=$(sha256sum "$archive" | cut -d' ' -f1)

# A half-done or older install is thrown away whole, so the stamp is written last.
if [ "$(cat "$stamp" 2>/dev/null)" != "$checksum" ]; then
    rm -rf "$framework"
    mkdir -p "$framework/src"
    tar -C "$framework/src" -xzf "$archive"
    cmake -S "$framework/src" -B "$framework/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$framework/install" -DJUCE_BUILD_EXTRAS=OFF -DJUCE_BUILD_EXAMPLES=OFF
    cmake --build "$framework/build" --parallel "$(nproc)"
    cmake --install "$framework/build"
    echo "$checksum" > "$stamp"
fi

BUILD_DIR=build-juce8 BUILD_TYPE=Release \
    CMAKE_ARGS="-DJUCE_DIR=$framework/install/lib/cmake/JUCE-8.0.3" \
    scripts/setup.sh

cd build-juce8
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 900
