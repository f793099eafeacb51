# shellcheck shell=bash disable=SC2154 # the variables of InstallerTest.sh
# The installer as a deployment script uses it, each scenario from a fresh
# state of the prefix: its registry as first made, no installed copy, no
# folder, log or settings of an earlier scenario. Sourced by
# InstallerTest.sh, whose helpers and variables it uses.

registry_copy="$work/registry" # made by InstallerTest.sh with the prefix
kx="$prefix/drive_c/kx" # C:\kx, the scenarios' own folders
setup_win="Z:$(printf '%s' "$setup" | tr / '\\')"

fresh_state() {
  "$wine_run" stop "$session" >/dev/null 2>&1
  cp "$registry_copy"/*.reg "$prefix/"
  rm -rf "$program_files" "$kx" "$start_menu" "$appdata/W_KX4860" "$log"
  "$wine_run" start "$session" >/dev/null
  mkdir -p "$kx"
}

# The exit code of a command run under wine.
status_of() {
  local status=0
  "$@" >/dev/null 2>&1 || status=$?
  echo $status
}
expect_status() { # EXPECTED WHAT COMMAND...
  local expected=$1 what=$2 status
  shift 2
  status=$(status_of "$@")
  [ "$status" = "$expected" ] || fail "$what ended with $status, not $expected"
}
nothing_installed() {
  [ -z "$(reg_value "$key" DisplayName)" ] || fail "an uninstall entry is there"
  [ ! -e "$program_files" ] || fail "files in Program Files: $(ls "$program_files")"
}
logged() { grep -qF "$1" "$log" 2>/dev/null || fail "no '$1' in the log: $(cat "$log" 2>&1)"; }
# Whether a Windows process has the file mapped (started and still running).
mapped() { grep -qsF "$1" /proc/[0-9]*/maps; }
user_path() { reg_value 'HKCU\Environment' Path; }

# Starts the installed software module on loopback; $sim its pid.
start_sim() {
  run "$program_files/kx4860-sim.exe" --bind 127.0.0.1 --port 0 >"$work/sim.out" 2>&1 &
  sim=$!
  wait_for 30 grep -q listening "$work/sim.out" || fail "kx4860-sim: $(cat "$work/sim.out")"
}
stop_sim() {
  wine_tool taskkill /f /im kx4860-sim.exe >/dev/null
  wait "$sim" 2>/dev/null || true
}

scenario_uninstall_then_install() {
  run "$setup" /S /ADDTOPATH || fail "the first install ended with $?"
  local round result
  for round in 1 2 3; do
    # One batch, as a deployment runs it: each command's outcome and what
    # the uninstall left, seen before the install starts.
    batch "$(reg_value "$key" QuietUninstallString)" \
      'echo uninstall %errorlevel% > C:\kx\result.txt' \
      'if exist "C:\Program Files\W_KX4860\W_KX4860.exe" echo program left >> C:\kx\result.txt' \
      'reg query HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\W_KX4860 >nul 2>&1' \
      'if not errorlevel 1 echo entry left >> C:\kx\result.txt' \
      "\"$setup_win\" /S /ADDTOPATH" \
      'echo install %errorlevel% >> C:\kx\result.txt' >/dev/null
    result=$(tr -d '\r' <"$kx/result.txt" | sed 's/ *$//')
    [ "$result" = $'uninstall 0\ninstall 0' ] || fail "round $round: $result"
    installed_in "$program_files"
    [ "$(user_path)" = 'C:\Program Files\W_KX4860' ] || fail "round $round: PATH $(user_path)"
  done
  # The user had no PATH of their own: none is left, not an empty one.
  [ "$(quiet_uninstall)" = 0 ] || fail "the last uninstall"
  ! wine_tool reg query 'HKCU\Environment' /v Path >/dev/null || fail "an empty Path value stays: '$(user_path)'"
  [ -z "$(left_in "$program_files")" ] || fail "left: $(left_in "$program_files")"
}

# Each folder is refused before anything is done; the valid one last shows
# that the check lets a good folder through.
invalid_folders=(
  'C:\kx\W_KX4860' # a file, made below
  'C:\'
  'C:'
  'C:kx\W_KX4860'
  'kx\W_KX4860'
  '\kx\W_KX4860'
  'C:\kx\a|b\W_KX4860'
  'C:\kx\a<b'
  'C:\kx\a?b'
  'C:\kx\a*b'
  'C:\kx\a:b'
  '\\server\share'
  'C:\kx\a b' # quoted by wine for the blank, which the installer would ignore
)
scenario_invalid_folders() {
  echo "mine" >"$kx/W_KX4860"
  local folder
  for folder in "${invalid_folders[@]}"; do
    expect_status 3 "/D=$folder" run "$setup" /S "/D=$folder"
    nothing_installed
    logged "exit 3: cannot install into $folder"
  done
  [ "$(ls "$kx")" = W_KX4860 ] && [ "$(cat "$kx/W_KX4860")" = mine ] || fail "C:\\kx changed: $(ls "$kx")"
  expect_status 0 "a valid /D=" run "$setup" /S '/D=C:\kx\Good\W_KX4860'
  installed_in "$kx/Good/W_KX4860"
}

