#!/bin/sh
# Runs under dbus-run-session for the secret-service tests: starts gnome-keyring's secret service
# with a new login keyring, unlocked by the password on the first line of standard input, prints
# the session bus address, and keeps the session alive until standard input is closed.
set -eu
IFS= read -r password
printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
printf '%s\n' "$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null
