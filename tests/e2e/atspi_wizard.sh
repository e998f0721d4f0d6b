#!/usr/bin/env bash
# The real wizard read over AT-SPI: an X server and a D-Bus session of its
# own (with its accessibility bus), the client in Debian's own python.
#   atspi_wizard.sh PROGRAM SOURCE_DIR
set -euo pipefail
program=$1 source=$2
for tool in dbus-run-session Xvfb /usr/bin/python3 /usr/libexec/at-spi-bus-launcher; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "$tool" ]; then
    echo "SKIP: $tool is missing (scripts/packages.d/access.txt)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
bash "$source/tests/support/with_xvfb.sh" 1280x1024x24 \
  dbus-run-session -- /usr/bin/python3 "$source/tests/e2e/atspi_wizard.py" "$program" "$work" \
  2> >(grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" \
         -e "SpiRegistry daemon is running" >&2)
