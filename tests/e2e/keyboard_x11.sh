#!/usr/bin/env bash
# A whole installation on the real X11 window with the keyboard alone: the
# embedded demo (server, simulated PSP and stick) with this build's program,
# its autopilot typing keys only (scripts/demo --keyboard).
#   keyboard_x11.sh BUILD_DIR SOURCE_DIR OUT_DIR [PRELOAD]
set -euo pipefail
build=$1 source=$2 out=$3
for tool in Xvfb xdotool xwd convert umockdev-run /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (scripts/packages.d/demo.txt)"
    exit 77
  fi
done
rm -rf "$out"
SWAYMO_DEMO_BUILD=$build SWAYMO_DEMO_OUT=$out SWAYMO_DEMO_PRELOAD=${4:-} \
  bash "$source/scripts/demo" --keyboard
