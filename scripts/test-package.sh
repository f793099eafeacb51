#!/usr/bin/env bash
# The Debian packages as a user meets them. Builds both (scripts/package.sh),
# checks them with lintian, and that the tools package kx4860 needs no Qt
# (its Depends, and the libraries its binaries need). Installs kx4860 alone
# with apt-get and runs what it installed as root and as a user it makes for
# the purpose: the command-line tool against the installed kx4860-sim on
# loopback, a C host built with pkg-config against QLAN. Then installs
# w-kx4860 and runs the program (offscreen, and on a virtual display against
# the simulator), and the manual pages. Then it purges both packages and
# what apt brought with them, removes the user, and checks that nothing of
# either stayed. Needs root; run it after the other tests.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "test-package.sh installs and removes a package and a user: run it as root" >&2
  exit 1
fi
scripts/deps.sh lintian desktop-file-utils xvfb xdotool gcc pkg-config man-db file tshark
packages=(kx4860 w-kx4860)
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; then
    echo "$package is installed already; this test installs and removes it itself: apt-get purge ${packages[*]}" >&2
    exit 1
  fi
done

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
contains() { [[ "$1" == *"$2"* ]]; }

tmp=$(mktemp -d /tmp/kx4860-package.XXXXXX)
chmod 755 "$tmp" # the test user reaches its home inside
user=kxpkg$$
user_made=false
package_installed=false
pids=()
added=()

cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if $package_installed; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" "${added[@]}" >/dev/null 2>&1 || true
  fi
  if $user_made; then
    userdel "$user" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Waits at most $2 seconds for the command in $3... to succeed.
within() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# True once process $1 has a handler for SIGTERM: from then on a SIGTERM
# closes the program instead of killing it.
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((0x$mask >> 14) & 1))
}

# Waits at most $2 seconds for process $1 (a child) to end; its exit code
# in $code, 124 when it had to be killed.
finish() {
  code=0
  if ! timeout "$2" tail --pid="$1" -f /dev/null; then
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    code=124
    return
  fi
  wait "$1" || code=$?
}

# ---------------------------------------------------------------- the packages
mapfile -t built < <(scripts/package.sh | grep '\.deb$')
declare -A deb
for path in "${built[@]}"; do
  echo "package: $path"
  name=$(dpkg-deb -f "$path" Package)
  deb[$name]="$tmp/$(basename "$path")"
  cp "$path" "${deb[$name]}"
  chmod 644 "${deb[$name]}" # apt reads it as its own unprivileged user
done
check "scripts/package.sh built kx4860 and w-kx4860, and only those (${#built[@]} files)" \
  test "${#built[@]}" = 2 -a -n "${deb[kx4860]:-}" -a -n "${deb[w-kx4860]:-}"
[ "${#built[@]}" = 2 ] && [ -n "${deb[kx4860]:-}" ] && [ -n "${deb[w-kx4860]:-}" ] || exit 1

# lintian: neither an error nor a warning (its exit code says so).
for package in "${packages[@]}"; do
  lintian_code=0
  lintian_out=$(lintian --fail-on error,warning --tag-display-limit 0 "${deb[$package]}" 2>&1) || lintian_code=$?
  [ -z "$lintian_out" ] || echo "$lintian_out" | sed 's/^/  lintian: /'
  check "lintian finds neither an error nor a warning in $package (exit code $lintian_code)" test "$lintian_code" = 0
done

# The tools need no Qt; the program needs the tools of its own version, and Qt.
tools_depends=$(dpkg-deb -f "${deb[kx4860]}" Depends)
check "kx4860's Depends name no Qt package: $tools_depends" bash -c '! grep -qi qt <<<"$1"' _ "$tools_depends"
check "kx4860's Depends name the C and C++ libraries" contains "$tools_depends" "libstdc++6"
program_depends=$(dpkg-deb -f "${deb[w-kx4860]}" Depends)
version=$(dpkg-deb -f "${deb[kx4860]}" Version)
check "w-kx4860 depends on kx4860 (= $version): $program_depends" contains "$program_depends" "kx4860 (= $version)"
check "w-kx4860 depends on Qt's widgets, platform plugins and translations" \
  bash -c 'grep -q "libqt6widgets6" <<<"$1" && grep -q "qt6-qpa-plugins" <<<"$1" && grep -q "qt6-translations-l10n" <<<"$1"' _ "$program_depends"

# Every manual page of the project renders without a warning, the tool's too.
for page in packaging/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  check "manual page $(basename "$page") renders cleanly" test -z "$warnings"
done

