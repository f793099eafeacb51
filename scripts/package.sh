#!/usr/bin/env bash
# Builds the Debian packages into build/package/: the programs and QLAN for
# /usr, with Debian's build flags, packed by CPack into kx4860 (the tool,
# kx4860-sim, QLAN.so; no Qt) and w-kx4860 (the program, QLAN's window).
# Prints the path of each .deb, one a line.
# Installing both: apt-get install ./build/package/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=build/package-build
out=build/package

# Debian's compiler and linker flags (hardening among them); a warning
# stops the build, as in the presets CI builds.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
  "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" --parallel 2

rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$PWD/$out/cpack" >/dev/null
mv "$out"/cpack/*.deb "$out"/
rm -rf "$out/cpack"
ls "$out"/*.deb
