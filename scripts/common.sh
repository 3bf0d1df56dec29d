# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
# Extra configure arguments for a build folder of its own (the sanitizer run).
CONFIGURE_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  while read -r pkg; do
    pkg="${pkg%%#*}"; pkg="$(echo "$pkg" | tr -d '[:space:]')"
    [ -z "$pkg" ] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done < "$ROOT/scripts/packages.txt"
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build_project [target...]: the named targets and what they need; everything without a name,
# in the folder $BUILD, configured once with CONFIGURE_ARGS.
# ./test.sh builds in build/ file by file (build-asan/ with --sanitize);
# ./run.sh builds the program alone in build-run/ with unity builds and a
# precompiled header. The folders are separate, so either script may run after
# the other without undoing its build.
build_project() {
  local targets=()
  local t
  for t in "$@"; do targets+=(--target "$t"); done
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "${CONFIGURE_ARGS[@]}"
  fi
  if ! cmake --build "$BUILD" --parallel "${QX_JOBS:-$(nproc)}" "${targets[@]}"; then
    # New headers can leave the moc output of an older build behind; regenerate it once.
    echo "Build failed; regenerating the moc output and building again"
    find "$BUILD" -maxdepth 3 -type d -name '*_autogen' -prune -exec rm -rf {} +
    cmake -S "$ROOT" -B "$BUILD" >/dev/null
    cmake --build "$BUILD" --parallel "${QX_JOBS:-$(nproc)}" "${targets[@]}"
  fi
}

# The program alone, as ./run.sh makes it, in build-run/: unity units over one
# precompiled header, optimised without debug information (the debug
# information costs about two fifths of a first build's compile time).
build_program() {
  BUILD="$ROOT/build-run"
  CONFIGURE_ARGS=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
                  -DQX_FAST_BUILD=ON -DBUILD_TESTING=OFF)
  build_project QXBArchives
}
