#!/usr/bin/env bash
# The layer check passes on the source tree and fails, naming the file, on a
# copy of it with an include that points up a layer or at another domain's
# window.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
check="$here/../../scripts/check-layers.sh"
src="$here/../../src"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$check" "$src" || { echo "FAIL: the source tree breaks its layers"; exit 1; }

expect_refused() {   # FILE INCLUDE WHAT
  rm -rf "$tmp/src"
  cp -r "$src" "$tmp/src"
  mkdir -p "$(dirname "$tmp/src/$1")"
  printf '#include "%s"\n' "$2" >> "$tmp/src/$1"
  local out rc=0
  out=$("$check" "$tmp/src") || rc=$?
  if [[ $rc -eq 0 ]] || ! grep -qF "$1: includes $2" <<<"$out"; then
    echo "FAIL: $3 was not refused (rc $rc): $out"
    exit 1
  fi
}
expect_refused core/Planted.cpp widgets/Grid.h "core including widgets"
expect_refused print/Planted.h templates/ListWindow.h "print including templates"
expect_refused basedata/Planted.cpp app/Desktop.h "a domain including app"
# A document family's folder belongs to its domain: it may not reach up, nor
# into another domain's windows, whatever folder of that domain they stand in.
expect_refused warehouse/transfer/Planted.cpp app/Desktop.h "a document folder including app"
expect_refused warehouse/transfer/Planted.cpp sales/orders/SalesOrderWindow.h "a document folder including another domain's window"
printf '#pragma once\n#include "templates/DocumentWindow.h"\n' > "$tmp/Window.h"
rm -rf "$tmp/src"; cp -r "$src" "$tmp/src"
cp "$tmp/Window.h" "$tmp/src/sales/PlantedWindow.h"
echo '#include "sales/PlantedWindow.h"' > "$tmp/src/warehouse/Planted.cpp"
rc=0; out=$("$check" "$tmp/src") || rc=$?
if [[ $rc -eq 0 ]] || ! grep -qF "warehouse/Planted.cpp: includes sales/PlantedWindow.h, a window of another domain" <<<"$out"; then
  echo "FAIL: a domain including another domain's window was not refused: $out"
  exit 1
fi
# Within its own domain a folder may use another folder's window.
rm -rf "$tmp/src"; cp -r "$src" "$tmp/src"
echo '#include "sales/orders/SalesOrderWindow.h"' >> "$tmp/src/sales/deliveries/Planted.cpp"
"$check" "$tmp/src" || { echo "FAIL: a folder using its own domain's window was refused"; exit 1; }

# Two units that include each other are refused too.
rm -rf "$tmp/src"; cp -r "$src" "$tmp/src"
echo '#include "db/Connection.h"' >> "$tmp/src/db/DbError.cpp"
rc=0; out=$("$check" "$tmp/src" 2>&1) || rc=$?
if [[ $rc -eq 0 ]] || ! grep -qF "include circle: db/Connection <-> db/DbError" <<<"$out"; then
  echo "FAIL: an include circle was not refused (rc $rc): $out"
  exit 1
fi
