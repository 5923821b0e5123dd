#!/usr/bin/env bash
# Runs the data-layer benchmarks on SQLite and on a throw-away PostgreSQL
# server and prints the layer/bare ratios, then the printing benchmarks
# (report layout and PDF). Not part of the tests.
#
# The new-document lines also run on a second PostgreSQL that keeps its
# commits (fsync and synchronous_commit on, as a company's server runs), where
# every commit waits for the disk: the `ratio durable ...` lines.
#
#   scripts/bench.sh [options of the benchmark library]
#   scripts/bench.sh --check
#
# --check runs each data-layer benchmark once on its small fixtures
# (LANYUE_BENCH_CHECK=1) with a single pair of its two sides, the engines and
# parts of the server's side by side (the durable lines on the one throw-away
# server), and holds the sides to the same answer as a full run does: what CI
# runs after the tests. Its figures measure nothing; the printing benchmarks,
# which compare no answers, are left out.
#
# A benchmark whose two sides disagree, or that fails, is named and the run
# goes on to the next; the run ends with their count and exits non-zero.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
# shellcheck source=scripts/pgserver.sh
source scripts/pgserver.sh
BUILD_DIR="${BUILD_DIR:-build}"
check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi

DURABLE_DIR=""
LOG_DIR=""
jobs_running=()
cleanup() {
  for job in "${jobs_running[@]}"; do kill "$job" 2>/dev/null || true; done
  for job in "${jobs_running[@]}"; do wait "$job" 2>/dev/null || true; done
  ly_pg_stop || true
  ly_pg_stop_dir "$DURABLE_DIR" || true
  [[ -z "$LOG_DIR" ]] || rm -rf "$LOG_DIR"
}
trap cleanup EXIT

if [[ "$check" -eq 1 ]]; then
  ninja -C "$BUILD_DIR" ${JOBS:+-j "$JOBS"} lanyue_bench
  ly_pg_start
  export LANYUE_TEST_PG_SERVER="127.0.0.1:$LY_PG_PORT" LANYUE_TEST_PG_OWNER="$LY_PG_OWNER" \
         LANYUE_TEST_PG_OWNER_PASSWORD="$LY_PG_OWNER_PASSWORD" \
         LANYUE_BENCH_DURABLE_PG_SERVER="127.0.0.1:$LY_PG_PORT" \
         LANYUE_BENCH_DURABLE_PG_OWNER_PASSWORD="$LY_PG_OWNER_PASSWORD"
  # SQLite's benchmarks and the server's, in four parts by name, run side
  # by side (the server's are most of the time); each part is shown whole
  # when all have ended.
  LOG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lanyue-bench.XXXXXX")
  server='[^/]*/alternated/(postgresql|durable)/'
  parts=(sqlite server-a-l server-m-r server-sales server-s-z)
  filters=('/sqlite/' "^[a-l]$server" "^[m-r]$server" "^sa$server" "^(s[^a]|[t-z])$server")
  for i in "${!parts[@]}"; do
    LANYUE_BENCH_CHECK=1 "$BUILD_DIR/bench/lanyue_bench" --benchmark_filter="${filters[$i]}" "$@" \
      >"$LOG_DIR/${parts[$i]}.log" 2>&1 &
    jobs_running+=("$!")
  done
  rc=0
  for job in "${jobs_running[@]}"; do wait "$job" || rc=1; done
  jobs_running=()
  for part in "${parts[@]}"; do
    echo "==> the benchmarks' check: $part"
    cat "$LOG_DIR/$part.log"
  done
  echo
  failures=$(grep -h '^failed ' "$LOG_DIR"/*.log || true)
  if [[ -n "$failures" ]]; then
    echo "$failures"
    echo "error: $(grep -c . <<<"$failures") benchmarks failed their check" >&2
    exit 1
  elif [[ "$rc" -ne 0 ]]; then
    echo "error: a part of the benchmarks' check ended early (its output is above)" >&2
    exit 1
  fi
  echo "every benchmark's two sides agree"
  exit 0
fi

ninja -C "$BUILD_DIR" ${JOBS:+-j "$JOBS"} lanyue_bench lanyue_print_bench
ly_pg_start durable
DURABLE_DIR=$LY_PG_DIR
export LANYUE_BENCH_DURABLE_PG_SERVER="127.0.0.1:$LY_PG_PORT" \
       LANYUE_BENCH_DURABLE_PG_OWNER_PASSWORD="$LY_PG_OWNER_PASSWORD"
ly_pg_start
export LANYUE_TEST_PG_SERVER="127.0.0.1:$LY_PG_PORT" LANYUE_TEST_PG_OWNER="$LY_PG_OWNER" \
       LANYUE_TEST_PG_OWNER_PASSWORD="$LY_PG_OWNER_PASSWORD"
rc=0
"$BUILD_DIR/bench/lanyue_bench" --benchmark_min_time=0.5 --benchmark_color=false "$@" || rc=$?
"$BUILD_DIR/bench/lanyue_print_bench" --benchmark_min_time=0.5 --benchmark_color=false || rc=$?
exit "$rc"
