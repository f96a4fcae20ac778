#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
#   --sanitize  builds with AddressSanitizer and UndefinedBehaviorSanitizer into
#               ./build-sanitize (or $KOLVANE_SANITIZE_BUILD_DIR) and runs the
#               suite there; any report fails its test.
# Further arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build="${KOLVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  KOLVANE_BUILD_DIR="$build" bash "$root/scripts/build.sh" \
    -DKOLVANE_SANITIZE=ON -DKOLVANE_BUILD_BENCH=OFF "$@"
  # Leaks are left out: Qt, fontconfig and D-Bus keep their caches to the end.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
else
  build="${KOLVANE_BUILD_DIR:-$root/build}"
  KOLVANE_BUILD_DIR="$build" bash "$root/scripts/build.sh" "$@"
fi
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
