#!/usr/bin/env bash
# "Open containing folder" and "File properties" against a real file manager:
# Thunar, started by a private session bus through its
# org.freedesktop.FileManager1 service file, on a private X server (Xvfb).
# The window searches a tree whose folder and file names hold spaces, "#",
# "%", "%41", "?", "&", non-ASCII letters and a leading dash; then, row by
# row, the context menu (Menu key) asks for the folder and for the
# properties. Thunar must open one window per folder, titled with the folder's
# full path, and one properties window per file, titled with its name: a name
# that lost or gained a byte on the way finds no such window. Nothing else may
# appear: neither our own properties window nor xdg-open, which stand in only
# when no file manager answers in time. Screenshots are kept in
# $QUORVEL_SCREENSHOTS when that names a folder.
#
# usage: file_manager_check.sh QUORVEL-CLI [QUORVEL-WINDOW]
# Skipped when the window is not built or Thunar, Xvfb, xdotool or
# dbus-daemon is missing (scripts/deps.sh --test installs them).
# shellcheck disable=SC2317 # functions called through wait_until and the EXIT trap
set -euo pipefail
cli=$1
window=${2:-}
skip() {
    echo "skipped: $*"
    exit 0
}
if [ -z "$window" ]; then
    for candidate in "$(dirname "$cli")/quorvel" "$(dirname "$cli")/../ui/quorvel"; do
        if [ -x "$candidate" ]; then window=$candidate; break; fi
    done
fi
if [ -z "$window" ] || [ ! -x "$window" ]; then skip "the window is not built"; fi
for tool in Xvfb xdotool dbus-daemon dbus-send python3; do
    command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/deps.sh --test)"
done
services=/usr/share/dbus-1/services
for service in org.xfce.Thunar.FileManager1 org.xfce.Xfconf; do
    [ -f "$services/$service.service" ] || skip "Thunar is not installed (no $service.service; package thunar)"
done
# The window's caption carries the version the build set, as quorvel-cli reports it.
version=$("$cli" --version)
title=Quorvel${version##* }

work=$(mktemp -d)
shots=${QUORVEL_SCREENSHOTS:-$work/shots}
mkdir -p "$shots" "$work/runtime" "$work/home" "$work/services" "$work/bin" "$work/config"
chmod 700 "$work/runtime"
xpid=""
bpid=""
apid=""

# Waits at most $1 seconds for the command to succeed.
wait_until() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    until "$@"; do
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
gone() {
    [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2> /dev/null)" = Z ]
}
# Asks politely, then by force after 5 s; only the PIDs given.
stop() {
    local pid
    for pid in "$@"; do kill "$pid" 2> /dev/null || true; done
    for pid in "$@"; do
        wait_until 5 gone "$pid" || kill -KILL "$pid" 2> /dev/null || true
    done
}
bus() {
    dbus-send --session --print-reply --reply-timeout=5000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        "org.freedesktop.DBus.$1" "${@:2}" 2> /dev/null
}
# The processes the bus started for us (the file manager, its settings
# daemon): every connection but our own, by the PID the bus knows.
bus_clients() {
    local name
    for name in $(bus ListNames | grep -o '":[0-9.]*"' | tr -d '"'); do
        bus GetConnectionUnixProcessID "string:$name" | awk '/uint32/ {print $2}'
    done | sort -u
}
cleanup() {
    set +e
    [ -n "$apid" ] && stop "$apid" && wait "$apid"
    # shellcheck disable=SC2046
    [ -n "$bpid" ] && stop $(bus_clients)
    [ -n "$bpid" ] && stop "$bpid" && wait "$bpid"
    [ -n "$xpid" ] && stop "$xpid" && wait "$xpid"
    rm -rf "$work"
} 2> /dev/null
trap cleanup EXIT

# The X server first: the bus hands its environment to what it starts.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3> "$work/display" 2> /dev/null &
xpid=$!
wait_until 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
# No accessibility bus, no GVfs daemons: fewer processes to start and stop.
export NO_AT_BRIDGE=1 GIO_USE_VFS=local GIO_USE_VOLUME_MONITOR=unix
# Thunar titles its windows with the full path, so the title tells the folder.
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cat > "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/thunar.xml" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="thunar" version="1.0">
  <property name="misc-full-path-in-window-title" type="bool" value="true"/>
</channel>
EOF

# A session bus that can start Thunar and nothing but what it needs, so
# another installed file manager cannot take the name.
cp "$services/org.xfce.Thunar.FileManager1.service" "$services/org.xfce.Xfconf.service" "$work/services/"
cat > "$work/bus.conf" << EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/services</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3> "$work/bus" 2> "$work/bus.log" &
bpid=$!
wait_until 10 test -s "$work/bus" || { echo "dbus-daemon did not start"; cat "$work/bus.log"; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# xdg-open is where an unanswered ShowFolders goes; here it only tells.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/xdg-open.log"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# One duplicate group, one file in each awkward folder, every name unique.
tree=$work/tree
files=("plain/plain.txt" "sp ace #1 100%/a b #2 100%.txt" "Ünï 文/ünï 文.txt" "-lead/-dash.txt"
    "q?&=%41;/x%20y.txt")
for f in "${files[@]}"; do
    mkdir -p "$tree/$(dirname -- "$f")"
    printf 'the same thirty bytes of text\n' > "$tree/$f"
done
folders=$(python3 -c 'import sys; print((b"\xff\xfe" + (sys.argv[1] + "/\r\n").encode("utf-16-le")).hex().upper())' "$tree")
printf '[Main]\nSaveState=1\n[Directories]\nLines=%s\n' "$folders" > "$work/config/Quorvel.ini"

PATH=$work/bin:$PATH QUORVEL_CONFIG_DIR=$work/config QT_QPA_PLATFORM=xcb "$window" < /dev/null > "$work/out" 2>&1 &
apid=$!

visible_titles() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2> /dev/null); do
        xdotool getwindowname "$id" 2> /dev/null || true
    done | sort
}
titled() {
    visible_titles | grep -xF -- "$1" > /dev/null
}
window_ids() {
    xdotool search --onlyvisible --name . 2> /dev/null | sort
}
# The window that is up now and was not in the list $1.
new_window() {
    comm -13 <(printf '%s\n' "$1") <(window_ids) | grep . | head -n1
}
main_id() {
    xdotool search --onlyvisible --name '^Quorvel' 2> /dev/null | head -n1
}
focus_main() {
    xdotool windowfocus --sync "$(main_id)" 2> /dev/null
}

