#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the embedded database.
source "$(dirname "$0")/scripts/common.sh"
install_packages
# Only the program and what it needs, in a folder of its own; the tests and
# benchmarks are ./test.sh's.
BUILD="$ROOT/build-run"
CONFIGURE_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_FAST_BUILD=ON -DBUILD_TESTING=OFF)
build_project QXBArchives
exec "$BUILD/shell/QXBArchives" "$@"
