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

# shellcheck source=WineSession.sh
. "$(dirname "$0")/WineSession.sh"

settings="$appdata/W_KX4860/W_kx4860.ini"
portable="$prefix/drive_c/readonly"
mkdir -p "$portable"
(cd "$portable" && cmake -E tar xf "$zip") || fail "could not unpack $zip"
folder="$portable/W_KX4860-$version-win64"
[ -f "$folder/W_KX4860.exe" ] || fail "no W_KX4860.exe in $zip"
mount --bind "$portable" "$portable" && mount -o remount,bind,ro "$portable" ||
  fail "could not make $portable read-only"
! touch "$folder/probe" 2>/dev/null || fail "$folder is writable"

step "the first run keeps its settings in %APPDATA%"
[ ! -e "$settings" ] || fail "settings before the first run"
run_and_close "$folder/W_KX4860.exe"
[ -f "$settings" ] || fail "the program wrote no $settings"
iconv -f CP1250 -t UTF-8 "$settings" | grep -q '^Rozhraní=' || fail "the settings written: $(cat "$settings")"
[ -z "$(cd "$folder" && ls -A | grep -i -e '\.ini$' -e '\.tmp$')" ] || fail "files beside the program: $(ls -A "$folder")"

step "the second run reads and keeps them there"
# A change of the user's own stays as it is: a run saves what it changed.
sed -i 's/^Adresa=.*/Adresa=9\r/' "$settings"
grep -q $'^Adresa=9\r$' "$settings" || fail "could not change the settings"
cp "$settings" "$work/settings.before"
run_and_close "$folder/W_KX4860.exe"
cmp -s "$settings" "$work/settings.before" || fail "the second run changed the settings: $(cat "$settings")"
[ -z "$(cd "$folder" && ls -A | grep -i -e '\.ini$' -e '\.tmp$')" ] || fail "files beside the program: $(ls -A "$folder")"
echo "PASSED"