scenario_second_folder() {
  run "$setup" /S /ADDTOPATH || fail "the first install ended with $?"
  echo "mine" >"$program_files/notes.txt"
  # The earlier folder's program runs: nothing happens in either folder.
  start_sim
  expect_status 5 "the install into another folder while the first one's program runs" \
    run "$setup" /S '/D=C:\kx\Second'
  stop_sim
  [ ! -e "$kx/Second" ] || fail "files in the second folder: $(ls "$kx/Second")"
  installed_in "$program_files"
  expect_status 0 "the install into another folder" run "$setup" /S '/D=C:\kx\Second'
  installed_in "$kx/Second"
  # The first copy went, all but the user's file; PATH holds the new one
  # alone, as chosen before.
  [ "$(ls "$program_files")" = notes.txt ] || fail "left of the first copy: $(ls "$program_files")"
  [ "$(user_path)" = 'C:\kx\Second' ] || fail "PATH: $(user_path)"
  [ -f "$start_menu/W_KX4860.lnk" ] || fail "no Start menu entry"
  [ "$(quiet_uninstall)" = 0 ] || fail "the uninstall"
  [ -z "$(left_in "$kx/Second")" ] || fail "left: $(left_in "$kx/Second")"
  nothing_installed_but_notes
}
nothing_installed_but_notes() {
  [ -z "$(reg_value "$key" DisplayName)" ] || fail "an uninstall entry is there"
  [ -z "$(user_path)" ] || fail "PATH: $(user_path)"
  [ ! -e "$start_menu" ] || fail "Start menu: $(ls "$start_menu")"
}

# A program of the folder runs: the installer and the uninstaller refuse with
# their own exit code and change nothing; closed, both go ahead.
scenario_running_program() {
  run "$setup" /S || fail "the install ended with $?"
  start_sim
  expect_status 5 "the upgrade while kx4860-sim runs" run "$setup" /S
  [ "$(quiet_uninstall)" = 5 ] || fail "the uninstall while kx4860-sim runs"
  logged "exit 5: a program of C:\\Program Files\\W_KX4860 runs"
  installed_in "$program_files"
  stop_sim

  # The program itself, on settings that reach no further than loopback.
  mkdir -p "$appdata/W_KX4860"
  printf '[Připojení]\r\nRozhraní=LAN\r\nAdresa=1\r\nRychlost=9600\r\n[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=9\r\nUDP timeout=200\r\n' |
    iconv -f UTF-8 -t CP1250 >"$settings"
  run "$program_files/W_KX4860.exe" >"$work/program.out" 2>&1 &
  local program=$!
  wait_for 60 mapped "$program_files/W_KX4860.exe" || fail "W_KX4860.exe did not start: $(cat "$work/program.out")"
  expect_status 5 "the upgrade while W_KX4860.exe runs" run "$setup" /S
  [ "$(quiet_uninstall)" = 5 ] || fail "the uninstall while W_KX4860.exe runs"
  installed_in "$program_files"
  wait_for 60 eval '! kill -0 $program 2>/dev/null || { wine_tool taskkill /im W_KX4860.exe >/dev/null; false; }' ||
    fail "W_KX4860.exe did not close"
  wait "$program" || fail "W_KX4860.exe ended with $?"
  expect_status 0 "the upgrade once the program closed" run "$setup" /S
  installed_in "$program_files"
  [ "$(quiet_uninstall)" = 0 ] || fail "the uninstall once the program closed"
  nothing_installed_but_notes
  [ -z "$(left_in "$program_files")" ] || fail "left: $(left_in "$program_files")"
  iconv -f CP1250 -t UTF-8 "$settings" | grep -q '^IP adresa=127.0.0.1' || fail "the settings: $(cat "$settings")"
}

