#!/usr/bin/env bash
# Builds the Debian package of Quorvel, a Release build for /usr in
# build-deb/, and prints the path of the .deb (build output goes to stderr).
#
#   scripts/package.sh             build the package
#   scripts/package.sh --install   build it and install it with apt-get
#   scripts/package.sh --check     build it, check it with lintian, install it
#                                  with apt-get, check what it installed, and
#                                  purge it again
#
# --install and --check change the system: as root they run apt-get
# directly, otherwise through sudo. Any failure (also of the build) ends the
# script with a status other than 0 and installs nothing. --check runs in CI
# (scripts/test.sh --package), never in ctest; a quorvel package installed
# before is purged at its end too.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=""
case "${1:-}" in
  --install | --check) mode=${1#--} ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--install | --check]" >&2; exit 2 ;;
esac
# Said before the build, not after it.
sudo=""
if [ -n "$mode" ] && [ "$(id -u)" -ne 0 ]; then
  command -v sudo > /dev/null || { echo "scripts/package.sh: --$mode installs a package: run it as root or install sudo" >&2; exit 1; }
  sudo="sudo"
fi
build=build-deb
log=$build/package.log
# Only the path goes to stdout.
{
  if [ "$mode" = check ]; then scripts/deps.sh --test; else scripts/deps.sh; fi
  # Debian's build flags (stack protector, fortified libc calls, relocations
  # read-only once bound at start, -O2 where Release would add -O3, at which
  # GCC 12 warns of a false overlap in std::string) and its way of stripping
  # programs.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_DEBIAN_PACKAGE=ON -DCMAKE_STRIP="$PWD/packaging/debian-strip" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > /dev/null
  cmake --build "$build" -j"$(nproc)"
} >&2
rm -f "$build"/quorvel_*.deb
(cd "$build" && cpack -G DEB) > "$log" 2>&1 || { cat "$log" >&2; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$log")
[ -f "$deb" ] || { cat "$log" >&2; echo "no package was made" >&2; exit 1; }
if [ "$mode" = install ]; then
  # apt-get asks before it adds packages the program needs.
  $sudo apt-get install "$(realpath "$deb")"
  echo "installed $deb (apt-get remove quorvel removes it)"
  exit 0
fi
[ "$mode" = check ] || { echo "$deb"; exit 0; }

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Tags a package built here cannot avoid (see the README's package section):
# none so far.
echo "--- lintian"
lintian --info --display-level '>=pedantic' --fail-on error,warning "$deb" || fail "lintian"

echo "--- contents"
# Every folder 0755 and every file 0644 (programs 0755), all root's, whatever
# the umask of the build.
dpkg-deb --contents "$deb" | awk '
  $2 != "root/root" { print "not root/root: " $0; bad = 1 }
  $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "folder mode: " $0; bad = 1 }
  $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print "file mode: " $0; bad = 1 }
  $1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print "program mode: " $0; bad = 1 }
  END { exit bad }' || fail "modes or owners"
dpkg-deb --field "$deb" Package Version Architecture Section Depends Recommends
# The version project() sets in CMake, the one place it is written.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not CMake's $version"

echo "--- install"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")" > "$build/apt.log" 2>&1 ||
  { cat "$build/apt.log"; fail "apt-get install"; exit 1; }
mapfile -t paths < <(dpkg -L quorvel)
id=io.github.quorvel.Quorvel
for path in /usr/bin/quorvel /usr/bin/quorvel-cli /usr/share/applications/$id.desktop \
  /usr/share/metainfo/$id.metainfo.xml /usr/share/icons/hicolor/scalable/apps/$id.svg \
  /usr/share/icons/hicolor/48x48/apps/$id.png /usr/share/man/man1/quorvel-cli.1.gz \
  /usr/share/quorvel/help.html /usr/share/doc/quorvel/copyright; do
  [ -f "$path" ] || fail "not installed: $path"
done
for program in /usr/bin/quorvel /usr/bin/quorvel-cli; do
  missing=$(ldd "$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program: $missing"
  file -b "$program" | grep -q ', stripped' || fail "$program is not stripped"
done
quorvel-cli --help | head -1 | grep -qx 'Usage: quorvel-cli \[options\] FOLDER...' || fail "quorvel-cli --help"
MANPAGER=cat MANWIDTH=80 man --warnings quorvel-cli > "$build/man.txt" 2> "$build/man.err" || fail "man quorvel-cli"
[ ! -s "$build/man.err" ] || fail "man quorvel-cli: $(cat "$build/man.err")"
grep -q 'quorvel-cli - find files with identical contents' "$build/man.txt" || fail "man quorvel-cli shows no NAME"
report=$(desktop-file-validate /usr/share/applications/$id.desktop 2>&1) && [ -z "$report" ] ||
  fail "desktop-file-validate: $report"
appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml > "$build/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$build/appstream.log")"
# shellcheck source=../tests/scripts/lib/version_marks.bash
source tests/scripts/lib/version_marks.bash
check_version_marks /usr "$version"
echo "${#paths[@]} paths installed"

echo "--- the applications menu entry"
# Started as a desktop starts it (gio launch reads the entry's Exec line), on
# a private X server, with settings in a folder of this run.
menu=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$menu/display" 2> /dev/null &
xvfb=$!
for _ in $(seq 200); do [ -s "$menu/display" ] && break; sleep 0.05; done
shown=""
if [ -s "$menu/display" ]; then
  export DISPLAY=":$(head -n1 "$menu/display")"
  for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.05; done
  XDG_CONFIG_HOME="$menu/config" XDG_CACHE_HOME="$menu/cache" gio launch /usr/share/applications/$id.desktop \
    > "$menu/launch.log" 2>&1 || fail "gio launch: $(cat "$menu/launch.log")"
  for _ in $(seq 100); do
    shown=$(xdotool search --onlyvisible --name "^Quorvel${version//./\\.}\$" 2> /dev/null | head -n1 || true)
    [ -n "$shown" ] && break
    sleep 0.1
  done
fi
if [ -n "$shown" ]; then
  import -window "$shown" "$build/menu-entry.png" 2> /dev/null || true
  window_pid=$(xdotool getwindowpid "$shown")
  [ "$(readlink "/proc/$window_pid/exe")" = /usr/bin/quorvel ] || fail "the menu entry started $(readlink "/proc/$window_pid/exe")"
  kill -TERM "$window_pid"
  for _ in $(seq 100); do kill -0 "$window_pid" 2> /dev/null || break; sleep 0.1; done
  [ -f "$menu/config/Quorvel/Quorvel.ini" ] || fail "the program started from the menu saved no settings"
  echo "the menu entry started /usr/bin/quorvel (screenshot: $build/menu-entry.png)"
else
  fail "no window after starting the menu entry"
fi
kill "$xvfb" 2> /dev/null || true
wait "$xvfb" 2> /dev/null || true
rm -rf "$menu"

echo "--- purge"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq quorvel > "$build/apt.log" 2>&1 ||
  { cat "$build/apt.log"; fail "apt-get remove --purge"; }
! dpkg-query -W -f='${Status}\n' quorvel 2> /dev/null | grep -q . || fail "dpkg still knows quorvel"
# Every file is gone, and every folder but those that other packages own or
# fill.
for path in "${paths[@]}"; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg-query -S "$path" > /dev/null 2>&1 && continue
    [ -n "$(ls -A "$path")" ] && continue
  fi
  fail "left behind: $path"
done

[ "$failed" = 0 ] || exit 1
echo "package checked: $deb"
