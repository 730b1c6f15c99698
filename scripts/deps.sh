#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kavelin
# need, when some are missing. As root it installs them with apt-get; as
# another user it names the missing ones and fails.
set -euo pipefail

# The one list of the project's Debian packages.
packages=(
  cmake ninja-build g++            # build tools
  qt6-base-dev qt6-svg-dev libgl-dev
  libxcb1-dev                      # X11: the pointer's device pixel, a window destroyed from outside
  libfontconfig-dev                # the font configuration, read while the application connects
  libx11-dev                       # the benchmark's bare Xlib program and its launcher
  libgtest-dev                     # tests
  clang libclang-rt-14-dev         # the fuzzer: libFuzzer and the sanitizers

  qt6-qpa-plugins libqt6svg6       # platform plugins (offscreen, xcb) and the SVG icons at run time
  qt6-translations-l10n            # Qt's own texts in Russian (qtbase_ru.qm), on Linux and shipped for Windows
  xvfb x11-apps xauth xdotool      # the end-to-end test under a virtual X server
  openbox x11-xkb-utils            # ... with a window manager, and setxkbmap for other layouts
  fonts-dejavu-core                # a font for the offscreen and Xvfb runs
  libstb-dev                       # the PNG writer (header only)
  dpkg-dev file                    # the Debian package (scripts/package.sh): CPack's dpkg-shlibdeps ...
  lintian appstream groff-base     # ... its checks, and the manual pages' (groff)

  g++-mingw-w64-x86-64-posix       # the Windows build (scripts/windows.sh) ...
  googletest                       # ... its GoogleTest, built from these sources
  wine wine64                      # ... and its tests run under wine
  nsis                             # ... and its installer
)

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null || true)"
  if [ "$status" != installed ]; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root: apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