# A file that cannot be written fails the install: no entry, no uninstaller,
# nothing of this install left beside what was there.
scenario_file_not_written() {
  # A folder where the file should go (wine, run as root here, ignores
  # folder rights; a read-only folder is tried below where it does not).
  mkdir -p "$kx/Blocked/kx4860.exe"
  expect_status 4 "the install with kx4860.exe blocked" run "$setup" /S '/D=C:\kx\Blocked'
  [ "$(ls "$kx/Blocked")" = kx4860.exe ] && [ -d "$kx/Blocked/kx4860.exe" ] || fail "left: $(ls "$kx/Blocked")"
  [ -z "$(reg_value "$key" DisplayName)" ] || fail "an uninstall entry for files not there"
  [ ! -e "$start_menu" ] || fail "Start menu entries for files not there"
  logged 'exit 4: could not write C:\kx\Blocked\kx4860.exe'
  if [ "$(id -u)" != 0 ]; then
    mkdir -p "$kx/ReadOnly"
    chmod 555 "$kx/ReadOnly"
    expect_status 4 "the install into a read-only folder" run "$setup" /S '/D=C:\kx\ReadOnly'
    chmod 755 "$kx/ReadOnly"
    [ -z "$(ls "$kx/ReadOnly")" ] || fail "left: $(ls "$kx/ReadOnly")"
    [ -z "$(reg_value "$key" DisplayName)" ] || fail "an uninstall entry for files not there"
  fi
}

# Only one installer or uninstaller at a time: one waiting at its language
# dialog holds the others off; gone, it no longer does. The others are given
# an invalid folder, which they refuse (3) once they get past the lock (6).
scenario_second_installer() {
  run "$setup" >"$work/first.out" 2>&1 &
  local first=$!
  # Loaded first; a refused installer holds no lock, so a 6 below is the
  # first one's.
  wait_for 60 mapped "$setup" || fail "the first installer did not start: $(cat "$work/first.out")"
  wait_for 60 eval '[ "$(status_of run "$setup" /S "/D=C:\\")" = 6 ]' ||
    fail "a second installer was not refused"
  logged "exit 6: another installer or uninstaller of W_KX4860 runs"
  wine_tool taskkill /f /im "$(basename "$setup")" >/dev/null
  wait "$first" 2>/dev/null || true
  # The lock goes with the process, which the server may note a moment later.
  wait_for 30 eval '[ "$(status_of run "$setup" /S "/D=C:\\")" = 3 ]' ||
    fail "the installer after the first ended is still refused"
  nothing_installed
}

# The earlier copy's uninstaller fails (here a copy of the installer, which
# ends with 6 as the lock is held): the install stops, the copy stays.
scenario_earlier_copy_kept() {
  run "$setup" /S '/D=C:\kx\First' || fail "the first install ended with $?"
  cp "$setup" "$kx/First/uninstall.exe"
  expect_status 7 "the install whose earlier copy's uninstaller failed" run "$setup" /S
  logged 'exit 7: the uninstaller of C:\kx\First ended with 6'
  [ ! -e "$program_files" ] || fail "files in Program Files: $(ls "$program_files")"
  [ "$(reg_value "$key" InstallLocation)" = 'C:\kx\First' ] || fail "the entry: $(reg_value "$key" InstallLocation)"
  [ -f "$kx/First/W_KX4860.exe" ] || fail "the earlier copy went"
}

# The language and the Start menu choice of the earlier install are kept.
scenario_english_and_start_menu() {
  wine_tool reg add "$key" /v InstallerLanguage /t REG_SZ /d 1033 /f >/dev/null
  run "$setup" /S || fail "the English install ended with $?"
  [ -f "$start_menu/W_KX4860 - try without a module.lnk" ] && [ ! -e "$start_menu/W_KX4860 - vyzkoušet bez modulu.lnk" ] ||
    fail "the English Start menu: $(ls "$start_menu")"
  [ "$(reg_value "$key" StartMenu)" = 0x1 ] || fail "StartMenu $(reg_value "$key" StartMenu)"
  # Unticked before (the components page): the upgrade adds none.
  wine_tool reg add "$key" /v StartMenu /t REG_DWORD /d 0 /f >/dev/null
  rm -rf "$start_menu"
  run "$setup" /S || fail "the upgrade ended with $?"
  [ ! -e "$start_menu" ] || fail "the upgrade made Start menu entries: $(ls "$start_menu")"
  [ "$(reg_value "$key" StartMenu)" = 0x0 ] || fail "StartMenu $(reg_value "$key" StartMenu)"
  [ "$(reg_value "$key" InstallerLanguage)" = 1033 ] || fail "the language $(reg_value "$key" InstallerLanguage)"
  installed_in "$program_files"
}

# name                        what it shows
scenarios=(
  uninstall_then_install "a silent uninstall, then an install, in one batch, three times"
  invalid_folders "an invalid /D= refused with exit code 3"
  second_folder "an install into another folder removes the first copy"
  running_program "a running program of the folder refuses the install and the uninstall"
  file_not_written "a file not written fails the install, exit code 4"
  second_installer "a second installer at once is refused, exit code 6"
  earlier_copy_kept "an earlier copy that cannot be removed stops the install, exit code 7"
  english_and_start_menu "the English shortcut and the remembered Start menu choice"
)
for ((i = 0; i < ${#scenarios[@]}; i += 2)); do
  step "${scenarios[i + 1]}"
  fresh_state
  "scenario_${scenarios[i]}"
done