# ---------------------------------------------------------------- install kx4860 alone
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' | awk '$1 == "ii" {print $2}' | sort; }
mapfile -t before_packages < <(installed)
mapfile -t before_dirs < <(for package in "${packages[@]}"; do dpkg-deb --contents "${deb[$package]}"; done |
  awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort -u | while read -r path; do [ -d "$path" ] && echo "$path"; done)
install_package() { # install_package NAME
  package_installed=true
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${deb[$1]}" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; exit 1; }
}
install_package kx4860
check "w-kx4860 stays out when kx4860 is installed" bash -c "! dpkg-query -W -f='\${Status}' w-kx4860 2>/dev/null | grep -q installed"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
driverdir=/usr/lib/$multiarch/kx4860/drivers
for path in /usr/bin/kx4860 /usr/bin/kx4860-sim "$driverdir/QLAN.so" /usr/include/kx4860/QLAN.h \
  /usr/include/kx4860/DriverAbi.h "/usr/lib/$multiarch/pkgconfig/qlan.pc" /usr/share/doc/kx4860/copyright \
  /usr/share/doc/kx4860/changelog.gz "/usr/lib/$multiarch/wireshark/plugins/kx4860.lua"; do
  check "kx4860 installed: $path" test -f "$path"
done
# Wireshark finds the dissector where the package put it, without being told.
check "tshark lists the installed dissector" bash -c 'tshark -G plugins 2>/dev/null | grep -q "kx4860.lua"' 
for path in /usr/bin/W_KX4860 "$driverdir/QLAN_qt.so" /usr/share/applications/kx4860.desktop; do
  check "kx4860 alone does not install $path" test ! -e "$path"
done
# What the loader would map for each: no Qt library.
for binary in /usr/bin/kx4860 /usr/bin/kx4860-sim "$driverdir/QLAN.so"; do
  needs=$(ldd "$binary" 2>&1)
  check "$binary needs no Qt library (ldd)" bash -c '[[ "$1" == *libc.so.6* && "$1" != *libQt* ]]' _ "$needs"
done

# Manual pages, found as man finds them.
check "man -w kx4860-sim finds the page" test "$(man -w kx4860-sim)" = /usr/share/man/man1/kx4860-sim.1.gz
check "man -w kx4860 finds the page" test "$(man -w kx4860)" = /usr/share/man/man1/kx4860.1.gz

# ---------------------------------------------------------------- a user
useradd --create-home --home-dir "$tmp/home" --shell /usr/sbin/nologin --user-group "$user"
user_made=true
user_home="$tmp/home"
# Qt's runtime folders inside the test's folder, so that none stays in /tmp.
mkdir -m 700 "$tmp/run-user" "$tmp/run-root"
chown "$user:$user" "$tmp/run-user"
# Command prefixes that exec what follows, so that $! is the program itself.
as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --reset-env env XDG_RUNTIME_DIR="$tmp/run-user")
root_home="$tmp/root-home"
mkdir -m 700 "$root_home"
as_root=(env -i HOME="$root_home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$tmp/run-root")

# The installed simulator on loopback, on a port it chooses, as the user.
exec 3< <(exec "${as_user[@]}" kx4860-sim --bind 127.0.0.1 --port 0 --verbose 2>&1)
pids+=($!)
first=""
read -r -t 10 first <&3 || true
if [[ "$first" =~ ^kx4860-sim\ listening\ on\ 127\.0\.0\.1:([0-9]+)$ ]]; then
  port=${BASH_REMATCH[1]}
  pass "installed kx4860-sim listens on 127.0.0.1:$port"
else
  fail "installed kx4860-sim did not start: ${first:-no line}"
  exit 1
fi
# Everything the simulator prints from now on, for the checks below.
cat <&3 >"$tmp/sim.log" &
pids+=($!)

# ---------------------------------------------------------------- C host
cat >"$tmp/host.c" <<'EOF'
#include <QLAN.h>
#include <stdio.h>

int main(void)
{
    int32_t version = 0;
    const int32_t result = QLAN_Version(&version);
    printf("QLAN_Version %d %d\n", (int)result, (int)version);
    return result == 0 ? 0 : 1;
}
EOF
# pkg-config's flags are words of their own.
read -r -a qlan_flags <<<"$(pkg-config --cflags --libs qlan)"
if gcc -std=c99 -Wall -Wextra -Wpedantic -Werror "$tmp/host.c" -o "$tmp/host" "${qlan_flags[@]}"; then
  pass "a C host builds with pkg-config --cflags --libs qlan"
  check "the host loads the installed QLAN.so" contains "$(ldd "$tmp/host")" "QLAN.so => $driverdir/QLAN.so "
  version=$(pkg-config --modversion qlan)
  expected="QLAN_Version 0 $((10#${version%%.*} * 100 + 10#${version#*.}))"
  check "the host calls QLAN_Version as root: $expected" test "$("${as_root[@]}" "$tmp/host")" = "$expected"
  check "the host calls QLAN_Version as the user" test "$("${as_user[@]}" "$tmp/host")" = "$expected"
