#!/usr/bin/env bash
# The real window (`quorvel`, beside the CLI's build folder) sent SIGTERM,
# SIGHUP or SIGINT, as a logout, a closed terminal or Ctrl-C would: it ends
# by itself within seconds with status 0, having saved its settings as a
# normal close does (every key written, the values it read kept), and leaves
# nothing else in its settings folder. One signal arrives while the program
# is still starting, before its window is up: it must be kept, not lost.
set -euo pipefail
cli=$1
window=$(dirname "$cli")/../ui/quorvel
if [ ! -x "$window" ]; then
    echo "skipped: the window is not built ($window)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen

# Settings as an older version might have left them: two keys only.
initial='[Main]
SaveState=1
[Masks]
FileTypes=*.keep|*.me'

# shellcheck source=lib/window_signals.bash
source "$(dirname "$0")/lib/window_signals.bash"

failed=0
for case in TERM:settled HUP:settled INT:settled TERM:starting; do
    signal=${case%%:*}
    moment=${case#*:}
    config=$work/config-$signal-$moment
    mkdir "$config"
    printf '%s\n' "$initial" > "$config/Quorvel.ini"
    QUORVEL_CONFIG_DIR=$config "$window" < /dev/null > "$work/out" 2>&1 &
    pid=$!
    wait_for_handler "$pid" || { echo "$case: the program did not start"; kill -KILL "$pid"; failed=1; continue; }
    [ "$moment" = settled ] && sleep 1
    kill -s "$signal" "$pid"
    status=0
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$case: still running 10 s after the signal"
        kill -KILL "$pid"
        failed=1
        continue
    fi
    wait "$pid" || status=$?
    keys=$(grep -c '=' "$config/Quorvel.ini" || true)
    entries=$(ls -A "$config")
    if [ "$status" != 0 ] || [ "$keys" != 14 ] || ! grep -qx 'FileTypes=\*\.keep|\*\.me' "$config/Quorvel.ini" ||
        [ "$entries" != Quorvel.ini ]; then
        echo "$case: status $status, $keys keys, folder holds: $entries"
        cat "$config/Quorvel.ini"
        failed=1
    else
        echo "$case: closed with status 0, settings saved"
    fi
done
exit $failed
