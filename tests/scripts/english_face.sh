#!/usr/bin/env bash
# The window's English face on a real X server (Xvfb): following the system
# (the default, when the settings file has no language), a user whose locale
# is English (LANG=en_US.UTF-8) gets English captions, one whose locale is
# Chinese or C the designed ones; a stored choice of the designed captions
# holds for an English user. The window
# is driven as a user drives it (a search, a mark, Delete selected, Settings)
# and the titles of the dialogs it opens are read back; screenshots of every
# step are taken, and kept in $QUORVEL_SCREENSHOTS when that names a folder.
#
# usage: english_face.sh QUORVEL-CLI [QUORVEL-WINDOW]
# The window defaults to the one beside the CLI (an installed copy) or in the
# build tree's ui/ folder.
set -euo pipefail
cli=$1
window=${2:-}
if [ -z "$window" ]; then
    for candidate in "$(dirname "$cli")/quorvel" "$(dirname "$cli")/../ui/quorvel"; do
        if [ -x "$candidate" ]; then window=$candidate; break; fi
    done
fi
if [ -z "$window" ] || [ ! -x "$window" ]; then
    echo "skipped: the window is not built"
    exit 0
fi
for tool in Xvfb xdotool import; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is not installed (scripts/deps.sh --test)"
        exit 0
    fi
done

# The window's caption carries the version the build set, as quorvel-cli reports it.
version=$("$cli" --version)
title=Quorvel${version##* }

work=$(mktemp -d)
shots=${QUORVEL_SCREENSHOTS:-$work/shots}
mkdir -p "$shots" "$work/runtime"
chmod 700 "$work/runtime"
xpid=""
apid=""
cleanup() {
    # A process already gone must not end the cleanup (set -e) before Xvfb.
    [ -n "$apid" ] && { kill "$apid" 2> /dev/null || true; }
    [ -n "$xpid" ] && { kill "$xpid" 2> /dev/null || true; }
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

dfile=$work/display
# -noreset: a server that resets when its last client goes refuses the
# next window while it does.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$dfile" 2> /dev/null &
xpid=$!
for _ in $(seq 200); do [ -s "$dfile" ] && break; sleep 0.05; done
[ -s "$dfile" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$dfile")"
# The server takes clients once it answers one.
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.05; done

# Waits (at most 10 s) for a visible window of exactly that title and prints
# its id. (Titles are compared here: xdotool's own pattern misses Chinese.)
window_named() {
    local id
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name . 2> /dev/null); do
            if [ "$(xdotool getwindowname "$id" 2> /dev/null)" = "$1" ]; then echo "$id"; return 0; fi
        done
        sleep 0.1
    done
    return 1
}

# Three equal files in a folder: a search lists one group, and the folder
# rule (Ctrl+S) marks two of them.
files=$work/files
mkdir -p "$files"
head -c 20000 /dev/zero | tr '\0' 'q' > "$files/first.bin"
cp "$files/first.bin" "$files/second.bin"
cp "$files/first.bin" "$files/third.bin"
folders=$(python3 -c 'import sys; print((b"\xff\xfe" + (sys.argv[1] + "/\r\n").encode("utf-16-le")).hex().upper())' "$files")

failed=0
# locale, the Language key (none: a file without it), title of the settings
# dialog, title of the delete dialog
for case in "en_US.UTF-8||Settings|Remove Duplicate Files" "zh_CN.UTF-8|1|设置|移除重复文件" \
    "C.UTF-8||设置|移除重复文件" "en_US.UTF-8|0|设置|移除重复文件"; do
    IFS='|' read -r locale language settings_title delete_title <<< "$case"
    tag=${locale%%.*}-${language:-default}
    config=$work/config-$tag
    mkdir -p "$config"
    printf '[Main]\nSaveState=1\n%b[Directories]\nLines=%s\n' "${language:+Language=$language\n}" "$folders" \
        > "$config/Quorvel.ini"
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$locale" QUORVEL_CONFIG_DIR="$config" \
        XDG_RUNTIME_DIR="$work/runtime" "$window" < /dev/null > "$work/out-$tag" 2>&1 &
    apid=$!
    if ! main=$(window_named "$title"); then
        echo "$tag: the window did not show"; cat "$work/out-$tag"; failed=1; kill "$apid" 2> /dev/null || true; apid=""; continue
    fi
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$main")"
    # Start, right on the step-2 bar; the outcome box is answered with Enter.
    xdotool mousemove $((X + WIDTH - 56)) $((Y + 281)) click 1
    if ! window_named Information > /dev/null; then
        echo "$tag: the search showed no outcome"; failed=1; kill "$apid" 2> /dev/null || true; apid=""; continue
    fi
    xdotool key Return
    sleep 1
    # The first row, then every duplicate in its folder (Ctrl+S).
    xdotool mousemove $((X + 400)) $((Y + 327)) click 1
    sleep 0.5
    xdotool key ctrl+s
    sleep 0.5
    import -window "$main" "$shots/english_face-$tag-main.png"

    # Delete selected, the rightmost button of the step-3 bar.
    xdotool mousemove $((X + WIDTH - 6 - 54)) $((Y + HEIGHT - 19 - 18)) click 1
    if dialog=$(window_named "$delete_title"); then
        import -window "$dialog" "$shots/english_face-$tag-delete.png"
        echo "$tag: delete dialog titled \"$(xdotool getwindowname "$dialog")\""
        xdotool key Escape
    else
        echo "$tag: no dialog titled \"$delete_title\" after Delete selected"
        failed=1
    fi
    sleep 0.5

    # Settings, the third button of the step-1 bar.
    xdotool mousemove $((X + WIDTH - 6 - 81 - 2 - 40)) $((Y + 16)) click 1
    if dialog=$(window_named "$settings_title"); then
        import -window "$dialog" "$shots/english_face-$tag-settings.png"
        echo "$tag: settings dialog titled \"$(xdotool getwindowname "$dialog")\""
        xdotool key Escape
    else
        echo "$tag: no dialog titled \"$settings_title\" after Settings"
        xdotool search --onlyvisible --name . getwindowname %@ 2> /dev/null || true
        failed=1
    fi
    sleep 0.5
    kill "$apid" 2> /dev/null || true
    wait "$apid" 2> /dev/null || true
    apid=""
done
[ -n "${QUORVEL_SCREENSHOTS:-}" ] && echo "screenshots in $shots"
exit $failed
