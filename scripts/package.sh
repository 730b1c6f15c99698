#!/usr/bin/env bash
# Builds the Debian package kavelin_<version>_<arch>.deb with CPack from a
# build of its own in build-package/, made with Debian's build flags
# (dpkg-buildflags, every hardening feature), then checks the package with
# lintian (an error fails) and its AppStream metadata with appstreamcli.
# Prints the package's path last.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build-package"

# CMake reads no CPPFLAGS: the preprocessor's flags go with the compiler's.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVELIN_TESTS=OFF \
  -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build"
rm -f "$build"/kavelin_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build"
deb="$(echo "$build"/kavelin_*_*.deb)"

echo "lintian $deb"
lintian --fail-on error --display-info "$deb"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
# Without the network (--no-net): the home page is not fetched.
appstreamcli validate --no-net "$scratch"/usr/share/metainfo/*.metainfo.xml

echo "$deb"
