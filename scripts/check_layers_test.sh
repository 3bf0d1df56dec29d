#!/usr/bin/env bash
# Shows that check_layers.sh catches what it is there to catch. Each case
# plants one fault in a copy of the program's folders and expects the check to
# fail with the finding that names it; the untouched copy must pass. Run by
# ./test.sh after the check itself.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d /tmp/qxlayers.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

FOLDERS=(foundation framework layout archives intake query reports shell)
# The libraries that must stay free of widgets, whatever the check's own list says.
MUST_BE_WIDGET_FREE=(foundation reports/core intake/sheet)

failures=0
fail() {
  echo "layer check test: $*"
  failures=$((failures + 1))
}

mkdir -p "$WORK/tree/scripts"
cp "$ROOT/scripts/check_layers.sh" "$WORK/tree/scripts/"
(cd "$ROOT" && tar cf - "${FOLDERS[@]}") | (cd "$WORK/tree" && tar xf -)

# Each case plants into files it names first; the next case starts from the untouched copy.
planted=()
plant_into() {
  local f
  for f in "$@"; do
    [ -e "$f" ] && cp "$f" "$f.untouched"
    planted+=("$f")
  done
}
undo_plants() {
  local f
  for f in "${planted[@]}"; do
    if [ -e "$f.untouched" ]; then mv "$f.untouched" "$f"; else rm -f "$f"; fi
  done
  planted=()
}

run_check() {
  set +e
  output="$("$WORK/tree/scripts/check_layers.sh" 2>&1)"
  status=$?
  set -e
}

# expect_finding NAME PATTERN: the check fails and one of its lines matches PATTERN.
expect_finding() {
  run_check
  if [ "$status" -eq 0 ]; then
    fail "$1: the check passed"
  elif ! grep -qE "$2" <<<"$output"; then
    fail "$1: no finding matches '$2'; it said:"
    echo "$output"
  fi
}

first_cpp() { find "$WORK/tree/$1" -maxdepth 1 -name '*.cpp' | sort | head -1; }

run_check
[ "$status" -eq 0 ] || { fail "the untouched tree does not pass:"; echo "$output"; }

for lib in "${MUST_BE_WIDGET_FREE[@]}"; do
  undo_plants
  file="$(first_cpp "$lib")"
  plant_into "$file"
  sed -i '1i #include <QPushButton>' "$file"
  expect_finding "widget include in $lib" "${file#"$WORK/tree/"}:1: a widget header in $lib"

  undo_plants
  file="$(first_cpp "$lib")"
  plant_into "$file"
  sed -i '1i #  include <QtWidgets/QWidget>' "$file"
  expect_finding "widget include with its module in $lib" "${file#"$WORK/tree/"}:1: a widget header"

  undo_plants
  plant_into "$WORK/tree/$lib/CMakeLists.txt"
  echo 'target_link_libraries(planted PRIVATE Qt6::Widgets)' >>"$WORK/tree/$lib/CMakeLists.txt"
  expect_finding "Widgets linked by $lib" "$lib/CMakeLists.txt links Widgets"
done

# Writing statements in a window file, however they are spelt.
statements=('"DELETE FROM SYS_USER_TABLE WHERE USER_ID = ?"'
            '"update SYS_USER_TABLE set USER_NAME = ?"'
            'QStringLiteral("INSERT INTO SYS_USER_TABLE (USER_ID) VALUES (?)")'
            '"delete  from SYS_USER_TABLE"')
for statement in "${statements[@]}"; do
  undo_plants
  window="$WORK/tree/shell/CompanyFormUnit.cpp"
  plant_into "$window"
  echo "static const char* planted = $statement;" >>"$window"
  line="$(wc -l <"$window")"
  expect_finding "statement $statement in a window" "shell/CompanyFormUnit.cpp:$line: a writing statement in a window"
done

# A window's own words that only look like a statement are not one.
undo_plants
plant_into "$WORK/tree/shell/CompanyFormUnit.cpp"
echo 'static const char* planted = "已删除 (DELETED)";' >>"$WORK/tree/shell/CompanyFormUnit.cpp"
run_check
[ "$status" -eq 0 ] || { fail "a word that only begins like a statement counts as one:"; echo "$output"; }

undo_plants
plant_into "$WORK/tree/foundation/PlantedUnit.cpp"
touch "$WORK/tree/foundation/PlantedUnit.cpp"
expect_finding "a source not listed" "foundation/PlantedUnit.cpp is not listed"

undo_plants
plant_into "$WORK/tree/layout/CMakeLists.txt"
echo 'file(GLOB PLANTED *.cpp)' >>"$WORK/tree/layout/CMakeLists.txt"
expect_finding "a glob" "layout/CMakeLists.txt gathers its sources with a glob"

if [ "$failures" -gt 0 ]; then
  echo "layer check test: $failures failure(s)"
  exit 1
fi
echo "layer check test: passed"
