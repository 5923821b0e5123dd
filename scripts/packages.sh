# shellcheck shell=bash disable=SC2034
# Debian packages the project needs, kept in one place. Sourced by run.sh and
# test.sh; defines the lists and ly_install_missing.

# Building the program, the tests and the benchmarks.
LY_BUILD_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-5compat-dev qt6-charts-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxlsxwriter-dev libfreexl-dev libshp-dev libzip-dev
  fonts-wqy-microhei
  libssl-dev            # libcrypto: password hashing
  libsqlite3-dev        # many-row inserts bound through SQLite's own handle
  libpq-dev             # a lost server session told by libpq's own state of the connection
  qt6-translations-l10n # Chinese captions of Qt's standard buttons and dialogs
)

# Running the database tests against a throw-away PostgreSQL server, whose
# default locale is a linguistic one (made from the `locales` data when the
# machine has none), so that the tests show that our databases order and
# compare codes by their bytes whatever the server's default; reading back
# printed PDF files (poppler-utils) and exported spreadsheets (unzip).
LY_TEST_PACKAGES=(
  postgresql-15 locales
  poppler-utils unzip
)

# ly_install_missing PACKAGE... : installs (non-interactively) those of the
# given packages that are not installed yet. Needs root or sudo only when
# something is actually missing.
ly_install_missing() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "note: not a Debian-like system; make sure these are installed: $*" >&2
    return 0
  fi
  local missing=() p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "error: missing packages (${missing[*]}) and neither root nor sudo available" >&2
      return 1
    fi
    # In CI nobody can type a password: fail instead of prompting.
    if [[ "${CI:-}" == "true" ]]; then sudo=(sudo -n); else sudo=(sudo); fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" || return 1
}
