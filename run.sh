#!/usr/bin/env bash
# Builds the program, creates (or upgrades) the demo account set
# "001-演示公司" on SQLite, points the client file at it and starts the client.
# Arguments are passed on to the client.
#
# Environment: JOBS caps build parallelism (default: ninja's own);
# BUILD_DIR overrides the build folder (default: build).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

# shellcheck source=scripts/packages.sh
source scripts/packages.sh

BUILD_DIR="${BUILD_DIR:-build}"
ACCOUNT="001-演示公司"
CLIENT_FILE_NAME="澜岳erp.txt"

ly_install_missing "${LY_BUILD_PACKAGES[@]}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$BUILD_DIR" ${JOBS:+-j "$JOBS"} lanyue lanyue-admin

program_dir="$(readlink -f "$BUILD_DIR/src")"
admin="$program_dir/lanyue-admin"
client="$program_dir/lanyue"

# Where the SQLite databases live: the admin command knows when it offers
# "data-folder"; otherwise the program's default.
data_folder=""
admin_help=$("$admin" --help 2>&1 || true)
if grep -q -w -- 'data-folder' <<<"$admin_help"; then
  data_folder=$("$admin" data-folder | tail -n 1)
fi
if [[ -z "$data_folder" ]]; then
  data_folder="${XDG_DATA_HOME:-$HOME/.local/share}/lanyue/data"
fi

echo "Creating or upgrading the demo account set $ACCOUNT"
"$admin" demo

# The client file: beside the program, or in the user's configuration folder
# when the program folder is read-only.
if [[ -f "$program_dir/$CLIENT_FILE_NAME" || -w "$program_dir" ]]; then
  client_file="$program_dir/$CLIENT_FILE_NAME"
else
  client_file="${XDG_CONFIG_HOME:-$HOME/.config}/lanyue/$CLIENT_FILE_NAME"
fi

# True when the file already names a server (the client reads its first five
# lines; "Sqlserver=" in any letter case followed by a value).
names_server() {
  local line value n=0
  [[ -f "$1" ]] || return 1
  while IFS= read -r line || [[ -n "$line" ]]; do
    n=$((n + 1))
    (( n > 5 )) && break
    line="${line%$'\r'}"
    if [[ "${line^^}" == *SQLSERVER=* ]]; then
      value="${line#*=}"
      value="${value#"${value%%[![:space:]]*}"}"
      [[ -n "$value" ]] && return 0
    fi
  done <"$1"
  return 1
}

if names_server "$client_file"; then
  echo "Client file $client_file already names a server; left as it is"
else
  mkdir -p "$(dirname "$client_file")"
  printf 'Sqlserver=%s\nAccount=%s\n' "$data_folder" "$ACCOUNT" >"$client_file"
  echo "Client file $client_file now points at $data_folder, $ACCOUNT"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "error: no display to show the program on (set DISPLAY, or QT_QPA_PLATFORM=offscreen to try it headless)" >&2
  exit 1
fi

exec "$client" "$@"
