#!/usr/bin/env bash
# The Windows program as built: its application manifest (read from the exe)
# declares per-monitor DPI awareness with the older fallback, no elevation and
# the Windows versions 7 to 11; its import table names no function newer than
# Windows 7, so it still starts there (those are looked up at run time).
#   exe_manifest_test.sh PROGRAM.exe OBJDUMP
set -euo pipefail
exe=$1 objdump=$2
/usr/bin/python3 - "$exe" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
found = re.search(rb"<assembly.*?</assembly>", data, re.S)
if not found:
    sys.exit("no application manifest in " + sys.argv[1])
manifest = found.group(0).decode("utf-8")
wanted = {
    "PerMonitorV2": r"<dpiAwareness[^>]*>\s*PerMonitorV2\s*</dpiAwareness>",
    "dpiAware fallback": r"<dpiAware[^>]*>\s*true(/pm)?\s*</dpiAware>",
    "asInvoker": r'<requestedExecutionLevel[^>]*level="asInvoker"',
    "Windows 7": r"35138b9a-5d96-4fbd-8e2d-a2440225f93a",
    "Windows 8": r"4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
    "Windows 8.1": r"1f676c76-80e1-4239-95bb-83d0f6d0da78",
    "Windows 10 and 11": r"8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",
}
missing = [name for name, pattern in wanted.items() if not re.search(pattern, manifest, re.I)]
if missing:
    sys.exit("the manifest lacks: " + ", ".join(missing) + "\n" + manifest)
print("manifest: " + ", ".join(wanted))
PY
newer='GetDpiForWindow|GetDpiForSystem|GetDpiForMonitor|AdjustWindowRectExForDpi|SetProcessDpiAwarenessContext|SetThreadDpiAwarenessContext|SetProcessDpiAwareness|GetSystemMetricsForDpi|SystemParametersInfoForDpi|EnableNonClientDpiScaling|GetAwarenessFromDpiAwarenessContext'
imports=$("$objdump" -p "$exe" | sed -n '/The Import Tables/,/^$/p;/DLL Name/,/^$/p')
if [ -z "$imports" ]; then
  echo "no import table read from $exe" >&2
  exit 1
fi
if bad=$(printf '%s\n' "$imports" | grep -Ew "$newer"); then
  echo "the exe imports functions newer than Windows 7:" >&2
  printf '%s\n' "$bad" >&2
  exit 1
fi
printf '%s\n' "$imports" | grep -qi "user32.dll" || { echo "import table unreadable" >&2; exit 1; }
echo "imports: none newer than Windows 7"
