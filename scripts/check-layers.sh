#!/usr/bin/env bash
# Keeps the source folders layered: a file under src/ includes only headers of
# its own folder and of the folders below it, bottom to top
#   db, core, widgets, print, templates, domains, app
# where the domains (basedata, sales, purchasing, warehouse, settlement, crm)
# stand side by side: each may include basedata/ and the others' business
# classes, never another domain's windows (a header that pulls in widgets/ or
# templates/, or a Qt widget header).
# Prints one line per offending include and exits 1; exits 0 when all is well.
# Then the units' include circles (scripts/check-includes.py) are checked too.
# Usage: scripts/check-layers.sh [SRC_DIR]
set -euo pipefail
src="${1:-$(dirname "$(readlink -f "$0")")/../src}"
src=$(cd "$src" && pwd)

declare -A rank=([db]=0 [core]=1 [widgets]=2 [print]=3 [templates]=4
                 [basedata]=5 [sales]=5 [purchasing]=5 [warehouse]=5 [settlement]=5 [crm]=5
                 [app]=6)

# A header is a window when it includes, itself, a header of widgets/ or
# templates/ or one of Qt's widget classes.
is_window() {
  grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]((widgets|templates)/|(QtWidgets/)?Q(Widget|Dialog|MainWindow|Frame|AbstractScrollArea|LineEdit|TableWidget|TreeWidget)>)' "$1"
}

bad=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rel=${file#"$src"/}
  [[ "$rel" == */* ]] || continue   # the precompiled-header source at the top
  own=${rel%%/*}
  if [[ -z "${rank[$own]+x}" ]]; then
    echo "$rel: folder '$own' has no place in the layers"
    bad=1
    continue
  fi
  inc=${hit#*\"}
  inc=${inc%%\"*}
  [[ "$inc" == */* ]] || continue
  folder=${inc%%/*}
  [[ -n "${rank[$folder]+x}" ]] || continue
  if (( rank[$folder] > rank[$own] )); then
    echo "$rel: includes $inc from a layer above its own ($folder over $own)"
    bad=1
  elif (( rank[$folder] == 5 && rank[$own] == 5 )) && [[ "$folder" != "$own" && "$folder" != basedata ]]; then
    if [[ -f "$src/$inc" ]] && is_window "$src/$inc"; then
      echo "$rel: includes $inc, a window of another domain"
      bad=1
    fi
  fi
done < <(grep -rE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" || true)

python3 "$(dirname "$(readlink -f "$0")")/check-includes.py" --quiet "$src" || bad=1

exit "$bad"
