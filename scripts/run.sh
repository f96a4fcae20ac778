#!/usr/bin/env bash
# Builds Kolvane and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KOLVANE_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
exec "$build/src/app/kolvane" "$@"
