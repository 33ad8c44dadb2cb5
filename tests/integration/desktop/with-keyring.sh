#!/usr/bin/env bash
# Runs a test program under a D-Bus session of its own with an unlocked gnome-keyring, in a fresh
# HOME that is removed afterwards. Usage: with-keyring.sh PROGRAM [ARGS...]
set -euo pipefail
home="$(mktemp -d "${TMPDIR:-/tmp}/pairs-keyring-XXXXXX")"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
exec dbus-run-session -- sh -c \
  'printf "test-pass" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' \
  sh "$@"
