#!/usr/bin/env bash
# Keeps the layers as they are meant to be, before anything is built:
#  - the libraries named in WIDGET_FREE include no QtWidgets header and do not
#    link Widgets (the data library, the report engine's core, the spreadsheet reader);
#  - no window file (*FormUnit.cpp, and its parts *Form*Unit.cpp) holds an
#    INSERT, UPDATE or DELETE: windows write through the stores beside the data;
#  - every library lists its sources in its CMakeLists.txt, no globs, and
#    lists all of them, so a file cannot join a library unseen.
# Prints one line per finding and exits 1 when there is any.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

WIDGET_FREE=(foundation reports/core intake/sheet)
PROGRAM_FOLDERS=(foundation framework layout archives intake query reports shell)

findings=0
finding() {
  echo "layer check: $*"
  findings=$((findings + 1))
}

# The header names of QtWidgets, as installed.
widgets_dir="$(find /usr/include -maxdepth 3 -type d -name QtWidgets -path '*qt6*' 2>/dev/null | head -1)"
if [ -z "$widgets_dir" ]; then
  finding "the QtWidgets headers are not installed, so widget includes cannot be checked"
else
  names="$(ls "$widgets_dir" | sed 's/[.]h$//' | sort -u | paste -sd '|')"
  include_re="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](QtWidgets/)?(${names})(\\.h)?[>\"]"
  for dir in "${WIDGET_FREE[@]}"; do
    while IFS= read -r hit; do
      finding "$hit: a widget header in $dir"
    done < <(find "$dir" -name '*.cpp' -o -name '*.h' | sort | xargs grep -nHE "$include_re" | cut -d: -f1,2 || true)
    if grep -qE 'Widgets' "$dir/CMakeLists.txt"; then
      finding "$dir/CMakeLists.txt links Widgets"
    fi
  done
fi

# Writing statements in window files (string literals only).
while IFS= read -r hit; do
  finding "$hit: a writing statement in a window; it belongs in a store"
done < <(find "${PROGRAM_FOLDERS[@]}" -name '*Form*Unit.cpp' | sort \
           | xargs grep -nHP '"[^"\n]*\b(INSERT|UPDATE|DELETE)\b|(?i)"[^"\n]*\b(insert\s+into|delete\s+from|update\s+\w+\s+set)\b' \
           | cut -d: -f1,2 || true)

# Sources listed, every one of them.
while IFS= read -r list; do
  dir="$(dirname "$list")"
  if grep -qE 'file[[:space:]]*\([[:space:]]*GLOB' "$list"; then
    finding "$list gathers its sources with a glob; list them"
  fi
  listed="$(grep -oE '[A-Za-z0-9_.+-]+' "$list" | sort -u)"
  while IFS= read -r source; do
    finding "$dir/$source is not listed in $list"
  done < <(find "$dir" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%f\n' | sort \
             | comm -23 - <(echo "$listed"))
done < <(find "${PROGRAM_FOLDERS[@]}" -name CMakeLists.txt | sort)

if [ "$findings" -gt 0 ]; then
  echo "layer check: $findings finding(s)"
  exit 1
fi
echo "layer check: passed"
