#!/usr/bin/env bash
# Installs what building, running and testing Quorvel needs on Debian 12 or
# Ubuntu, skipping what is already there. Runs apt as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libicu-dev libxxhash-dev libsqlite3-dev libdbus-1-dev liburing-dev libgtest-dev googletest xdg-utils
  qt6-base-dev qt6-translations-l10n libgl-dev
  qt6-tools-dev qt6-l10n-tools librsvg2-bin
  fonts-wqy-microhei
)
if [ "${1:-}" = "--test" ]; then
  # Peers and tools the tests use: a duplicate finder nobody here wrote, the
  # trash tools (trash-cli; gio with the gvfs trash backend, which lists over
  # a private message bus), a display server for screenshots, a browser for
  # the page, a private message bus for the file manager calls, clang for
  # the fuzz targets (the sanitizer builds use g++'s own runtimes), and
  # clang-format, which checks the code's layout.
  packages+=(jdupes trash-cli libglib2.0-bin gvfs xvfb xauth xdotool imagemagick chromium dbus-daemon thunar clang clang-format)
  # The installed copy, the package and the exported page are checked by
  # their own validators.
  packages+=(desktop-file-utils appstream lintian man-db file tidy)
  # A file system that clones files, made on a loop image for the link tests.
  packages+=(btrfs-progs)
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=""
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ -n "$updated" ] || { $sudo apt-get update -qq; updated=1; }
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
if [ "${1:-}" = "--test" ]; then
  # libFuzzer ships in clang's runtime package, named after clang's version
  # (libclang-rt-14-dev on Debian 12).
  install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
fi
