# Sourced by the script tests that close the window as a logout does.

# The program catches SIGTERM from the first line of main() on; until then
# the signal would end it. Waits (at most 10 s) until the kernel says so.
wait_for_handler() {
    local caught
    for _ in $(seq 200); do
        caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2> /dev/null || true)
        if [ -n "$caught" ] && ((0x$caught & (1 << 14))); then return 0; fi
        sleep 0.05
    done
    return 1
}
