#!/usr/bin/env bash
# A whole installation by keyboard alone (scripts/demo --keyboard) with the
# Orca screen reader listening; prints what Orca would have said. Orca speaks
# into its debug log (no speech server needed), in a PID namespace and a
# D-Bus session of its own, its log on a pseudo-terminal (to a file or a
# pipe it buffers, and lines are lost when it stops).
#   tests/e2e/orca_wizard.sh BUILD_FOLDER [OUT_FOLDER [PRELOAD]]
# As root (the PID namespace); writes OUT_FOLDER/orca-speech.txt and fails
# unless a listener heard every screen, in order. PRELOAD is the program's
# LD_PRELOAD inside umockdev-run (scripts/demo).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "${2:-$build/orca-wizard}" && cd "${2:-$build/orca-wizard}" && pwd)
command -v orca >/dev/null || { echo "SKIP: orca is missing (scripts/packages.d/access.txt)"; exit 77; }
unshare --pid --fork --mount-proc true 2>/dev/null ||
  { echo "SKIP: no PID namespace for Orca (needs root)"; exit 77; }
export ROOT=$root BUILD=$build OUT=$out PRELOAD=${3:-}
unshare --pid --fork --mount-proc \
  bash "$root/tests/support/with_xvfb.sh" 1280x1024x24 dbus-run-session -- bash -c '
  set -euo pipefail
  export HOME=$OUT/home XDG_CONFIG_HOME=$OUT/home/.config
  mkdir -p "$HOME"
  rm -f "$OUT/orca.log"
  script -qfc "orca --disable braille --disable speech -u $OUT/prefs --debug-file=/dev/stdout" \
    "$OUT/orca.log" >/dev/null 2>&1 &
  for _ in $(seq 150); do grep -q "Starting registry" "$OUT/orca.log" 2>/dev/null && break; sleep 0.2; done
  status=0
  SWAYMO_DEMO_BUILD=$BUILD SWAYMO_DEMO_OUT=$OUT/demo SWAYMO_DEMO_PRELOAD=$PRELOAD \
    "$ROOT/scripts/demo" --keyboard || status=$?
  sleep 1
  exit $status
' || status=$?
grep -a "SPEECH OUTPUT" "$out/orca.log" | sed "s/^.*SPEECH OUTPUT: //; s/{.*}\$//" >"$out/orca-speech.txt" || true
cat "$out/orca-speech.txt"
[ "${status:-0}" = 0 ] || exit "$status"
# Every screen, in order: its texts once, then the focused control.
expected=("English push button" " panel." "Connect your PSP"
  "PSP found on drive E:" "Yes, use this drive push button" "Downloading Swaymo"
  "Swaymo is installed" "Close push button")
rest=$(cat "$out/orca-speech.txt")
for phrase in "${expected[@]}"; do
  case "$rest" in
    *"$phrase"*) rest=${rest#*"$phrase"} ;;
    *) echo "FAIL: Orca did not say \"$phrase\" (in order)"; exit 1 ;;
  esac
done
echo "PASSED: Orca followed every screen"
