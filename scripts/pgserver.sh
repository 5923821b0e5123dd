# shellcheck shell=bash
# A throw-away PostgreSQL 15 server for the database tests: its own temporary
# folder, 127.0.0.1 only, a free port, durability off (the data is discarded),
# a linguistic default locale (zh_CN.UTF-8, generated when missing) with
# English messages, and TLS with a certificate for 127.0.0.1 signed by a
# throw-away authority made for the run (when openssl is at hand).
#
#   ly_pg_start   sets LY_PG_DIR, LY_PG_PORT, LY_PG_OWNER, LY_PG_OWNER_PASSWORD;
#                 exports LANYUE_TEST_PG_ROOTCERT (the authority's certificate)
#                 and LANYUE_TEST_PG_OTHER_ROOTCERT (one that signed nothing of
#                 the server's) when the server speaks TLS
#   ly_pg_start durable
#                 the same, but a server that keeps its commits as a company's
#                 does (fsync, synchronous_commit and full_page_writes on): for
#                 the benchmarks' durable lines, never for the tests; exports
#                 no certificate
#   ly_pg_stop    stops the server and removes the folder; safe to call twice
#
# For a second server beside the first, keep the first one's LY_PG_DIR and
# stop it later with `ly_pg_stop_dir DIR` (scripts/bench.sh does so).
#
# PostgreSQL refuses to run as root, so as root the server runs as the
# `postgres` system user (or a dedicated `lanyue-pg` user when that is absent).
#
# For a test that cuts the network under a server (tests/support), two
# variables move it: LY_PG_NETNS names a network namespace the server runs in
# (`ip netns exec`) and takes logins from the networks it is on there,
# LY_PG_LISTEN the addresses it listens on (127.0.0.1 unless set). Unset,
# nothing changes.

LY_PG_BINDIR="${LANYUE_PG_BINDIR:-/usr/lib/postgresql/15/bin}"
LY_PG_OWNER=lanyue_owner
LY_PG_DIR=""
LY_PG_PORT=""
LY_PG_OWNER_PASSWORD=""
LY_PG_AS=()   # command prefix that runs a program as the server's user
# The README's sizing of the lock table: every session may hold a lock on
# each relation of an account set at once (lanyue-admin says when less).
LY_PG_LOCKS_PER_TRANSACTION=1500

# A random password of hex digits (no quoting trouble anywhere).
ly_random_password() {
  od -An -N24 -tx1 /dev/urandom | tr -d ' \n'
}

ly_port_in_use() {
  local port=$1
  if command -v ss >/dev/null 2>&1; then
    [[ -n "$(ss -Htln "sport = :$port" 2>/dev/null)" ]]
  else
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
  fi
}

ly_free_port() {
  local port _ low _high span=40000
  # Below the ports the system hands out for outgoing connections where it
  # can: a connection that takes the server's port as its own while the
  # server is down (a client's retry may even connect to itself) keeps a
  # server that starts again from binding it.
  if read -r low _high 2>/dev/null </proc/sys/net/ipv4/ip_local_port_range && [[ "$low" =~ ^[0-9]+$ ]] &&
      (( low > 21000 )); then
    span=$(( low - 20000 ))
  fi
  for _ in $(seq 1 200); do
    port=$(( 20000 + RANDOM % span ))
    if ! ly_port_in_use "$port"; then
      echo "$port"
      return 0
    fi
  done
  echo "error: no free TCP port found for PostgreSQL" >&2
  return 1
}

# Runs a PostgreSQL program as the server's user, from inside its folder (the
# server's user may not be allowed into the caller's working directory).
ly_pg_run() {
  local netns=()
  [[ -n "${LY_PG_NETNS:-}" ]] && netns=(ip netns exec "$LY_PG_NETNS")
  (cd "$LY_PG_DIR" && "${netns[@]}" "${LY_PG_AS[@]}" "$@")
}

# A linguistic UTF-8 locale for the server's default (its databases would
# take it when made without one of their own). Prints its name, or nothing
# when the machine has none and cannot make one (then the server runs with
# the C locale and the collation tests show less).
ly_pg_locale() {
  local have wanted sudo=()
  have=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]')
  for wanted in zh_CN en_US; do
    if grep -qx "$(tr '[:upper:]' '[:lower:]' <<<"$wanted").utf8" <<<"$have"; then
      echo "$wanted.UTF-8"
      return 0
    fi
  done
  command -v localedef >/dev/null 2>&1 || return 0
  [[ -f /usr/share/i18n/locales/zh_CN ]] || return 0
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo=(sudo -n)
  fi
  # Compiled into the system's locale archive, as locale-gen does.
  if "${sudo[@]}" localedef -i zh_CN -c -f UTF-8 -A /usr/share/locale/locale.alias zh_CN.UTF-8 \
      >/dev/null 2>&1; then
    echo "zh_CN.UTF-8"
  else
    echo "note: could not generate the zh_CN.UTF-8 locale; the test server uses C" >&2
  fi
}

