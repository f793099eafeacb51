#!/usr/bin/env bash
# The 64-bit Windows Installer package in a wine prefix of its own, as an
# administrator deploys it with msiexec /qn:
#   - an older build of the same files (version 0.1, built here) installs
#     per machine with ADDTOPATH=1: files, the uninstall entry, shortcuts,
#     the folder on the system PATH; the installed program keeps its
#     settings in %APPDATA%;
#   - the package of the project's version replaces it (one entry, the new
#     files) and keeps a settings file an administrator put in the folder;
#   - the older one is then refused (1603) and changes nothing;
#   - msiexec /x removes the files, the entry, the shortcuts and PATH's
#     element, and leaves the folder's settings file and the user's;
#   - INSTALLFOLDER and STARTMENU=0: another folder, no shortcuts, PATH alone.
# Exit codes are msiexec's own, read through cmd (a process's exit status
# reaches Linux cut to 8 bits: 1603 would read 67).
#   MsiTest.sh WORK MSI STAGE_DIR VERSION WINE_RUN CMAKE SOURCE ICON WIXL MSIBUILD
set -euo pipefail
work=$1
msi=$2
stage=$3
version=$4
wine_run=$5
cmake=$6
source=$7
icon=$8
wixl=$9
msibuild=${10}

# shellcheck source=tests/windows/installer/WineSession.sh
. "$(dirname "$0")/WineSession.sh"

# msiexec's exit code, as a script on Windows sees it.
printf '@start /wait msiexec %%*\r\n@echo msiexec=%%ERRORLEVEL%%\r\n' >"$prefix/drive_c/msi.bat"
msiexec() { # ARGS...: prints the exit code
  wine_tool cmd /c 'C:\msi.bat' "$@" | sed -n 's/^msiexec=//p'
}
expect_code() { # CODE WHAT ARGS...
  local want=$1 what=$2 code
  shift 2
  code=$(msiexec "$@") || true # cmd exits with the code, which reaches Linux cut to 8 bits
  [ "$code" = "$want" ] || fail "$what: msiexec exited ${code:-without a code}, not $want"
}
windows_path() { echo "Z:${1//\//\\}"; }

# The older package: the same files, version 0.1.
older="$work/older/W_KX4860-0.1-win64.msi"
"$cmake" -DSOURCE="$source" -DSTAGE="$stage" -DARCH=win64 -DVERSION=0.1 -DICON="$icon" -DOUTFILE="$older" \
  -DWIXL="$wixl" -DMSIBUILD="$msibuild" -P "$source/cmake/WindowsMsi.cmake" >"$work/older.out" 2>&1 ||
  fail "could not build the older package: $(cat "$work/older.out")"
new_msi=$(windows_path "$msi")
old_msi=$(windows_path "$older")
# The package's version as Windows Installer reads it: 1.02 is 1.2.0.
IFS=. read -r major minor _ <<<"$version"
msi_version="$((10#$major)).$((10#${minor:-0})).0"

