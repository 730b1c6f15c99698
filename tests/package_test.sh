#!/usr/bin/env bash
# The Debian package of this build: CPack makes it, dpkg -x installs it into a
# scratch root, and the installed programs run there: kavelin-render on a
# generated file, directly and through the installed thumbnailer entry's
# Exec line, both programs' --version, and the user's own entry that the
# installed viewer makes.
#   package_test.sh BUILD-FOLDER VERSION KAVELIN-MAKE-BMP
set -euo pipefail
build="$1"
version="$2"
make_bmp="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
arch="$(dpkg --print-architecture)"
deb="$scratch/cpack/kavelin_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; made: $(ls "$scratch/cpack")"

# Control fields; the dependencies are those dpkg-shlibdeps found, and the SVG
# plugins that draw the icons (libqt6svg6), which no binary links.
[ "$(dpkg-deb -f "$deb" Package)" = kavelin ] || fail "Package is not kavelin"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libqt6widgets6 libqt6svg6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# Qt's own texts of the Russian interface.
recommends="$(dpkg-deb -f "$deb" Recommends)"
grep -q "\bqt6-translations-l10n\b" <<<"$recommends" || fail "Recommends lacks qt6-translations-l10n: $recommends"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/kavelin usr/bin/kavelin-render \
    usr/share/applications/kavelin.desktop usr/share/icons/hicolor/scalable/apps/kavelin.svg \
    usr/share/thumbnailers/kavelin.thumbnailer usr/share/metainfo/org.example.kavelin.metainfo.xml \
    usr/share/man/man1/kavelin.1.gz usr/share/man/man1/kavelin-render.1.gz \
    usr/share/doc/kavelin/copyright usr/share/doc/kavelin/changelog.gz; do
  [ -s "$root/$file" ] || fail "the package lacks $file"
done
if file "$root/usr/bin/kavelin" "$root/usr/bin/kavelin-render" | grep -q "not stripped"; then
  fail "binaries are not stripped"
fi
# Every library the window links is loaded and relocated at each start: Qt's
# network and SVG libraries (and the eight more that the network one pulls in)
# are not among them.
needed="$(objdump -p "$root/usr/bin/kavelin" | sed -n 's/^ *NEEDED *//p')"
grep -q '^libQt6Widgets' <<<"$needed" || fail "the window's libraries are not read: $needed"
if grep -E '^libQt6(Network|Svg)' <<<"$needed"; then
  fail "the window links a library that it needs not at its start"
fi

# The installed programs.
[ "$("$root/usr/bin/kavelin-render" --version)" = "kavelin-render $version" ] || fail "kavelin-render --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/kavelin" --version)" = "kavelin $version" ] ||
  fail "kavelin --version"
"$make_bmp" --bits 24 3000 2000 "$scratch/picture one.bmp" >/dev/null
"$root/usr/bin/kavelin-render" --client 640x480 --smooth "$scratch/picture one.bmp" "$scratch/render.png"
[ "$(head -c 4 "$scratch/render.png" | tail -c 3)" = PNG ] || fail "kavelin-render wrote no PNG"

# The thumbnailer entry as a file manager runs it, the installed programs
# first on the PATH.
exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/thumbnailers/kavelin.thumbnailer")"
exec_line="${exec_line//%s/256}"
exec_line="${exec_line//%u/file://${scratch// /%20}/picture%20one.bmp}"
exec_line="${exec_line//%o/$scratch/thumbnail.png}"
read -r -a command <<<"$exec_line"
PATH="$root/usr/bin:$PATH" "${command[@]}"
[ "$(head -c 4 "$scratch/thumbnail.png" | tail -c 3)" = PNG ] || fail "the thumbnailer wrote no PNG"

# The user's own entry, made by the installed viewer without a display, runs
# the kavelin-render installed beside it; off removes it.
viewer() { env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$scratch/home" \
  QT_QPA_PLATFORM=xcb "$root/usr/bin/kavelin" "$@" >/dev/null; }
entry="$scratch/home/.local/share/thumbnailers/kavelin.thumbnailer"
mkdir "$scratch/home"
viewer --thumbnails on || fail "kavelin --thumbnails on"
grep -qxF "TryExec=$root/usr/bin/kavelin-render" "$entry" || fail "the user's entry runs no installed kavelin-render"
viewer --thumbnails off || fail "kavelin --thumbnails off"
[ ! -e "$entry" ] || fail "kavelin --thumbnails off left the user's entry"
echo "package test: $(basename "$deb") installs and its programs run"