# ly_pg_make_locale NAME (e.g. de_DE.UTF-8): makes sure the machine has the
# UTF-8 locale NAME (compiled from the `locales` data into the system's
# archive when it is missing, as ly_pg_locale does), for a server that is to
# speak its language (lc_messages). Prints NAME, or nothing when it cannot.
ly_pg_make_locale() {
  local wanted=$1 base sudo=()
  base=${wanted%%.*}
  if locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx "$(tr '[:upper:]' '[:lower:]' <<<"$base").utf8"; then
    echo "$wanted"
    return 0
  fi
  command -v localedef >/dev/null 2>&1 || return 0
  [[ -f "/usr/share/i18n/locales/$base" ]] || return 0
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo=(sudo -n)
  fi
  if "${sudo[@]}" localedef -i "$base" -c -f UTF-8 -A /usr/share/locale/locale.alias "$wanted" >/dev/null 2>&1; then
    echo "$wanted"
  fi
}

# Makes $LY_PG_DIR/tls: an authority, the server's key and certificate
# (for the address 127.0.0.1 only, so that another name for the same
# machine is refused by a client that checks it) and a second authority.
# Prints the server's TLS options, nothing when openssl is missing.
ly_pg_tls() {
  command -v openssl >/dev/null 2>&1 || return 0
  local d="$LY_PG_DIR/tls" key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  mkdir -p "$d" || return 0
  printf 'subjectAltName=IP:127.0.0.1\n' >"$d/server.ext"
  if ! { openssl req -x509 "${key[@]}" -days 2 -subj "/CN=lanyue test authority" \
           -keyout "$d/ca.key" -out "$d/ca.crt" &&
         openssl req "${key[@]}" -subj "/CN=127.0.0.1" -keyout "$d/server.key" -out "$d/server.csr" &&
         openssl x509 -req -in "$d/server.csr" -CA "$d/ca.crt" -CAkey "$d/ca.key" -CAcreateserial \
           -days 2 -extfile "$d/server.ext" -out "$d/server.crt" &&
         openssl req -x509 "${key[@]}" -days 2 -subj "/CN=lanyue other authority" \
           -keyout "$d/other-ca.key" -out "$d/other-ca.crt"; } >"$d/openssl.log" 2>&1; then
    echo "note: could not make the test server's certificates; it runs without TLS" >&2
    return 0
  fi
  chmod 600 "$d/server.key"
  chmod 644 "$d/ca.crt" "$d/other-ca.crt"
  [[ ${#LY_PG_AS[@]} -gt 0 ]] && chown -R "${LY_PG_AS[2]}:" "$d"
  echo "-c ssl=on -c ssl_cert_file=$d/server.crt -c ssl_key_file=$d/server.key"
}

ly_pg_start() {
  local kind=${1:-tests}
  if [[ "$kind" != tests && "$kind" != durable ]]; then
    echo "error: ly_pg_start takes no argument or 'durable'" >&2
    return 1
  fi
  # Durability off for the tests' server: its data is thrown away, and every
  # commit would wait for the disk of a machine that runs many of them.
  local durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  [[ "$kind" == durable ]] && durability="-c fsync=on -c synchronous_commit=on -c full_page_writes=on"
  if [[ ! -x "$LY_PG_BINDIR/initdb" ]]; then
    echo "error: PostgreSQL 15 not found in $LY_PG_BINDIR" >&2
    return 1
  fi

  local base="${TMPDIR:-/tmp}" runas=""
  if [[ $(id -u) -eq 0 ]]; then
    if getent passwd postgres >/dev/null; then
      runas=postgres
    else
      runas=lanyue-pg
      if ! getent passwd "$runas" >/dev/null; then
        useradd --system --no-create-home --shell /usr/sbin/nologin "$runas" || return 1
      fi
    fi
    LY_PG_AS=(runuser -u "$runas" --)
    # The server's user must reach the folder; root's TMPDIR may be private.
    base=/tmp
  fi
  # Unix socket paths are limited to about 100 bytes.
  (( ${#base} > 60 )) && base=/tmp

  LY_PG_DIR=$(mktemp -d "$base/lypg.XXXXXX") || return 1
  chmod 700 "$LY_PG_DIR"
  [[ -n "$runas" ]] && chown "$runas:" "$LY_PG_DIR"

  LY_PG_OWNER_PASSWORD=$(ly_random_password)
  local pwfile="$LY_PG_DIR/owner.pw"
  (umask 077 && printf '%s\n' "$LY_PG_OWNER_PASSWORD" >"$pwfile")
  [[ -n "$runas" ]] && chown "$runas:" "$pwfile"

  # A linguistic default, as many servers have: the program must make its
  # databases with C collation all the same. Messages stay in English.
  local locale_opts=(--no-locale)
  local loc
  loc=$(ly_pg_locale)
  if [[ -n "$loc" ]]; then
    locale_opts=(--locale="$loc" --lc-messages=C)
  fi
  if ! ly_pg_run "$LY_PG_BINDIR/initdb" -D "$LY_PG_DIR/data" -U "$LY_PG_OWNER" \
      --auth-local=trust --auth-host=scram-sha-256 --pwfile="$pwfile" \
      --encoding=UTF8 "${locale_opts[@]}" --no-sync --no-instructions >"$LY_PG_DIR/initdb.log" 2>&1; then
    echo "error: initdb failed:" >&2
    cat "$LY_PG_DIR/initdb.log" >&2
    return 1
  fi
  rm -f "$pwfile"
  # A server in a namespace of its own takes logins from the networks it is on.
  if [[ -n "${LY_PG_NETNS:-}" ]]; then
    echo "host all all samenet scram-sha-256" >>"$LY_PG_DIR/data/pg_hba.conf"
  fi

  local tls
  tls=$(ly_pg_tls)

  # Another run may take the probed port before our server binds it: retry.
  local _
  for _ in 1 2 3 4 5; do
    LY_PG_PORT=$(ly_free_port) || return 1
    rm -f "$LY_PG_DIR/server.log"
    if ly_pg_run "$LY_PG_BINDIR/pg_ctl" -D "$LY_PG_DIR/data" -l "$LY_PG_DIR/server.log" \
        -w -t 60 -s start -o "-p $LY_PG_PORT -c listen_addresses=${LY_PG_LISTEN:-127.0.0.1} \
          -c unix_socket_directories=$LY_PG_DIR -c max_connections=300 \
          -c max_locks_per_transaction=$LY_PG_LOCKS_PER_TRANSACTION \
          $durability $tls" >/dev/null 2>&1; then
      echo "PostgreSQL ${kind/tests/test} server running on 127.0.0.1:$LY_PG_PORT ($LY_PG_DIR, default locale ${loc:-C}${tls:+, TLS})"
      if [[ -n "$tls" && "$kind" == tests ]]; then
        export LANYUE_TEST_PG_ROOTCERT="$LY_PG_DIR/tls/ca.crt"
        export LANYUE_TEST_PG_OTHER_ROOTCERT="$LY_PG_DIR/tls/other-ca.crt"
      fi
      return 0
    fi
    if ! grep -q -i -E 'could not bind|address already in use|could not create lock file' \
        "$LY_PG_DIR/server.log" 2>/dev/null; then
      break
    fi
    echo "port $LY_PG_PORT was taken meanwhile; trying another" >&2
  done
  echo "error: PostgreSQL did not start; its log:" >&2
  tail -n 30 "$LY_PG_DIR/server.log" >&2 2>/dev/null || true
  return 1
}

# Stops the server of folder DIR and removes the folder.
ly_pg_stop_dir() {
  local dir=$1
  [[ -n "$dir" && -d "$dir" ]] || return 0
  local pidfile="$dir/data/postmaster.pid"
  if [[ -f "$pidfile" ]]; then
    if ! (cd "$dir" && "${LY_PG_AS[@]}" "$LY_PG_BINDIR/pg_ctl" -D "$dir/data" -m immediate -w -t 30 -s stop) \
        >/dev/null 2>&1; then
      # Only our own server's process, taken from its pid file.
      local pid
      pid=$(head -n 1 "$pidfile" 2>/dev/null || true)
      if [[ "$pid" =~ ^[0-9]+$ ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
    fi
  fi
  rm -rf "$dir"
}

ly_pg_stop() {
  [[ -n "$LY_PG_DIR" && -d "$LY_PG_DIR" ]] || return 0
  ly_pg_stop_dir "$LY_PG_DIR"
  echo "PostgreSQL test server stopped"
  unset LANYUE_TEST_PG_ROOTCERT LANYUE_TEST_PG_OTHER_ROOTCERT
  LY_PG_DIR=""
}