program_files="$prefix/drive_c/Program Files/W_KX4860"
settings="$appdata/W_KX4860/W_kx4860.ini"
mine='HKLM\Software\W_KX4860'
system_env='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
# The system PATH's elements, one a line. Empty ones are left out: wine
# leaves one where it took an element out.
path_elements() { reg_value "$system_env" PATH | tr ';' '\n' | grep -v '^$' || true; }
path_before=$(path_elements)
[ -n "$path_before" ] || fail "no system PATH to begin with"
path_added=$(printf '%s\n%s' "$path_before" 'C:\Program Files\W_KX4860\')
mapfile -t files < <(cd "$stage" && ls)
[ ${#files[@]} -ge 8 ] || fail "the stage $stage holds ${#files[@]} files"

# The uninstall entries of W_KX4860 that Windows Installer keeps: KEY VERSION a line.
entries() {
  local key
  wine_tool reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' | grep -F '{' | while read -r key; do
    [ "$(reg_value "$key" DisplayName)" = W_KX4860 ] && echo "$key $(reg_value "$key" DisplayVersion)"
  done || true
}
# The shortcuts, wherever the prefix's Start menu keeps a per-machine
# package's (Windows: the all-users menu; wine: the user's).
shortcuts() {
  find "$prefix/drive_c" -path '*/Start Menu/Programs/W_KX4860/*.lnk' -printf '%f\n' | sort
}
expected_shortcuts=$(printf '%s\n' "W_KX4860 - vyzkoušet bez modulu.lnk" "W_KX4860.lnk")
installed_files() { # FOLDER: every staged file is there, the staged one
  for file in "${files[@]}"; do
    cmp -s "$stage/$file" "$1/$file" || fail "$file in $1 is not the staged one"
  done
}

step "the older package, with ADDTOPATH=1"
expect_code 0 "the older install" /i "$old_msi" /qn ADDTOPATH=1
installed_files "$program_files"
[ "$(entries | cut -d' ' -f2)" = 0.1.0 ] || fail "the entries after the older install: $(entries)"
[ "$(shortcuts)" = "$expected_shortcuts" ] || fail "the shortcuts: $(shortcuts)"
[ "$(path_elements)" = "$path_added" ] || fail "PATH after ADDTOPATH=1: $(reg_value "$system_env" PATH)"
[ "$(reg_value "$mine" InstallLocation)" = 'C:\Program Files\W_KX4860\' ] || fail "no install record"

step "the installed program keeps its settings in %APPDATA%"
run_and_close "$program_files/W_KX4860.exe"
[ -f "$settings" ] || fail "the program wrote no $settings"
[ ! -e "$program_files/W_kx4860.ini" ] || fail "the installed program wrote its settings beside itself"
printf '; mine\r\n' >>"$settings"
cp "$settings" "$work/settings.before"
# An administrator's settings for every user's first run.
printf '[Připojení]\r\nAdresa=5\r\n' >"$program_files/W_kx4860.ini"
cp "$program_files/W_kx4860.ini" "$work/seed.before"

step "the project's package replaces the older one"
expect_code 0 "the upgrade" /i "$new_msi" /qn ADDTOPATH=1
[ "$(entries | cut -d' ' -f2)" = "$msi_version" ] || fail "the entries after the upgrade: $(entries)"
installed_files "$program_files"
[ "$(cd "$program_files" && ls | sort)" = "$(printf '%s\n' "${files[@]}" W_kx4860.ini | sort)" ] ||
  fail "the folder after the upgrade: $(ls "$program_files")"
cmp -s "$program_files/W_kx4860.ini" "$work/seed.before" || fail "the upgrade changed the folder's settings file"
cmp -s "$settings" "$work/settings.before" || fail "the upgrade changed the user's settings"
[ "$(shortcuts)" = "$expected_shortcuts" ] || fail "the shortcuts after the upgrade: $(shortcuts)"
[ "$(path_elements)" = "$path_added" ] || fail "PATH after the upgrade: $(reg_value "$system_env" PATH)"

step "the older package over the newer one is refused"
expect_code 1603 "the downgrade" /i "$old_msi" /qn
[ "$(entries | cut -d' ' -f2)" = "$msi_version" ] || fail "the entries after the downgrade: $(entries)"
installed_files "$program_files"

step "msiexec /x"
expect_code 0 "the uninstall" /x "$new_msi" /qn
[ -z "$(entries)" ] || fail "the entries after the uninstall: $(entries)"
[ "$(ls "$program_files")" = W_kx4860.ini ] || fail "left in the folder: $(ls "$program_files")"
cmp -s "$program_files/W_kx4860.ini" "$work/seed.before" || fail "the uninstall changed the folder's settings file"
[ -z "$(shortcuts)" ] || fail "the shortcuts stay: $(shortcuts)"
[ "$(path_elements)" = "$path_before" ] || fail "PATH after the uninstall: $(reg_value "$system_env" PATH)"
[ -z "$(reg_value "$mine" InstallLocation)" ] || fail "the install record stays"
cmp -s "$settings" "$work/settings.before" || fail "the uninstall changed the user's settings"

step "INSTALLFOLDER and STARTMENU=0"
expect_code 0 "the install into another folder" /i "$new_msi" /qn 'INSTALLFOLDER=C:\Apps\W_KX4860' STARTMENU=0
other="$prefix/drive_c/Apps/W_KX4860"
installed_files "$other"
[ -z "$(shortcuts)" ] || fail "STARTMENU=0 made shortcuts: $(shortcuts)"
[ "$(path_elements)" = "$path_before" ] || fail "PATH without ADDTOPATH: $(reg_value "$system_env" PATH)"
[ "$(reg_value "$mine" InstallLocation)" = 'C:\Apps\W_KX4860\' ] ||
  fail "the install record: $(reg_value "$mine" InstallLocation)"
[ "$(ls "$program_files")" = W_kx4860.ini ] || fail "the earlier folder: $(ls "$program_files")"
expect_code 0 "its uninstall" /x "$new_msi" /qn
[ ! -e "$other" ] || fail "the emptied folder stays: $(ls "$other")"
[ -z "$(entries)" ] || fail "the entries after its uninstall: $(entries)"
echo "PASSED"
