# shellcheck shell=bash
# What several scripts share; sourced from the top of the repository
# (. scripts/lib.sh), never run.

# kx_missing_packages PACKAGE...: prints each Debian package that is not
# installed, one a line.
kx_missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      echo "$package"
    fi
  done
}

# kx_require_root COMMAND...: unless run as root, names each command to run
# as root, one a line, and stops the script.
kx_require_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  echo "Missing Debian packages. Install them as root, then run this again:" >&2
  local command
  for command in "$@"; do
    echo "  $command" >&2
  done
  exit 1
}

# kx_apt_install [APT-GET OPTIONS...] PACKAGE...: installs them, quietly.
kx_apt_install() {
  local options=()
  while [[ ${1:-} == -* ]]; do
    options+=("$1")
    shift
  done
  echo "Installing $*"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "$@" >/dev/null
}

# kx_bench_build PRESET USAGE TARGET...: a Windows benchmark's build, with
# kx4860-sim for this machine when the build has none yet; a preset other
# than win64 or win32 prints USAGE and stops.
kx_bench_build() {
  local preset=$1 usage=$2
  shift 2
  case $preset in
    win64 | win32) ;;
    *)
      echo "$usage" >&2
      exit 2
      ;;
  esac
  local targets=("$@")
  [ -e "build/$preset/host-sim/bin/kx4860-sim" ] || targets+=(host_sim)
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target "${targets[@]}"
}

kx_bench_prefix() { export KX_WINE_PREFIX="$PWD/build/wine-prefix"; }

# kx_bench_start PRESET: the wine session build/PRESET/wine, in the prefix
# scripts/test-windows.sh made if it did, and a kx4860-sim on loopback for
# it (scripts/sim-session.sh). kx_bench_stop PRESET ends both.
kx_bench_start() {
  kx_bench_prefix
  scripts/wine-run.sh start "build/$1/wine"
  scripts/sim-session.sh start "build/$1/wine" "build/$1/host-sim/bin/kx4860-sim"
}

kx_bench_stop() {
  kx_bench_prefix
  scripts/sim-session.sh stop "build/$1/wine"
  scripts/wine-run.sh stop "build/$1/wine"
}

# kx_free_mb FOLDER: the megabytes free on the disk that holds it.
kx_free_mb() { df -P -B 1000000 "$1" | awk 'NR == 2 { print $4 }'; }
