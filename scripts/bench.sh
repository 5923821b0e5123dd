#!/usr/bin/env bash
# Runs the data-layer benchmarks on SQLite and on a throw-away PostgreSQL
# server and prints the layer/bare ratios, then the printing benchmarks
# (report layout and PDF). Not part of the tests.
#
# The new-document lines also run on a second PostgreSQL that keeps its
# commits (fsync and synchronous_commit on, as a company's server runs), where
# every commit waits for the disk: the `ratio durable ...` lines.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
# shellcheck source=scripts/pgserver.sh
source scripts/pgserver.sh
BUILD_DIR="${BUILD_DIR:-build}"
ninja -C "$BUILD_DIR" lanyue_bench lanyue_print_bench
DURABLE_DIR=""
trap 'ly_pg_stop || true; ly_pg_stop_dir "$DURABLE_DIR" || true' EXIT
ly_pg_start durable
DURABLE_DIR=$LY_PG_DIR
export LANYUE_BENCH_DURABLE_PG_SERVER="127.0.0.1:$LY_PG_PORT" \
       LANYUE_BENCH_DURABLE_PG_OWNER_PASSWORD="$LY_PG_OWNER_PASSWORD"
ly_pg_start
export LANYUE_TEST_PG_SERVER="127.0.0.1:$LY_PG_PORT" LANYUE_TEST_PG_OWNER="$LY_PG_OWNER" \
       LANYUE_TEST_PG_OWNER_PASSWORD="$LY_PG_OWNER_PASSWORD"
"$BUILD_DIR/bench/lanyue_bench" --benchmark_min_time=0.5 --benchmark_color=false "$@"
"$BUILD_DIR/bench/lanyue_print_bench" --benchmark_min_time=0.5 --benchmark_color=false
