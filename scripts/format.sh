#!/usr/bin/env bash
# Applies .clang-format to every C++ source and header of the project. With --check it changes
# nothing, lists each place that breaks the style and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "format.sh: clang-format is missing; scripts/setup.sh installs it" >&2
    exit 2
fi

# Other major versions lay some constructs out differently, so the check would disagree.
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
[ "$version" = 14 ] || echo "format.sh: clang-format $version, the style is kept with 14" >&2

mapfile -t files < <(find ambisonics bench editor engine host tests tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if [ "${1:-}" = --check ]; then
    clang-format --style=file --dry-run --Werror "${files[@]}"
    echo "format.sh: ${#files[@]} files keep the style"
else
    clang-format --style=file -i "${files[@]}"
fi
