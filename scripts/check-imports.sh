#!/usr/bin/env bash
# Checks that Windows programs need no DLL beside the system's own: none of the DLLs that a
# program imports may be one that the cross compiler ships (its C++ runtime, winpthread,
# zlib), since a customer's PC has none of them. Wine has some of them built in, so a program
# that needs one still runs under Wine; only its import table tells.
#   scripts/check-imports.sh PROGRAM.exe...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: scripts/check-imports.sh PROGRAM.exe..." >&2; exit 2; }
objdump=x86_64-w64-mingw32-objdump

# The DLLs of the toolchain, by lower-case name.
toolchain_dlls=$(find /usr/x86_64-w64-mingw32 /usr/lib/gcc/x86_64-w64-mingw32 -iname '*.dll' -printf '%f\n' 2>/dev/null |
  tr '[:upper:]' '[:lower:]' | sort -u)

status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if ! grep -qix 'kernel32.dll' <<<"$imports"; then
    echo "check-imports: cannot read the import table of $program" >&2
    status=1
    continue
  fi
  while read -r dll; do
    if grep -qx "$(tr '[:upper:]' '[:lower:]' <<<"$dll")" <<<"$toolchain_dlls"; then
      echo "check-imports: $program needs $dll, which Windows does not have; link it statically" >&2
      status=1
    fi
  done <<<"$imports"
done
exit $status
