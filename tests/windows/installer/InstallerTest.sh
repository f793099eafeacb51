#!/usr/bin/env bash
# The 64-bit installer and zip in a wine prefix of their own, as an
# administrator and a technician use them:
#   - a silent install puts every file under Program Files, the uninstall
#     entry and the Start menu entries in place, and leaves PATH alone;
#   - the installed kx4860.exe identifies the installed kx4860-sim.exe on
#     loopback; the installed W_KX4860.exe keeps its settings in %APPDATA%;
#   - a second install over the first (with /ADDTOPATH) keeps the settings
#     and adds the folder to the user's PATH, keeping the rest of it;
#   - the zip's program, unpacked into an empty folder, keeps its settings
#     beside itself, and its W_KX4860-try.exe runs the software module on
#     127.0.0.1:5000 with the program, stopped when the program closes;
#   - the silent uninstall (the entry's QuietUninstallString, waiting)
#     removes every installed file, the entries and PATH's element, and
#     leaves the settings and a file of the user's;
#   - the deployment scenarios of DeploymentScenarios.sh, each from a fresh
#     state of the prefix.
#   InstallerTest.sh WORK SETUP.EXE ZIP STAGE_DIR VERSION WINE_RUN
set -euo pipefail
work=$1
setup=$2
zip=$3
stage=$4
version=$5
wine_run=$6

# shellcheck source=tests/windows/installer/WineSession.sh
. "$(dirname "$0")/WineSession.sh"
# The registry as first made, for the scenarios' fresh states.
mkdir -p "$work/registry"
cp "$prefix"/*.reg "$work/registry/"

# The entry's QuietUninstallString run as a deployment script runs it (a
# batch file, which waits for it); prints its exit code.
quiet_uninstall() {
  local command
  command=$(reg_value "$key" QuietUninstallString)
  [ -n "$command" ] || return 1
  batch "$command"
}
# Runs the lines given in a batch file of cmd.exe; prints the exit code of the
# last.
batch() {
  printf '@echo off\r\n' >"$prefix/drive_c/kx-batch.cmd"
  printf '%s\r\n' "$@" 'exit /b %errorlevel%' >>"$prefix/drive_c/kx-batch.cmd"
  local status=0
  run "$prefix/drive_c/windows/system32/cmd.exe" /c 'C:\kx-batch.cmd' >/dev/null 2>&1 || status=$?
  echo $status
}
# What an uninstall left in a folder: the uninstaller run in place cannot
# delete itself while it runs; Windows lets it move itself away, wine does
# not, and the next install replaces it.
left_in() {
  local file
  for file in "$1"/*; do
    [ -e "$file" ] && [ "${file##*/}" != uninstall.exe ] && echo "${file##*/}"
  done
  return 0
}

