#!/usr/bin/env bash
# Sets up and builds, runs the tests under AddressSanitizer with UndefinedBehaviorSanitizer and the
# threading test under ThreadSanitizer, then runs every test of the release build under a virtual
# display; ends with ctest's summary. The two sanitizer builds run with SIBILIX_SANITIZERS=1.
set -euo pipefail
cd "$(dirname "$0")/.."
display=(xvfb-run -a -s "-screen 0 1280x1024x24")

scripts/setup.sh

if [ "${SIBILIX_SANITIZERS:-0}" = 1 ]; then
    BUILD_DIR=build-asan BUILD_TYPE=Release \
        CMAKE_ARGS="-DSIBILIX_SANITIZE=address,undefined -DSIBILIX_BUILD_BENCHMARKS=OFF -DSIBILIX_BUILD_VST3_TESTS=OFF" \
        scripts/setup.sh
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "${display[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

    BUILD_DIR=build-tsan BUILD_TYPE=Release BUILD_TARGETS=SibilixAudioProcessorReliabilityTests \
        CMAKE_ARGS="-DSIBILIX_SANITIZE=thread -DSIBILIX_BUILD_BENCHMARKS=OFF -DSIBILIX_BUILD_VST3_TESTS=OFF" \
        scripts/setup.sh
    (cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --output-on-failure -R 'SibilixAudioProcessorReliability\.' --timeout 900)
fi

cd build
"${display[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 900
