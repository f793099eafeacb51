#!/usr/bin/env bash
# The 64-bit zip unpacked into a folder the user cannot write to, in a wine
# prefix of its own: its W_KX4860.exe keeps its settings in
# %APPDATA%\W_KX4860 and reads them there on the next run, writing nothing
# beside itself. The folder is a read-only mount in a mount namespace of the
# test's own: the test runs as root, whom no permission bits stop.
#   ZipTest.sh WORK ZIP VERSION WINE_RUN
set -euo pipefail
if [ -z "${KX_ZIP_TEST_NAMESPACE:-}" ]; then
  exec unshare --mount --propagation private env KX_ZIP_TEST_NAMESPACE=1 "$0" "$@"
fi
work=$1
zip=$2
version=$3
wine_run=$4

# shellcheck source=tests/windows/installer/WineSession.sh
. "$(dirname "$0")/WineSession.sh"

settings="$appdata/W_KX4860/W_kx4860.ini"
portable="$prefix/drive_c/readonly"
mkdir -p "$portable"
(cd "$portable" && cmake -E tar xf "$zip") || fail "could not unpack $zip"
folder="$portable/W_KX4860-$version-win64"
[ -f "$folder/W_KX4860.exe" ] || fail "no W_KX4860.exe in $zip"
# Starting settings left beside the program, reaching no further than
# loopback: the first run reads them and writes the user's own file.
printf '[Připojení]\r\nRozhraní=LAN\r\nAdresa=1\r\nRychlost=9600\r\n[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=9\r\nUDP timeout=200\r\n' |
  iconv -f UTF-8 -t CP1250 >"$folder/W_kx4860.ini"
cp "$folder/W_kx4860.ini" "$work/starting.ini"
# Nothing written beside the program: the starting settings as they were,
# no file of its own.
nothing_beside() {
  cmp -s "$folder/W_kx4860.ini" "$work/starting.ini" || fail "the settings beside the program changed"
  local file
  for file in "$folder"/* "$folder"/.[!.]*; do
    case "${file,,}" in
    *.tmp | *.ini) [ "$file" = "$folder/W_kx4860.ini" ] || fail "files beside the program: $(ls -A "$folder")" ;;
    esac
  done
  return 0
}
mount --bind "$portable" "$portable" && mount -o remount,bind,ro "$portable" ||
  fail "could not make $portable read-only"
! touch "$folder/probe" 2>/dev/null || fail "$folder is writable"

step "the first run keeps its settings in %APPDATA%"
[ ! -e "$settings" ] || fail "settings before the first run"
run_and_close "$folder/W_KX4860.exe"
[ -f "$settings" ] || fail "the program wrote no $settings"
iconv -f CP1250 -t UTF-8 "$settings" | grep -q '^IP adresa=127.0.0.1' || fail "the settings written: $(cat "$settings")"
nothing_beside

step "the second run reads and keeps them there"
# A change of the user's own stays as it is: a run saves what it changed.
sed -i 's/^Adresa=.*/Adresa=9\r/' "$settings"
grep -q $'^Adresa=9\r$' "$settings" || fail "could not change the settings"
cp "$settings" "$work/settings.before"
run_and_close "$folder/W_KX4860.exe"
cmp -s "$settings" "$work/settings.before" || fail "the second run changed the settings: $(cat "$settings")"
nothing_beside
echo "PASSED"
