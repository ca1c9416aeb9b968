#!/bin/sh
# Packs the built program into a scratch folder and checks the .deb: lintian finds no errors,
# the desktop entry validates and owns the `veko:` scheme, and the files land where a system
# expects them. Usage: check-deb.sh BUILD_DIR VERSION [CPACK]
set -eu
build=$1
version=$2
cpack=${3:-cpack}
for tool in "$cpack" dpkg-deb lintian desktop-file-validate identify; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipping: $tool is not installed"; exit 77; }
done
[ -x "$build/shell/veko-terminal" ] || { echo "skipping: $build/shell/veko-terminal is not built"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/veko-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb="$scratch/out/veko-terminal_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$scratch/out"; fail "no $deb"; }

# Control data.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = veko-terminal ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 libsodium23 libsecret-1-0 libc6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

# Contents, unpacked as dpkg would.
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/veko-terminal" ] || fail "no executable /usr/bin/veko-terminal"
desktop="$root/usr/share/applications/veko-terminal.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'MimeType=x-scheme-handler/veko;' "$desktop" || fail "the entry does not own veko:"
grep -qx 'Exec=veko-terminal %u' "$desktop" || fail "the entry does not pass the link"
grep -qx 'Icon=veko-terminal' "$desktop" || fail "the entry names another icon"
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/veko-terminal.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size} icon is $(identify -format '%wx%h' "$icon")"
done
[ -f "$root/usr/share/doc/veko-terminal/copyright" ] || fail "no copyright file"
# Nothing but the program's own files (no test or stand-in binaries).
extra=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/veko-terminal$' -e '^./usr/share/applications/' \
  -e '^./usr/share/icons/hicolor/' -e '^./usr/share/doc/veko-terminal/' \
  -e '^./usr/share/man/man1/veko-terminal.1.gz$' || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

# Maintainer scripts refresh the desktop and MIME databases.
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst postrm; do
  [ -x "$scratch/control/$script" ] || fail "no executable $script"
  grep -q update-desktop-database "$scratch/control/$script" || fail "$script leaves the desktop database"
  grep -q update-mime-database "$scratch/control/$script" || fail "$script leaves the MIME database"
  sh -n "$scratch/control/$script" || fail "$script does not parse"
done

# Lintian: errors fail; warnings are listed for the reader.
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -q '^E:' "$scratch/lintian.log"; then fail "lintian reports errors"; fi
echo "ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
