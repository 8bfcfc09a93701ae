#!/bin/sh
# Runs under dbus-run-session for the secret-service tests: starts gnome-keyring's secret service
# with a new login keyring, unlocked by the password on the first line of standard input, prints
# the session bus address once the service owns its name, and keeps the session alive until
# standard input is closed. The keyring stays a child of this script, so it ends with the session.
set -eu
IFS= read -r password
printf '%s' "$password" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
trap 'kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null || true' EXIT

# Until then, a client would make the bus start a second, locked keyring.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then
    echo "keyring-session: the secret service did not start" >&2
    exit 1
  fi
  sleep 0.05
done
printf '%s\n' "$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null
