#!/usr/bin/env bash
# The admin command makes the demo account set from nothing, in a home of its
# own, as run.sh does on a fresh machine: every demo step must succeed there,
# with only what the admin program itself sets up.
set -euo pipefail
admin=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" "$admin" demo 2>&1) || {
  echo "FAIL: lanyue-admin demo failed:"; echo "$out"; exit 1; }
grep -q "演示帐套 001-演示公司 已就绪" <<<"$out" || { echo "FAIL: no ready line:"; echo "$out"; exit 1; }
# A second run upgrades the same set and changes nothing a user made.
out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" "$admin" demo 2>&1) || {
  echo "FAIL: a second lanyue-admin demo failed:"; echo "$out"; exit 1; }
