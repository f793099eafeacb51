#!/usr/bin/env bash
# Makes sure this machine can start the 32-bit wine loader, an i386 Linux
# program. Most kernels run it as it is. Some virtual machines run 64-bit user
# code only (dmesg: "IA-32 emulation off"); there the i386 programs go through
# qemu-i386-static, registered with binfmt_misc as root. Idempotent; the
# registration lasts until the next reboot.
#   wine-i386.sh          check, and set up as root when needed
#   wine-i386.sh --check  exit 0 when i386 programs start, 1 otherwise
set -euo pipefail

loader=/usr/lib/wine/wine
entry=/proc/sys/fs/binfmt_misc/kx-i386

runs() { "$loader" --version >/dev/null 2>&1; }

if [ ! -x "$loader" ]; then
  echo "wine-i386: $loader is missing; run scripts/deps-windows.sh" >&2
  exit 1
fi
runs && exit 0
[ "${1:-}" = "--check" ] && exit 1

if [ "$(id -u)" -ne 0 ]; then
  echo "wine-i386: this kernel does not start i386 programs; as root run scripts/deps-windows.sh" >&2
  exit 1
fi
if ! dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing qemu-user-static: this kernel does not start i386 programs"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends qemu-user-static >/dev/null
fi
[ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
if [ ! -e "$entry" ]; then
  # i386 ELF executables and shared objects (the mask lets e_type be 2 or 3);
  # F opens the interpreter now, so it works in any mount namespace later.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf '%s' ":kx-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" >/proc/sys/fs/binfmt_misc/register
fi
if ! runs; then
  echo "wine-i386: i386 programs still do not start, even through qemu-i386-static" >&2
  exit 1
fi
echo "i386 programs now start through qemu-i386-static"
