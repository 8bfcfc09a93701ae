#!/bin/sh
# What scripts/bootstrap installs: for running, nothing that only the tests use (servers that a
# package would enable at boot, the X server, the keyring daemon, the benchmark's notmuch); for
# testing, everything it installs for running and those tools too.
#   bootstrap-lists.sh SOURCE_DIR
set -eu
bootstrap="$1/scripts/bootstrap"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bootstrap" list | sort >"$work/run"
"$bootstrap" list test | sort >"$work/test"

status=0
for tool in dovecot-core dovecot-imapd dovecot-submissiond python3-aiosmtpd xvfb gnome-keyring notmuch \
  libnotmuch-dev libgtest-dev libgmock-dev desktop-file-utils; do
  if grep -qx "$tool" "$work/run"; then
    echo "the run list installs $tool, which only the tests use"
    status=1
  fi
  if ! grep -qx "$tool" "$work/test"; then
    echo "the test list does not install $tool"
    status=1
  fi
done
for needed in qt6-webengine-dev libqpdf-dev libsecret-1-dev; do
  grep -qx "$needed" "$work/run" || { echo "the run list does not install $needed"; status=1; }
done
missing=$(comm -23 "$work/run" "$work/test")
if [ -n "$missing" ]; then
  echo "the test list lacks what the run list installs: $missing"
  status=1
fi
duplicates=$(uniq -d "$work/test")
if [ -n "$duplicates" ]; then
  echo "listed twice: $duplicates"
  status=1
fi
exit $status
