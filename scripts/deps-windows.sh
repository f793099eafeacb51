#!/usr/bin/env bash
# Installs what the Windows build needs when any of it is missing: the
# MinGW-w64 cross compilers (posix threads, for std::thread and std::mutex),
# wine for both 32- and 64-bit programs, a virtual X display for the windows,
# the GoogleTest sources to cross-build, g++ for the kx4860-sim the tests
# talk to, rsvg-convert and icotool for the program's icon, NSIS, wixl and
# msibuild (msitools) for the Windows Installer package, and
# wine's own fonts (the window captions' buttons, MS Sans Serif). As root
# with apt-get, otherwise it names the commands to run and stops. Extra
# package names may be given as arguments. A first install on a fresh
# machine takes about two minutes (~1.6 GB). Last it makes sure the
# 32-bit wine loader starts (scripts/wine-i386.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

packages=(cmake ninja-build g++
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386
  xvfb xauth googletest librsvg2-bin icoutils nsis wixl msitools fonts-wine "$@")

# wine32 is an i386 package: without that architecture apt cannot see it.
need_i386=false
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=true

mapfile -t missing < <(kx_missing_packages "${packages[@]}")
if ! $need_i386 && [ ${#missing[@]} -eq 0 ]; then
  exec scripts/wine-i386.sh
fi

commands=("apt-get install -y --no-install-recommends ${missing[*]}")
$need_i386 && commands=("dpkg --add-architecture i386 && apt-get update" "${commands[@]}")
kx_require_root "${commands[@]}"
$need_i386 && dpkg --add-architecture i386
kx_apt_install --no-install-recommends "${missing[@]}"
exec scripts/wine-i386.sh
