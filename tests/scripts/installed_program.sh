#!/usr/bin/env bash
# Quorvel installed as a desktop program. `cmake --install` of this build into
# a temporary prefix lays out exactly the programs, the desktop entry, the
# icons, the AppStream metadata, the manual pages, the help page and the
# package documents, each accepted by its own validator and each naming the
# version CMake's project() sets; the installed quorvel-cli runs; and the installed window, in a prefix it cannot write,
# keeps its settings in $XDG_CONFIG_HOME/Quorvel/ and leaves nothing beside
# itself when it is told to close (SIGTERM closes and saves, as a logout does).
set -euo pipefail
cli=$1
build=$(cd "$(dirname "$cli")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
id=io.github.quorvel.Quorvel
if [ ! -x "$build/ui/quorvel" ]; then
    echo "skipped: the window is not built ($build/ui/quorvel)"
    exit 0
fi
for tool in desktop-file-validate appstreamcli man file; do
    command -v "$tool" > /dev/null || { echo "missing $tool (scripts/deps.sh --test installs it)"; exit 1; }
done

work=$(mktemp -d)
prefix=$work/prefix
cleanup() {
    chmod -R u+w "$work" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; exit 1; }

# Every file, and no other.
expected="bin/quorvel
bin/quorvel-cli
share/applications/$id.desktop
share/doc/quorvel/changelog.gz
share/doc/quorvel/copyright"
for size in 16 32 48 64 128 256; do
    expected+=$'\n'"share/icons/hicolor/${size}x$size/apps/$id.png"
done
expected+="
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/quorvel-cli.1.gz
share/man/man1/quorvel.1.gz
share/metainfo/$id.metainfo.xml
share/quorvel/help.html"
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<< "$expected")
[ "$installed" = "$expected" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$installed") || true)"
for program in quorvel quorvel-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# Validators print nothing for a valid desktop entry; any word is a finding.
desktop=$prefix/share/applications/$id.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate exit status"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -qx "Exec=quorvel" "$desktop" || fail "the desktop entry does not start quorvel"

metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" > "$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

# The MIT license, as LICENSE grants it, in the metadata and the package's
# copyright file (where Debian names it Expat).
grep -qx '  <project_license>MIT</project_license>' "$metainfo" || fail "the metainfo names no MIT license"
copyright=$prefix/share/doc/quorvel/copyright
grep -qx 'License: Expat' "$copyright" && grep -qx 'Copyright: [0-9]* The Quorvel authors' "$copyright" ||
    fail "the copyright file does not grant the MIT license of The Quorvel authors"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
diff <(sed -n '/^Permission/,$p' "$source_dir/LICENSE") <(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ //; s/^\.$//') > /dev/null ||
    fail "the copyright file's license text is not LICENSE's"

for size in 16 32 48 64 128 256; do
    kind=$(file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")
    [[ $kind == "PNG image data, $size x $size, 8-bit/color RGBA,"* ]] || fail "${size}x$size icon: $kind"
done
kind=$(file -b "$prefix/share/icons/hicolor/scalable/apps/$id.svg")
[[ $kind == SVG* ]] || fail "scalable icon: $kind"

# groff's warnings (a bad macro, a line that cannot be set) go to stderr.
for page in quorvel quorvel-cli; do
    gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "$page.1.gz is not gzip"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2> "$work/man.err") ||
        fail "man $page: exit status"
    [ ! -s "$work/man.err" ] || fail "man $page: $(cat "$work/man.err")"
    grep -q "^NAME" <<< "$text" && grep -q "^ *$page - " <<< "$text" || fail "man $page: no NAME section"
done

# shellcheck source=lib/version_marks.bash
source "$(dirname "$0")/lib/version_marks.bash"
check_version_marks "$prefix" "$version"

# The installed command line, with its libraries found as a user's shell finds them.
usage=$("$prefix/bin/quorvel-cli" --help) || fail "quorvel-cli --help: exit status"
[[ $usage == "Usage: quorvel-cli [options] FOLDER..."* ]] || fail "quorvel-cli --help: $usage"
mkdir -p "$work/files/a" "$work/files/b"
echo same > "$work/files/a/one.txt"
echo same > "$work/files/b/two.txt"
echo other > "$work/files/b/three.txt"
groups=$("$prefix/bin/quorvel-cli" "$work/files" | LC_ALL=C sort) || fail "quorvel-cli: exit status"
[ "$groups" = "$work/files/a/one.txt
$work/files/b/two.txt" ] || fail "quorvel-cli found: $groups"

# shellcheck source=lib/window_signals.bash
source "$(dirname "$0")/lib/window_signals.bash"

# Starts the installed window as "$@" with a fresh home, closes it as a
# logout does (SIGTERM, which saves the settings), and checks that Quorvel.ini
# went to $XDG_CONFIG_HOME/Quorvel/ and the prefix is as it was.
home=$work/home
settings_go_to_the_config_folder() {
    local what=$1 pid status before after settings
    shift
    rm -rf "$home"
    mkdir -p "$home/config" "$home/cache" "$home/data"
    mkdir -m 700 "$home/runtime"
    [ "$(id -u)" = 0 ] && [ "$1" = setpriv ] && chown -R 65534:65534 "$home"
    before=$(cd "$prefix" && find . -printf '%P %s %T@\n' | LC_ALL=C sort)
    env -u QUORVEL_CONFIG_DIR HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
        "$@" < /dev/null > "$work/window.log" 2>&1 &
    pid=$!
    if ! wait_for_handler "$pid"; then
        kill -KILL "$pid" 2> /dev/null || true
        wait "$pid" || true
        fail "$what: the installed window did not start: $(cat "$work/window.log")"
        return
    fi
    sleep 1
    kill -TERM "$pid"
    for _ in $(seq 200); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2> /dev/null; then
        kill -KILL "$pid"
        fail "$what: the installed window still runs 10 s after SIGTERM"
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "$what: the installed window ended with status $status: $(cat "$work/window.log")"

    settings=$home/config/Quorvel/Quorvel.ini
    if [ -f "$settings" ] && grep -q '^\[Main\]' "$settings"; then
        echo "$what: settings saved in \$XDG_CONFIG_HOME/Quorvel/: $(ls "$home/config/Quorvel" | tr '\n' ' ')"
    else
        fail "$what: no Quorvel.ini in \$XDG_CONFIG_HOME/Quorvel/; the config folder holds: $(cd "$home/config" && find . -printf '%P ')"
    fi
    after=$(cd "$prefix" && find . -printf '%P %s %T@\n' | LC_ALL=C sort)
    [ "$before" = "$after" ] || fail "$what: the window changed its prefix:
$(diff <(echo "$before") <(echo "$after") || true)"
}

# A prefix the user may write, as ~/.local is: an installed copy still keeps
# its settings out of bin/.
settings_go_to_the_config_folder "writable prefix" "$prefix/bin/quorvel"

# A prefix the window cannot write. Mode bits do not hold for root,
# who writes any folder, and CI runs as root: there the prefix becomes a
# read-only bind mount of itself in a mount namespace of the window's own,
# so the mount is seen by nobody else and ends with the process however it
# ends. Where root may not make mounts (a container without CAP_SYS_ADMIN),
# the window runs as the unprivileged user nobody instead, as an installed
# program is run by a user. Anyone else just loses the write bits.
window=("$prefix/bin/quorvel")
if [ "$(id -u)" != 0 ]; then
    chmod -R a-w "$prefix"
elif unshare --mount --propagation private true 2> /dev/null; then
    window=(unshare --mount --propagation private
        sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$1/bin/quorvel"' sh "$prefix")
else
    chmod 755 "$work"
    window=(setpriv --reuid=65534 --regid=65534 --clear-groups "$prefix/bin/quorvel")
fi
settings_go_to_the_config_folder "read-only prefix" "${window[@]}"

# The installed window's faces on a real X server: English for an English
# user who asks for it, the designed captions by default.
bash "$(dirname "$0")/english_face.sh" "$prefix/bin/quorvel-cli" "$prefix/bin/quorvel" || fail "the installed window's faces"

[ "$failed" = 0 ] && echo "installed program: files, validators, command line, window settings and faces as expected"
exit $failed
