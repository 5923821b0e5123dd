#!/usr/bin/env bash
# Builds everything and runs the tests: all of them on SQLite and, at the
# same time, the database tests (suites named Db*) once more on a throw-away
# PostgreSQL 15 server. The last two lines sum up both runs:
#   sqlite: N passed, M failed
#   postgresql: N passed, M failed
# Exits non-zero on a build error or any failed test.
#
# Environment: JOBS caps build parallelism and the SQLite run's (default: all
# cores); the PostgreSQL run, whose tests mostly wait on the server, runs
# twice as many at once, at most 32 (the server's connections bound it);
# BUILD_DIR overrides the build folder (default: build).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

# shellcheck source=scripts/packages.sh
source scripts/packages.sh
# shellcheck source=scripts/pgserver.sh
source scripts/pgserver.sh

JOBS="${JOBS:-$(nproc)}"
PG_JOBS=$(( 2 * JOBS < 32 ? 2 * JOBS : 32 ))
BUILD_DIR="${BUILD_DIR:-build}"
LOG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lanyue-test.XXXXXX")

sqlite_job=""
pg_job=""
build_job=""
cleanup() {
  # What is still going (an interruption): ctest ends its tests, ninja its jobs.
  for job in $sqlite_job $pg_job $build_job; do kill "$job" 2>/dev/null || true; done
  for job in $sqlite_job $pg_job $build_job; do wait "$job" 2>/dev/null || true; done
  ly_pg_stop || true
  rm -rf "$LOG_DIR"
}
trap cleanup EXIT
trap 'echo "interrupted" >&2; exit 130' INT
trap 'echo "terminated" >&2; exit 143' TERM

if [[ "${CI:-}" == "true" ]]; then
  export GTEST_COLOR=no CLICOLOR=0 NO_COLOR=1
fi

step() { echo; echo "==> $*"; }

# --- 1. packages and build ---------------------------------------------------
step "Checking packages"
ly_install_missing "${LY_BUILD_PACKAGES[@]}" "${LY_TEST_PACKAGES[@]}"

step "Checking the layers of the source folders"
if ! scripts/check-layers.sh; then
  echo "error: a source file includes a layer above its own; no tests were run" >&2
  exit 1
fi

step "Configuring"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANYUE_WARNINGS_AS_ERRORS=ON

# What the tests run: the test program, the two programs some of them start
# and the print templates beside them. The rest of the build (the
# benchmarks) is made while the tests run, which mostly wait.
step "Building what the tests run"
if ! ninja -C "$BUILD_DIR" -j "$JOBS" lanyue_tests lanyue lanyue-admin lanyue_print_templates; then
  echo "error: the build failed; no tests were run" >&2
  exit 1
fi

