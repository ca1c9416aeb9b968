#!/usr/bin/env bash
# Installs what the build, the app and the test suites need, only when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libcurl4-openssl-dev libbrotli-dev libsodium-dev nlohmann-json3-dev libsecret-1-dev
  libcpp-httplib-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth x11-apps imagemagick dbus-x11 gnome-keyring
  chromium nodejs npm hyperfine
  lintian desktop-file-utils fakeroot file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # node and npm may come from outside Debian's archive on a developer machine
    case "$p" in
      nodejs) command -v node >/dev/null && continue ;;
      npm) command -v npm >/dev/null && continue ;;
    esac
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lockfile changed since the last install
client="$root/client"
if [ -f "$client/package-lock.json" ]; then
  stamp="$client/node_modules/.veko-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$client/package-lock.json" "$stamp"; then
    echo "[setup] npm ci in client/"
    (cd "$client" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$client/package-lock.json" "$stamp"
  fi
fi
