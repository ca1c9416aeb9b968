#!/bin/sh
# Runs the real secret-service tests against a throwaway keyring on a private session bus.
# Usage: secret_service_check.sh <components test binary>. Exit 77 (skipped) without the tools.
set -eu
command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null && command -v gdbus >/dev/null || exit 77
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home" VEKO_REAL_SECRET_SERVICE=1
unset DISPLAY WAYLAND_DISPLAY
exec dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$0" --gtest_filter="RealSecretService.*"' "$1"
