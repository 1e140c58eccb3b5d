# Sourced by the scripts that find windows on an X display with xdotool.
# xdotool's search walks every window on the display, and one that goes away
# meanwhile (an installer's page, a window Wine or Qt makes for a moment)
# stops it with BadWindow, as if nothing had matched. Such a search is asked
# again here, so that "not there" only ever means not there.
#   visible_windows NAME_REGEX
#                    prints the ids of the visible windows so named; exits 0
#                    if any, 1 if none, 2 if every search met a BadWindow
#   wait_for_window SECONDS NAME_REGEX
#                    prints the id of the first such window once it shows;
#                    exits 1 if none did within SECONDS

visible_windows() {
    local output
    for _ in $(seq 50); do
        output=$(xdotool search --onlyvisible --name "$1" 2>&1) || true
        if ! grep -q '^X Error' <<<"$output"; then
            grep -E '^[0-9]+$' <<<"$output"
            return
        fi
        sleep 0.05
    done
    return 2
}

wait_for_window() {
    local deadline=$((SECONDS + $1)) ids
    while [ "$SECONDS" -lt "$deadline" ]; do
        ids=$(visible_windows "$2") && { printf '%s\n' "$ids" | head -n 1; return 0; }
        sleep 0.2
    done
    return 1
}
