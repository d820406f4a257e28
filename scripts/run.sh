#!/usr/bin/env bash
# The main job: set up and build, then render the built-in demo (or run the tool with the given arguments).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/sibilix "${@:-render}"
