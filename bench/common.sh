# shellcheck shell=bash
# Helpers the benchmark scripts share; sourced, not run.

# The median of the numbers on standard input, one a line ("n/a" for none).
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else print v[int((NR + 1) / 2)] }'; }

# Waits for a visible window whose title matches, gives it the keyboard focus and prints its id.
find_window() {
  local title=$1 window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || return 1
  xdotool windowfocus "$window" 2>/dev/null || true
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
    sleep 0.05
  done
  echo "$window"
}

# Types an answer and Enter into the focused window.
answer() {
  xdotool type --delay 10 "$1"
  xdotool key Return
}

# Types zan's way from the intro screen through one whole entry to the menu.
type_entry() {
  xdotool type --delay 10 x
  local figure
  for figure in "$@"; do answer "$figure"; done
}
