#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the embedded database.
source "$(dirname "$0")/scripts/common.sh"
install_packages
build_project
exec "$BUILD/shell/QXBArchives" "$@"
