#!/usr/bin/env bash
# The tray menu's About item opens the About box as a window of its own: a task-bar button,
# and not transient for another window (panels leave transient windows out); a fixed border
# with a close button; Escape closes it.
. "$(dirname "$0")/lib.sh"

TITLE="Tallowquince - About"
start_program
wait_for frame_window >/dev/null || fail "no frame window"
wait_for ds_tray_icon tallowquince >/dev/null || fail "no tray icon"

open_tray_menu || fail "the tray icon shows no menu"
xdotool key Up Up Return  # the last item but one
W=$(ds_wid "$TITLE") || fail "no window titled '$TITLE'"
if ds_skips_taskbar "$W"; then fail "the About box has no task-bar button: $(ds_net_state "$W")"; fi
transient=$(xprop -id "$W" WM_TRANSIENT_FOR)
case $transient in *"window id"*) fail "the About box is transient: $transient" ;; esac
ds_net_state "$W" | grep -q _NET_WM_STATE_ABOVE || fail "the About box is not on top"

# A fixed dialog border: a title bar with a close button, not resizable, nothing to minimise
# or maximise.
read -r flags functions decorations <<<"$(motif_hints "$W")" || fail "no Motif hints"
((flags & 1 && functions == (4 | 32))) || fail "Motif functions $functions: not move and close"
((flags & 2 && decorations & 8 && !(decorations & (4 | 32 | 64)))) ||
    fail "Motif decorations $decorations"
check_fixed_border "$W"

ds_keys "$W" Escape
ds_wait_gone "$TITLE" || fail "Escape did not close the About box"
kill -TERM "$PID"
wait_exit "$PID" || fail "the program did not end"
echo "PASS: About box with a task-bar button, not transient, fixed border, closed by Escape"