else
  fail "a C host builds with pkg-config --cflags --libs qlan"
fi

# ---------------------------------------------------------------- the tool, without the program
connection=(--interface lan --host 127.0.0.1 --port "$port" --address 1)
for who in root user; do
  runner=("${as_root[@]}")
  [ $who = user ] && runner=("${as_user[@]}")
  out=$("${runner[@]}" kx4860 "${connection[@]}" identify 2>&1) || true
  check "kx4860 identify as $who: $out" contains "$out" "KX-4860"
  out=$("${runner[@]}" kx4860 "${connection[@]}" backup - 2>&1) || true
  check "kx4860 backup as $who: the module's fields as JSON" contains "$out" '"udp-port": 5000'
  out=$("${runner[@]}" kx4860 "${connection[@]}" get address udp-port 2>&1) || true
  check "kx4860 get address udp-port as $who: $out" test "$out" = "$(printf 'address 1\nudp-port 5000')"
done
out=$("${as_user[@]}" kx4860 --help 2>&1) || true
check "kx4860 --help names the user's settings file" contains "$out" "$user_home/.config/W_KX4860/W_kx4860.ini"

# ---------------------------------------------------------------- install w-kx4860
install_package w-kx4860
mapfile -t after_packages < <(installed)
mapfile -t added < <(comm -13 <(printf '%s\n' "${before_packages[@]}") <(printf '%s\n' "${after_packages[@]}") |
  grep -v -e '^kx4860:' -e '^w-kx4860:' || true)
echo "apt brought with them: ${added[*]:-nothing}"
mapfile -t package_files < <(dpkg -L "${packages[@]}")

for path in /usr/bin/W_KX4860 "$driverdir/QLAN_qt.so" /usr/share/applications/kx4860.desktop \
  /usr/share/icons/hicolor/scalable/apps/kx4860.svg /usr/share/icons/hicolor/48x48/apps/kx4860.png \
  /usr/share/icons/hicolor/256x256/apps/kx4860.png /usr/share/doc/w-kx4860/copyright \
  /usr/share/doc/w-kx4860/changelog.gz; do
  check "w-kx4860 installed: $path" test -f "$path"
done
check "the PNG icons are the sizes their folders say" \
  bash -c 'for f in /usr/share/icons/hicolor/*x*/apps/kx4860.png; do n=$(basename "$(dirname "$(dirname "$f")")"); file "$f" | grep -q "PNG image data, ${n/x/ x }," || exit 1; done'

# The desktop entry: valid, named KX-4860 in the menu, runs the program, its icon there.
desktop=/usr/share/applications/kx4860.desktop
check "desktop-file-validate passes" desktop-file-validate "$desktop"
check "the menu shows KX-4860" grep -qx 'Name=KX-4860' "$desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
check "the entry runs an installed program ($exec_line)" test -x "$(command -v "${exec_line%% *}")"
icon=$(sed -n 's/^Icon=//p' "$desktop")
check "the entry's icon ($icon) is in the hicolor theme" test -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg"
check "man -w W_KX4860 finds the page" test "$(man -w W_KX4860)" = /usr/share/man/man1/W_KX4860.1.gz

# ---------------------------------------------------------------- the program
# Runs the installed program offscreen; it must stay up, close on SIGTERM
# with exit code 0, and leave its settings in $1's configuration folder.
program_run() { # program_run WHO HOME
  local who=$1 home=$2 pid
  local runner=("${as_root[@]}")
  [ "$who" = user ] && runner=("${as_user[@]}")
  "${runner[@]}" env QT_QPA_PLATFORM=offscreen W_KX4860 >"$tmp/program-$who.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if ! within 20 catches_term "$pid"; then
    fail "W_KX4860 as $who starts: $(cat "$tmp/program-$who.log")"
    return
  fi
  # It must not end of itself within this time.
  if timeout 2 tail --pid="$pid" -f /dev/null; then
    fail "W_KX4860 as $who stays up: $(cat "$tmp/program-$who.log")"
    return
  fi
  pass "W_KX4860 as $who starts and stays up"
  kill -TERM "$pid"
  finish "$pid" 20
  check "W_KX4860 as $who closes on SIGTERM with exit code 0 (got $code)" test "$code" = 0
  local settings="$home/.config/W_KX4860/W_kx4860.ini"
  check "W_KX4860 as $who saved its settings in $settings" test -s "$settings"
  check "the settings file belongs to $who" test "$(stat -c %U "$settings")" = "$([ "$who" = user ] && echo "$user" || echo root)"
  check "its folder is the user's alone" test "$(stat -c %a "$(dirname "$settings")")" = 700
  check "nothing written beside the installed program" test ! -e /usr/bin/W_kx4860.ini
}
program_run root "$root_home"
program_run user "$user_home"

