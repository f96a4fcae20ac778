#!/usr/bin/env bash
# Builds Kolvane and starts it. Without a .env of your own the program talks
# to the local cloud stand-in, which this script starts on 127.0.0.1:54321
# (data under the build folder, seeded on first use) and stops again when the
# program exits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KOLVANE_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"

standin_pid=""
stop_standin() {
  if [ -n "$standin_pid" ]; then
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
}
trap stop_standin EXIT INT TERM

if [ ! -f "$root/.env" ]; then
  data="$build/cloud-standin"
  mkdir -p "$data"
  "$build/tools/cloud-standin/cloud-standin" --port 54321 --data "$data/cloud.sqlite" \
    --seed "$root/tools/cloud-standin/seed.json" \
    --manifest "$root/tools/cloud-standin/manifest.json" >"$data/standin.log" 2>&1 &
  standin_pid=$!
  for _ in $(seq 1 100); do
    grep -q "listening on" "$data/standin.log" && break
    if ! kill -0 "$standin_pid" 2>/dev/null; then
      cat "$data/standin.log" >&2
      echo "The cloud stand-in did not start (is port 54321 taken?)." >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "Cloud stand-in on http://127.0.0.1:54321 - sign in as principal@badr-school.test / Kolvane#2024"
fi

"$build/src/app/kolvane" "$@"