program_files="$prefix/drive_c/Program Files/W_KX4860"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\W_KX4860'
settings="$appdata/W_KX4860/W_kx4860.ini"
start_menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/W_KX4860"
# %TEMP%, where the installer keeps its log.
log=$(dirname "$(dirname "$appdata")")/Temp/W_KX4860-setup.log
mapfile -t files < <(cd "$stage" && ls)
[ ${#files[@]} -ge 8 ] || fail "the stage $stage holds ${#files[@]} files"

installed_in() { # FOLDER (unix): every staged file and the entry naming it
  local file
  for file in "${files[@]}" uninstall.exe; do
    [ -f "$1/$file" ] || fail "$file is not in $1"
  done
  for file in "${files[@]}"; do
    cmp -s "$stage/$file" "$1/$file" || fail "$1/$file is not the staged one"
  done
  [ "$(reg_value "$key" InstallLocation)" = "$(windows_path "$1")" ] ||
    fail "the entry names $(reg_value "$key" InstallLocation), not $1"
}
windows_path() { # a path in drive_c as Windows names it
  local path=${1#"$prefix/drive_c"}
  printf 'C:%s' "$(printf '%s' "$path" | tr / '\\')"
}

step "silent install"
run "$setup" /S || fail "the installer ended with $?"
installed_in "$program_files"
[ "$(reg_value "$key" DisplayName)" = W_KX4860 ] || fail "no uninstall entry"
[ "$(reg_value "$key" DisplayVersion)" = "$version" ] || fail "the entry's version is not $version"
[ "$(reg_value "$key" InstallLocation)" = 'C:\Program Files\W_KX4860' ] || fail "the entry's InstallLocation"
[ "$(reg_value "$key" QuietUninstallString)" = '"C:\Program Files\W_KX4860\uninstall.exe" /S _?=C:\Program Files\W_KX4860' ] ||
  fail "the entry's QuietUninstallString"
for value in Publisher DisplayIcon UninstallString EstimatedSize; do
  [ -n "$(reg_value "$key" $value)" ] || fail "the entry has no $value"
done
[ -f "$start_menu/W_KX4860.lnk" ] && [ -f "$start_menu/W_KX4860 - vyzkoušet bez modulu.lnk" ] ||
  fail "the Start menu entries are missing: $(ls "$start_menu" 2>&1)"
# A PATH of the user's own, with an empty element and a trailing ';'.
user_path='C:\Tools;;C:\Other\;'
wine_tool reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null
[ "$(reg_value 'HKCU\Environment' Path)" = "$user_path" ] || fail "could not set PATH"

step "the installed tool and module"
run "$program_files/kx4860-sim.exe" --bind 127.0.0.1 --port 0 >"$work/sim.out" 2>&1 &
sim=$!
wait_for 30 grep -q listening "$work/sim.out" || fail "kx4860-sim: $(cat "$work/sim.out")"
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
# Its console output has Windows line ends.
identity=$(run "$program_files/kx4860.exe" --interface lan --host 127.0.0.1 --port "$port" -a 1 identify | tr -d '\r') ||
  fail "kx4860 identify ended with $?"
# Ending wine-run.sh would leave the Windows process running.
wine_tool taskkill /f /im kx4860-sim.exe >/dev/null
wait "$sim" 2>/dev/null || true
[ "$identity" = $'type KX-4860\nversion 2.01' ] || fail "kx4860 identify printed: $identity"

step "the installed program keeps its settings in %APPDATA%"
[ ! -e "$settings" ] || fail "settings before the first run"
# Starting settings beside the program, as an administrator leaves them for
# every user, that reach no further than loopback: the first run reads them
# and writes the user's own file.
printf '[Připojení]\r\nRozhraní=LAN\r\nAdresa=1\r\nRychlost=9600\r\n[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=9\r\nUDP timeout=200\r\n' |
  iconv -f UTF-8 -t CP1250 >"$program_files/W_kx4860.ini"
cp "$program_files/W_kx4860.ini" "$work/starting.ini"
run_and_close "$program_files/W_KX4860.exe"
[ -f "$settings" ] || fail "the program wrote no $settings"
iconv -f CP1250 -t UTF-8 "$settings" | grep -q '^IP adresa=127.0.0.1' || fail "the first run did not start from the folder's settings"
cmp -s "$program_files/W_kx4860.ini" "$work/starting.ini" || fail "the installed program wrote its settings beside itself"
rm "$program_files/W_kx4860.ini"
# The user's own line stays through the upgrade.
printf '; mine\r\n' >>"$settings"
cp "$settings" "$work/settings.before"

step "a second install over the first, with /ADDTOPATH"
run "$setup" /S /ADDTOPATH || fail "the second install ended with $?"
cmp -s "$settings" "$work/settings.before" || fail "the second install changed the settings"
for file in "${files[@]}"; do
  cmp -s "$stage/$file" "$program_files/$file" || fail "$file after the second install"
done
[ "$(reg_value 'HKCU\Environment' Path)" = "$user_path;C:\\Program Files\\W_KX4860" ] ||
  fail "PATH after /ADDTOPATH: $(reg_value 'HKCU\Environment' Path)"

step "the zip's program in an empty folder"
portable="$prefix/drive_c/portable"
mkdir -p "$portable"
(cd "$portable" && cmake -E tar xf "$zip") || fail "could not unpack $zip"
folder="$portable/W_KX4860-$version-win64"
[ "$(cd "$folder" && ls)" = "$(cd "$stage" && ls)" ] || fail "the zip holds other files than the stage"
readme_bytes=$(head -c 3 "$folder/README.txt" | od -An -tx1 | tr -d ' ')
[ "$readme_bytes" = efbbbf ] || fail "README.txt has no UTF-8 byte order mark"
for text in LICENSE.txt kx4860.lua; do
  [ "$(head -c 3 "$folder/$text" | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "$text starts with a byte order mark"
done
! grep -q $'[^\r]$' "$folder/README.txt" || fail "README.txt has a line without CR LF"
# The trial first: it writes the settings the program then reads.
run "$folder/W_KX4860-try.exe" >"$work/try.out" 2>&1 &
trial=$!
wait_for 60 test -f "$folder/W_kx4860.ini" || fail "the trial wrote no settings beside the program"
wait_for 60 run "$folder/kx4860.exe" --settings "$folder/W_kx4860.ini" identify >"$work/trial-identify.out" 2>&1 ||
  fail "no module answered the trial's settings: $(cat "$work/trial-identify.out")"
grep -qx $'type KX-4860\r' "$work/trial-identify.out" || fail "the trial's module: $(cat "$work/trial-identify.out")"
wait_for 60 eval '! kill -0 $trial 2>/dev/null || { wine_tool taskkill /im W_KX4860.exe >/dev/null; false; }' ||
  fail "the trial's program did not close"
wait "$trial" || fail "W_KX4860-try.exe ended with $?: $(cat "$work/try.out")"
! run "$folder/kx4860.exe" --settings "$folder/W_kx4860.ini" --timeout 300 identify >/dev/null 2>&1 ||
  fail "the trial's module still answers after the program closed"
cmp -s "$settings" "$work/settings.before" || fail "the zip's program changed the installed program's settings"
iconv -f CP1250 -t UTF-8 "$folder/W_kx4860.ini" | grep -q '^IP adresa=127.0.0.1' || fail "the trial's settings"

step "silent uninstall"
echo "mine" >"$program_files/notes.txt"
status=$(quiet_uninstall) || fail "no uninstall command"
[ "$status" = 0 ] || fail "the uninstaller ended with $status"
# It has finished when its command returns.
[ -z "$(reg_value "$key" DisplayName)" ] || fail "the uninstall entry stays"
[ "$(left_in "$program_files")" = notes.txt ] || fail "left in the folder: $(ls "$program_files")"
[ ! -e "$start_menu" ] || fail "the Start menu entries stay: $(ls "$start_menu")"
[ "$(reg_value 'HKCU\Environment' Path)" = "$user_path" ] ||
  fail "PATH after the uninstall: $(reg_value 'HKCU\Environment' Path)"
cmp -s "$settings" "$work/settings.before" || fail "the uninstall changed or removed the settings"

# A PATH longer than the installer can hold is never cut.
step "a PATH too long to change"
long="C:\\$(printf 'x%.0s' $(seq 1100))"
wine_tool reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long" /f >/dev/null
status=0
run "$setup" /S /ADDTOPATH || status=$?
[ $status = 8 ] || fail "the install with a long PATH ended with $status, not 8"
[ "$(reg_value 'HKCU\Environment' Path)" = "$long" ] || fail "the installer changed a PATH it cannot hold"
[ -f "$program_files/W_KX4860.exe" ] && [ -n "$(reg_value "$key" DisplayName)" ] || fail "not installed with a long PATH"
grep -q "exit 8: installed, but PATH is too long" "$log" || fail "no line in the log: $(cat "$log" 2>&1)"

# shellcheck source=tests/windows/installer/DeploymentScenarios.sh
. "$(dirname "$0")/DeploymentScenarios.sh"
echo "PASSED"