# On a virtual display, as the user would: the connection dialog, pointed at
# the simulator by the settings file, initialises the connection through
# the installed QLAN.so, and the simulator answers the program.
settings="$user_home/.config/W_KX4860/W_kx4860.ini"
# No time-out in it: the program's save on closing adds the one it used.
printf '[Připojení]\r\nRozhraní=LAN\r\nAdresa=1\r\nRychlost=9600\r\n[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=%s\r\n' "$port" |
  iconv -f UTF-8 -t CP1250 >"$settings"
chown "$user:$user" "$settings"
Xvfb -displayfd 4 -nolisten tcp -screen 0 1024x768x24 4>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
if within 20 test -s "$tmp/display"; then
  display=":$(cat "$tmp/display")"
  # A UTF-8 locale, as a desktop session has: window titles are found by their Czech text.
  "${as_user[@]}" LANG=C.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb W_KX4860 >"$tmp/program-x.log" 2>&1 &
  program=$!
  pids+=("$program")
  export DISPLAY=$display
  # A click may come before the window takes input: clicks again until
  # what it opens is there, within the bound.
  click_until() { # click_until WINDOW X Y SECONDS COMMAND...
    local window=$1 x=$2 y=$3 deadline=$((SECONDS + $4))
    shift 4
    while [ $SECONDS -lt $deadline ]; do
      xdotool mousemove --window "$window" "$x" "$y" click 1 >/dev/null 2>&1 || true
      within 2 "$@" && return 0
    done
    return 1
  }
  dialog_shown() { xdotool search --onlyvisible --name 'Připojení modulu' >/dev/null 2>&1; }
  main=$(timeout 20 xdotool search --sync --onlyvisible --name 'KX-4860' 2>/dev/null | head -n 1 || true)
  if [ -n "$main" ] && click_until "$main" 30 10 20 dialog_shown; then
    dialog=$(xdotool search --onlyvisible --name 'Připojení modulu' | head -n 1)
    # "Inicializace připojení"
    check "W_KX4860 reaches the simulator through the installed QLAN.so" \
      click_until "$dialog" 96 316 20 grep -q ' -> [^(]' "$tmp/sim.log"
    check "QLAN.so in the program loaded its window's plug-in from the driver folder" \
      grep -q " $driverdir/QLAN_qt.so\$" "/proc/$program/maps"
  else
    fail "W_KX4860 shows its main window on $display and opens the connection dialog: $(cat "$tmp/program-x.log")"
  fi
  kill -TERM "$program" 2>/dev/null || true
  finish "$program" 20
  check "W_KX4860 with a dialog open closes on SIGTERM with exit code 0 (got $code)" test "$code" = 0
  saved=$(iconv -f CP1250 -t UTF-8 "$settings")
  check "the settings were saved on closing and still point at the simulator" \
    contains "$saved" "$(printf 'IP adresa=127.0.0.1\r\nUDP port=%s\r\nUDP timeout=100\r\n' "$port")"
  unset DISPLAY
else
  fail "Xvfb starts: $(cat "$tmp/xvfb.log")"
fi

# The tool beside the program, as before.
out=$("${as_user[@]}" kx4860 "${connection[@]}" identify 2>&1) || true
check "kx4860 identify with w-kx4860 installed too: $out" contains "$out" "KX-4860"

# ---------------------------------------------------------------- removal
for pid in "${pids[@]}"; do
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
pids=()
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" "${added[@]}" >"$tmp/apt.log" 2>&1 || cat "$tmp/apt.log"
package_installed=false
for package in "${packages[@]}"; do
  check "$package is gone" bash -c "! dpkg-query -W -f='\${Status}' $package 2>/dev/null | grep -q installed"
done
left=()
for path in "${package_files[@]}"; do
  [ "$path" != /. ] || continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && printf '%s\n' "${before_dirs[@]}" | grep -qx "$path"; then
    continue # a folder that was there before, /usr/bin say
  fi
  left+=("$path")
done
check "nothing of the packages stayed: ${left[*]:-}" test ${#left[@]} -eq 0
check "the driver folder is gone" test ! -e "$driverdir"
mapfile -t after_removal < <(installed)
check "the installed packages are those of before" test "$(printf '%s\n' "${after_removal[@]}")" = "$(printf '%s\n' "${before_packages[@]}")"
check "the user's settings stay" test -s "$user_home/.config/W_KX4860/W_kx4860.ini"
userdel "$user"
user_made=false
check "the test user is gone" bash -c "! id '$user' >/dev/null 2>&1"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
