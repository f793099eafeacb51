#!/usr/bin/env bash
# Installs the Debian packages the project needs when any is missing: as
# root with apt-get, otherwise it names the command to run and stops.
# Extra package names may be given as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

# iproute2 (ip, ss), util-linux (unshare, setpriv, nsenter) and procps
# (sysctl): the discovery's plant of networks in namespaces
# (tests/support/netns-plant.sh).
packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  qt6-translations-l10n fontconfig fonts-liberation librsvg2-bin dpkg-dev tshark iproute2 util-linux procps "$@")
mapfile -t missing < <(kx_missing_packages "${packages[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

kx_require_root "apt-get install -y ${missing[*]}"
kx_apt_install "${missing[@]}"
