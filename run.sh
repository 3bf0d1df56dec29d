#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the embedded database.
source "$(dirname "$0")/scripts/common.sh"
install_packages
# Only the program and what it needs, in a folder of its own; the tests and
# benchmarks are ./test.sh's.
build_program
exec "$BUILD/shell/QXBArchives" "$@"
