#!/usr/bin/env bash
# Retakes docs/screenshot.png, docs/screenshot-en.png (the English face) and
# docs/screenshot-links.png (after replacing duplicates by links) and
# docs/screenshot-reference.png (one folder of two a reference folder):
# the window after a search of a small Pictures folder, in a private mount namespace (root; `unshare -m`) where the
# machine's own extra mounts are gone and the user's home is a volume of its
# own, as on a desktop. Needs Xvfb, xdotool and ImageMagick (scripts/deps.sh
# --test) and a built window (build/ui/quorvel).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" != --inside ]]; then
    exec unshare -m --propagation private "$0" --inside "$PWD/build/ui/quorvel" "$PWD/docs"
fi
program=$2 docs=$3
# Every mount but the system's own leaves the drive tree.
awk '{print $5}' /proc/self/mountinfo | sort -r | while read -r m; do
    case "$m" in /|/proc*|/sys*|/dev*|/run*|/tmp*) ;; *) umount -l "$m" 2>/dev/null || true ;; esac
done
mount -t tmpfs -o size=64m home /home
home=/home/alex
mkdir -p "$home/Pictures/2025-summer" "$home/Pictures/phone-backup" "$home/Documents" "$home/.config/Quorvel"
python3 - "$home" <<'PY'
import random, sys
home = sys.argv[1]
def write(path, size, variant):
    open(path, "wb").write(random.Random(variant).randbytes(size))
pics = home + "/Pictures"
names = ["beach", "sunset", "harbour", "market", "mountain", "lake", "garden", "bridge"]
for i, n in enumerate(names):
    write(f"{pics}/2025-summer/{n}.jpg", 180000 + i * 7919, i)
for i in range(5):
    write(f"{pics}/phone-backup/IMG_{2040 + i}.jpg", 180000 + i * 7919, i)
write(f"{pics}/2025-summer/notes.txt", 2400, 50)
write(home + "/Documents/notes.txt", 2400, 50)
write(home + "/Documents/report.pdf", 96000, 60)
write(f"{pics}/phone-backup/report.pdf", 96000, 60)
PY
folders=$(python3 -c 'import sys; print((b"\xff\xfe" + (sys.argv[1] + "/\r\n").encode("utf-16-le")).hex().upper())' "$home")
summer=$(python3 -c 'import sys; print((b"\xff\xfe" + (sys.argv[1] + "/\r\n").encode("utf-16-le")).hex().upper())' "$home/Pictures/2025-summer")
summer_and_phone=$(python3 -c 'import sys; print((b"\xff\xfe" + "".join(p + "/\r\n" for p in sys.argv[1:]).encode("utf-16-le")).hex().upper())' "$home/Pictures/2025-summer" "$home/Pictures/phone-backup")
export HOME=$home QUORVEL_CONFIG_DIR=$home/.config/Quorvel
dfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dfile" 2>/dev/null &
xpid=$!
trap 'kill "$xpid" 2>/dev/null; rm -f "$dfile"' EXIT
for _ in $(seq 100); do [[ -s "$dfile" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$dfile")"
# shoot LANGUAGE OUT [links]: the designed captions (0) or English (2); with
# "links", the marked files are then replaced by hard links to their kept
# copies through the delete dialog, and the list is shot after that.
shoot() {
    local lines=$folders reference=""
    # Two folders, the first one a reference folder (as its menu item sets it).
    [[ "${3:-}" == reference ]] && lines=$summer_and_phone reference="Reference=$summer"$'\n'
    printf '[Main]\nLanguage=%s\n[Directories]\nLines=%s\n%s' "$1" "$lines" "$reference" > "$QUORVEL_CONFIG_DIR/Quorvel.ini"
    "$program" &
    apid=$!
    sleep 3
    wid=$(xdotool search --onlyvisible --name Quorvel | head -1)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + 709)) $((Y + 281)) click 1 # Start, right of the step-2 bar
    sleep 2
    xdotool key Return # the outcome box
    sleep 1
    xdotool mousemove $((X + 400)) $((Y + 327)) click 1 # the first row, in its folder column
    sleep 0.5
    xdotool key ctrl+s # every duplicate in that folder
    sleep 1
    if [[ "${3:-}" == links ]]; then
        xdotool mousemove $((X + 705)) $((Y + 579)) click 1 # Delete selected
        sleep 1.5
        dialog=$(xdotool search --onlyvisible --name "Remove Duplicate Files" | head -1)
        eval "$(xdotool getwindowgeometry --shell --prefix D "$dialog")"
        xdotool mousemove $((DX + 62)) $((DY + 131)) click 1  # replace with links
        xdotool mousemove $((DX + 350)) $((DY + 295)) click 1 # OK, hard links chosen
        sleep 1.5
        xdotool key Return # the report
        sleep 1
    fi
    import -window "$wid" "$2"
    kill "$apid"
    wait "$apid" 2>/dev/null || true
    echo "wrote $2"
}
shoot 0 "$docs/screenshot.png"
shoot 2 "$docs/screenshot-en.png"
shoot 2 "$docs/screenshot-reference.png" reference
# Last: the links it makes leave the twins one file each.
shoot 2 "$docs/screenshot-links.png" links
