#!/usr/bin/env bash
# The main job: set up and build, then run the command line tool (default: describe).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/sibilix "${@:-describe}"