# ly_count LOG RC : prints "passed failed" for one ctest run. ctest's summary
# counts skipped tests among the passed ones and leaves disabled ones out; a
# run that ended without its summary (e.g. the test list could not be read)
# counts as one failure.
ly_count() {
  local log=$1 rc=$2 line total failed skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [[ -z "$line" ]]; then
    if [[ "$rc" -ne 0 ]]; then echo "0 1"; else echo "0 0"; fi
    return
  fi
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  skipped=$(grep -c -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  if [[ "$skipped" -gt 0 ]]; then
    echo "($skipped skipped)" >&2
  fi
  echo "$(( total - failed - skipped )) $failed"
}

# ly_ctest NAME DIR JOBS LOG ARGS... : runs ctest on the tests of DIR, JOBS
# at once, keeping its output in LOG and showing it with each line marked
# NAME (both engines run at once).
ly_ctest() {
  local name=$1 dir=$2 jobs=$3 log=$4; shift 4
  local rc=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=ignore "$@" \
    2>&1 | tee "$log" | sed -u "s/^/[$name] /" || rc=$?
  return "$rc"
}

# The database tests read only these; clear whatever the caller's shell has.
unset LANYUE_TEST_PG_SERVER LANYUE_TEST_PG_OWNER LANYUE_TEST_PG_OWNER_PASSWORD \
      LANYUE_TEST_PG_USER LANYUE_TEST_PG_PASSWORD

# --- 2. the PostgreSQL server ------------------------------------------------
# Counting the database tests also brings the lists of tests up to date, once,
# before two runs read them.
step "Starting the PostgreSQL test server"
db_tests=$(ctest --test-dir "$BUILD_DIR" -N -R '^([A-Za-z]+/)?Db' 2>/dev/null \
           | sed -n -E 's/^Total Tests: ([0-9]+).*/\1/p' | tail -n 1)
db_tests=${db_tests:-0}
pg_up=0
if [[ "$db_tests" -eq 0 ]]; then
  echo "No database tests yet."
elif ly_pg_start; then
  pg_up=1
else
  echo "error: the PostgreSQL test server could not be started; its $db_tests tests count as failed" >&2
fi

# --- 3. every test on SQLite and the database tests on PostgreSQL, at once ---
step "Building the rest while the tests run"
nice -n 10 ninja -C "$BUILD_DIR" -j "$JOBS" >"$LOG_DIR/build.log" 2>&1 &
build_job=$!

# The PostgreSQL run works from a folder of its own that names the build's
# tests, so that the two runs keep their logs and timings apart.
step "Running all tests on SQLite and the database tests on PostgreSQL"
sqlite_rc=0
pg_rc=0
# The SQLite run sees no trace of the server (its certificates' variables).
(unset LANYUE_TEST_PG_ROOTCERT LANYUE_TEST_PG_OTHER_ROOTCERT
 LANYUE_TEST_ENGINE=sqlite ly_ctest sqlite "$BUILD_DIR" "$JOBS" "$LOG_DIR/sqlite.log") &
sqlite_job=$!
pg_job=""
if [[ "$pg_up" -eq 1 ]]; then
  mkdir -p "$LOG_DIR/postgresql"
  printf 'subdirs("%s")\n' "$(readlink -f "$BUILD_DIR")" >"$LOG_DIR/postgresql/CTestTestfile.cmake"
  LANYUE_TEST_ENGINE=postgresql \
  LANYUE_TEST_PG_SERVER="127.0.0.1:$LY_PG_PORT" \
  LANYUE_TEST_PG_OWNER="$LY_PG_OWNER" \
  LANYUE_TEST_PG_OWNER_PASSWORD="$LY_PG_OWNER_PASSWORD" \
  LANYUE_TEST_PG_USER=lanyue_user \
  LANYUE_TEST_PG_PASSWORD="$(ly_random_password)" \
    ly_ctest postgresql "$LOG_DIR/postgresql" "$PG_JOBS" "$LOG_DIR/postgresql.log" -R '^([A-Za-z]+/)?Db' &
  pg_job=$!
fi
wait "$sqlite_job" || sqlite_rc=$?
sqlite_job=""
read -r sqlite_passed sqlite_failed < <(ly_count "$LOG_DIR/sqlite.log" "$sqlite_rc")
pg_passed=0
pg_failed=0
if [[ -n "$pg_job" ]]; then
  wait "$pg_job" || pg_rc=$?
  pg_job=""
  read -r pg_passed pg_failed < <(ly_count "$LOG_DIR/postgresql.log" "$pg_rc")
  ly_pg_stop
elif [[ "$db_tests" -gt 0 ]]; then
  pg_failed=$db_tests
  pg_rc=1
fi

build_rc=0
wait "$build_job" || build_rc=$?
build_job=""
if [[ "$build_rc" -ne 0 ]]; then
  echo
  tail -n 60 "$LOG_DIR/build.log"
  echo "error: the rest of the build failed" >&2
fi

echo
echo "sqlite: $sqlite_passed passed, $sqlite_failed failed"
echo "postgresql: $pg_passed passed, $pg_failed failed"

if [[ "$build_rc" -ne 0 || "$sqlite_rc" -ne 0 || "$pg_rc" -ne 0 || "$sqlite_failed" -ne 0 || "$pg_failed" -ne 0 ]]; then
  exit 1
fi
