#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a
# throwaway PostgreSQL cluster that lives only for this run.
#
#   ./test.sh [ctest arguments]              the ordinary build in build/
#   ./test.sh --sanitize [ctest arguments]   the same suite built with AddressSanitizer and
#                                            UndefinedBehaviorSanitizer in build-asan/
SANITIZE=0
if [ "${1:-}" = "--sanitize" ]; then
  SANITIZE=1
  shift
  BUILD="$(cd "$(dirname "$0")" && pwd)/build-asan"
fi
source "$(dirname "$0")/scripts/common.sh"
if [ "$SANITIZE" -eq 1 ]; then
  SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer"
  CONFIGURE_ARGS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=$SAN_FLAGS"
                  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
  # Every report ends its test program with a failure. Leak reports are off: Qt,
  # fontconfig and the database drivers keep allocations for the life of the process.
  export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
install_packages
# The layers before the build: widget-free libraries, no writes in windows, listed sources.
"$ROOT/scripts/check_layers.sh"
"$ROOT/scripts/check_layers_test.sh"
build_project

PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
PGTMP="$(mktemp -d /tmp/qxpg.XXXXXX)"
PGPORT=$(( 20000 + RANDOM % 20000 ))
PGUSER_OS="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  PGUSER_OS=postgres
  id postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
fi
run_pg() {
  if [ "$(id -un)" = "$PGUSER_OS" ]; then "$@"; else runuser -u "$PGUSER_OS" -- "$@"; fi
}
mkdir -p "$PGTMP/data" "$PGTMP/sock"
chmod 755 "$PGTMP"; chmod 777 "$PGTMP/sock"
[ "$(id -u)" -eq 0 ] && chown -R "$PGUSER_OS" "$PGTMP"

stop_pg() {
  run_pg "$PGBIN/pg_ctl" -D "$PGTMP/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGTMP"
}
trap stop_pg EXIT

run_pg "$PGBIN/initdb" -D "$PGTMP/data" -U qxadmin -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
run_pg "$PGBIN/pg_ctl" -D "$PGTMP/data" -l "$PGTMP/server.log" -w \
  -o "-k $PGTMP/sock -p $PGPORT -c listen_addresses='' -c fsync=off -c max_connections=200" start >/dev/null

export QX_TEST_PG="host=$PGTMP/sock port=$PGPORT user=qxadmin dbname=postgres"
export PATH="$PGBIN:$PATH"
echo "PostgreSQL test cluster: $QX_TEST_PG"

set +e
ctest --test-dir "$BUILD" --output-on-failure --parallel "$(nproc)" "$@" 2>&1 | tee "$PGTMP/ctest.out"
status=${PIPESTATUS[0]}
set -e

# Show that the database cases ran on both back ends, then repeat ctest's verdict last.
LOG="$BUILD/Testing/Temporary/LastTest.log"
if [ -f "$LOG" ]; then
  # A database case's row is named for its back end: "sqlite", or "sqlite: <case>".
  echo "Database test cases passed: $(grep -cE '^PASS.*\(sqlite[:)]' "$LOG") on SQLite, $(grep -cE '^PASS.*\(postgres[:)]' "$LOG") on PostgreSQL"
  # Every case runs here, PostgreSQL included: a skipped case fails the run.
  if grep -q '^SKIP   : ' "$LOG"; then
    echo "Skipped test cases:"
    grep '^SKIP   : ' "$LOG"
    status=1
  fi
fi
if grep -qE '\*\*\*(Not Run|Skipped)' "$PGTMP/ctest.out"; then
  echo "ctest left test programs unrun"
  status=1
fi
grep -E 'tests passed|tests failed out of' "$PGTMP/ctest.out" | tail -1 || true
exit $status
