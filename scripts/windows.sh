#!/usr/bin/env bash
# Builds Kavelin for 64-bit Windows (10 and 11) on this Debian machine and
# makes its two packages:
#
#   build-windows/package/kavelin-VERSION-windows-x86_64.zip  (a folder that runs where it is unpacked)
#   build-windows/package/kavelin-VERSION-setup.exe            (the installer, made with NSIS)
#
# The build is mingw-w64's against Qt 6.4.2 for Windows, unpacked into
# build-windows/qt6-mingw/ from qt-6.4.2-mingw-w64-x86_64.tar.xz: the archive
# that KAVELIN_QT_WINDOWS names, else the one in ../shared/windows/ beside the
# project. kavelin.exe, kavelin-render.exe and the tests are built into
# build-windows/bin/, which runs as a program folder too (under wine:
# scripts/test.sh runs the tests there). Installs what it needs first
# (scripts/deps.sh). Prints the two packages' paths last.
#
#   scripts/windows.sh --qt-archive   only says where the archive is (or that it is missing)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

archive="${KAVELIN_QT_WINDOWS:-$root/../shared/windows/qt-6.4.2-mingw-w64-x86_64.tar.xz}"
if [ ! -f "$archive" ]; then
  echo "windows.sh: Qt for Windows is missing: there is no $archive." >&2
  echo "Put qt-6.4.2-mingw-w64-x86_64.tar.xz into ../shared/windows/ beside the project," >&2
  echo "or give its path in KAVELIN_QT_WINDOWS." >&2
  exit 1
fi
archive="$(realpath "$archive")"
if [ "${1:-}" = --qt-archive ]; then
  echo "$archive"
  exit 0
fi
"$root/scripts/deps.sh"
build="$root/build-windows"
qt="$build/qt6-mingw"

# Unpacked again only when the archive is another one.
stamp="$build/qt6-mingw.from"
identity="$archive $(stat -c '%s %Y' "$archive")"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$identity" ] || [ ! -x "$qt/bin/qt-cmake" ]; then
  echo "Unpacking $archive"
  rm -rf "$qt" "$build/build.ninja" "$build/CMakeCache.txt"
  mkdir -p "$build"
  tar -C "$build" -xJf "$archive"
  if [ ! -x "$qt/bin/qt-cmake" ]; then
    echo "windows.sh: $archive holds no qt6-mingw/bin/qt-cmake." >&2
    exit 1
  fi
  echo "$identity" > "$stamp"
fi

# Debian's own moc, rcc and uic are the host tools of this Qt.
if [ ! -f "$build/build.ninja" ]; then
  "$qt/bin/qt-cmake" -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
fi
cmake --build "$build"

# The program folder, stripped, and the two packages of it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="kavelin-$version-windows-x86_64"
package="$build/package"
folder="$package/$name"
rm -rf "$package"
mkdir -p "$package"
cmake --install "$build" --prefix "$folder" --strip >/dev/null

(cd "$package" && cmake -E tar cf "$name.zip" --format=zip "$name")

# The uninstaller removes what the folder holds, file by file, and no more.
files="$build/uninstall-files.nsh"
(
  cd "$folder"
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
) > "$files"
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DPROGRAM_FOLDER="$folder" -DFILE_LIST="$files" \
  -DICON="$root/resources/windows/kavelin.ico" -DSIZE_KB="$(du -sk "$folder" | cut -f1)" \
  -DOUTPUT="$package/kavelin-$version-setup.exe" "$root/packaging/windows/kavelin.nsi"

echo "$package/$name.zip"
echo "$package/kavelin-$version-setup.exe"