failed=0
if ! wait_until 15 titled "$title"; then
    echo "the window did not show"
    cat "$work/out"
    exit 1
fi
main=$(main_id)
eval "$(xdotool getwindowgeometry --shell "$main")"
# Start, at the right end of the step-2 bar; the outcome box is the only
# other window, answered with Enter.
xdotool mousemove $((X + WIDTH - 56)) $((Y + 281)) click 1
if ! wait_until 20 titled "Information"; then
    echo "no outcome box after Start; windows: $(visible_titles | tr '\n' '|')"
    exit 1
fi
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Information$' | head -n1)"
xdotool key Return
wait_until 5 bash -c '! xdotool search --onlyvisible --name "^Information$" > /dev/null' || true
import -window root "$shots/file_manager-results.png" 2> /dev/null || true

# The first row, then each next one with Down. The menu's first item is
# File properties, its third Open containing folder. The first call starts
# Thunar on the bus.
xdotool mousemove $((X + 400)) $((Y + 327)) click 1
expected=("$title")
for f in "${files[@]}"; do
    expected+=("$tree/$(dirname -- "$f") - Thunar" "$(basename -- "$f") - Properties")
done
for row in $(seq ${#files[@]}); do
    focus_main
    [ "$row" -gt 1 ] && xdotool key Down
    for item in "folder|Down Down Down" "properties|Down"; do
        what=${item%%|*}
        before=$(window_ids)
        # shellcheck disable=SC2086
        xdotool key Menu ${item#*|} Return
        if wait_until 15 new_window "$before" > /dev/null; then
            id=$(new_window "$before")
            sleep 0.3 # drawn, for the picture
            echo "row $row, $what: \"$(xdotool getwindowname "$id")\""
            import -window "$id" "$shots/file_manager-row$row-$what.png" 2> /dev/null || true
        else
            echo "row $row: no window for its $what"
            failed=1
        fi
        focus_main
    done
done
seen=$(visible_titles)
want=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$seen" != "$want" ]; then
    echo "windows expected and seen differ (< expected, > seen):"
    diff <(echo "$want") <(echo "$seen") | grep '^[<>]' || true
    failed=1
fi
if [ -s "$work/xdg-open.log" ]; then
    echo "xdg-open was started, so a file manager call went unanswered:"
    cat "$work/xdg-open.log"
    failed=1
fi
[ "$failed" = 0 ] && echo "Thunar showed ${#files[@]} folders and ${#files[@]} properties windows, titled as expected"
[ -n "${QUORVEL_SCREENSHOTS:-}" ] && echo "screenshots in $shots"
exit $failed
