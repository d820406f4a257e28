#!/usr/bin/env bash
# A/B speed comparison of the chain: builds a base commit (default: the merge base with main)
# into a temporary folder, builds the working tree, and runs both benchmarks in turn on one
# core, several rounds, printing the median time per block of each and their ratio.
#
#   bench/ab.sh [BASE_COMMIT]
#
# Environment: ROUNDS (alternating runs of each side, default 5), REPS (repetitions per run,
# default 3), CPU (core to pin to, default 2), FILTER (benchmark filter, default the chain's
# processBlock cases without the denormal one), BENCH (program, default SibilixAudioProcessorBench),
# BUILD_DIR (the working tree's build folder, default build), MIN_TIME (seconds per case, default 0.1).
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-$(git merge-base HEAD main)}
rounds=${ROUNDS:-5}
reps=${REPS:-3}
cpu=${CPU:-2}
filter=${FILTER:-'processBlock/.*/denormal:0'}
bench=${BENCH:-SibilixAudioProcessorBench}
build_dir=${BUILD_DIR:-build}
min_time=${MIN_TIME:-0.1}

# The base build stays in a temporary folder named after its commit, so that a second run
# against the same base does not build it again.
base_hash=$(git rev-parse "$base")
base_dir=${TMPDIR:-/tmp}/sibilix-ab-$base_hash
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "base: ${base_hash:0:7}  working tree: $(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo '+changes')"

if [ ! -x "$base_dir/build/bench/$bench" ]; then
    rm -rf "$base_dir"
    mkdir -p "$base_dir"
    git archive --prefix=src/ "$base_hash" | tar -x -C "$base_dir"
    cmake -S "$base_dir/src" -B "$base_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSIBILIX_BUILD_TESTS=OFF >/dev/null
    cmake --build "$base_dir/build" -j6 --target "$bench" >/dev/null
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j6 --target "$bench" >/dev/null

# Copies, so that rebuilding either tree during the run changes nothing.
cp "$base_dir/build/bench/$bench" "$work/before"
cp "$build_dir/bench/$bench" "$work/after"

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")

# Alternating the two sides spreads the machine's changing load over both.
for round in $(seq 1 "$rounds"); do
    for side in before after; do
        "${pin[@]}" "$work/$side" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
            --benchmark_min_time="$min_time" --benchmark_format=json >"$work/$side-$round.json" 2>/dev/null
    done
    echo "round $round of $rounds done" >&2
done

python3 - "$work" "$rounds" <<'EOF'
import json, statistics, sys, glob, re
work, rounds = sys.argv[1], int(sys.argv[2])
times = {"before": {}, "after": {}}
for side in times:
    for path in glob.glob(f"{work}/{side}-*.json"):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            times[side].setdefault(b["run_name"], []).append(b["real_time"])
names = [n for n in times["before"] if n in times["after"]]
print(f"{'case':<44} {'before us':>10} {'after us':>10} {'ratio':>6}")
for name in names:
    before = statistics.median(times["before"][name])
    after = statistics.median(times["after"][name])
    short = re.sub(r"/denormal:0", "", name)
    print(f"{short:<44} {before:>10.2f} {after:>10.2f} {before / after:>6.2f}")
EOF
