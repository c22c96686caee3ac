#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows programs run on Windows 7 and need nothing beside them: every DLL they import is one
# of Windows 7's own, and every function they import from it is one that Windows 7 has.
#   imports-test.sh OBJDUMP WINDOWS7_LIST PROGRAM...
# WINDOWS7_LIST (windows7-imports.txt) names the functions checked against the system's
# documentation ("minimum supported client" Windows 7 or earlier). A new import that is not on it
# fails here until someone has looked it up and added it; the functions known to be newer than
# Windows 7 (the per-monitor DPI calls among them) fail with that said.
set -euo pipefail
objdump=$1 list=$2
shift 2

# Newer than Windows 7: the test names them, so that an accidental use is plain.
newer=" GetDpiForWindow GetDpiForSystem GetDpiForMonitor SetProcessDpiAwareness SetProcessDpiAwarenessContext
 SetThreadDpiAwarenessContext GetThreadDpiAwarenessContext EnableNonClientDpiScaling AdjustWindowRectExForDpi
 GetSystemMetricsForDpi SystemParametersInfoForDpi GetSystemTimePreciseAsFileTime CreateFile2
 GetCurrentPackageId SetThreadDescription GetThreadDescription WaitOnAddress WakeByAddressSingle
 WakeByAddressAll PrefetchVirtualMemory SetDefaultDllDirectories "

known=$(grep -v '^[[:space:]]*#' "$list" | awk 'NF == 2 {print toupper($1) " " $2}' | sort -u)
failures=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" |
    awk '/DLL Name:/ {dll = toupper($3); next} dll != "" && /^\t[0-9a-f]+\t/ {print dll " " $3} /^ [0-9a-f]+\t/ {dll = ""}' |
    sort -u)
  if [ -z "$imports" ]; then
    echo "FAIL $(basename "$program"): objdump shows no imports" >&2
    failures=$((failures + 1))
    continue
  fi
  count=0
  while read -r dll function; do
    count=$((count + 1))
    case $dll in
      API-MS-WIN-*|EXT-MS-WIN-*|UCRTBASE.DLL|VCRUNTIME*|LIB*.DLL)
        echo "FAIL $(basename "$program"): imports $dll ($function), which Windows 7 does not have or which would have to lie beside it" >&2
        failures=$((failures + 1)); continue ;;
    esac
    if [[ $newer == *" $function "* ]]; then
      echo "FAIL $(basename "$program"): $dll $function is newer than Windows 7" >&2
      failures=$((failures + 1)); continue
    fi
    if ! grep -qxF "$dll $function" <<<"$known"; then
      echo "FAIL $(basename "$program"): $dll $function is not in $(basename "$list"): check that Windows 7 has it, then add it" >&2
      failures=$((failures + 1))
    fi
  done <<<"$imports"
  echo "$(basename "$program"): $count imported functions from $(cut -d' ' -f1 <<<"$imports" | sort -u | tr '\n' ' ')"
done
if [ $failures -gt 0 ]; then
  echo "$failures import(s) not known to exist on Windows 7" >&2
  exit 1
fi
echo "every import exists on Windows 7"
