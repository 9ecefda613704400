#!/usr/bin/env bash
# Photos that fade into each other, and a frame that tells which photo it shows: with the fade
# on, the frame's centre passes through colours between two photos after Page Down, and with it
# off it never does; "Open Photo" in the frame's menu and in the tray's starts the desktop's
# viewer with the photo shown; a tool tip shows over the frame.
. "$(dirname "$0")/lib.sh"

EXTRAS=$(dirname "$SETTINGS")/Tallowquince.Extras.TQSettings

# A stand-in for the desktop's opener: it notes what it was asked to open.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>"$WORK/opened"
SCRIPT
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

mkdir -p "$WORK/photos"
convert -size 800x600 xc:red "$WORK/photos/red.jpg"
convert -size 800x600 xc:blue "$WORK/photos/blue.jpg"

# centre_samples: the frame's centre, sampled as fast as the screen can be read, for 1.5 s
# from just before a Page Down.
centre_samples() {
    local X Y FW FH sampler
    read -r X Y FW FH <<<"$(ds_geom "$W")"
    "$DS_PYTHON" "$DS_X11" sample 1.5 $((X + FW / 2)) $((Y + FH / 2)) >"$WORK/samples" &
    sampler=$!
    sleep 0.2
    ds_keys "$W" Next
    wait "$sampler"
}

# between FIRST LAST: how many samples lie well between the colours of the two photos, in the
# red and the blue channel alike.
between() {
    local r1 b1 r2 b2
    IFS=, read -r r1 _ b1 <<<"$1"
    IFS=, read -r r2 _ b2 <<<"$2"
    awk -v r1="$r1" -v b1="$b1" -v r2="$r2" -v b2="$b2" '
        function inside(v, a, b) { lo = a < b ? a : b; hi = a < b ? b : a; return v > lo + 40 && v < hi - 40 }
        { split($2, c, ","); if (inside(c[1], r1, r2) && inside(c[3], b1, b2)) n++ }
        END { print n + 0 }' "$WORK/samples"
}

for fade in TRUE FALSE; do
    settings_with modefile=FALSE "folder=$WORK/photos/" random=FALSE skip=FALSE x=100 y=100
    printf 'fade=%s\r\n' "$fade" >"$EXTRAS"
    start_program
    wait_for frame_window >/dev/null || fail "no frame window (fade=$fade)"
    W=$(frame_window)
    sleep 2 # the first photo shown, the next decoded ahead
    centre_samples
    count=$(wc -l <"$WORK/samples")
    ((count > 20)) || fail "only $count samples of the screen"
    first=$(head -n 1 "$WORK/samples" | cut -d' ' -f2)
    last=$(tail -n 1 "$WORK/samples" | cut -d' ' -f2)
    { close_to "$first" 255,0,0 60 && close_to "$last" 0,0,255 60; } ||
        { close_to "$first" 0,0,255 60 && close_to "$last" 255,0,0 60; } ||
        fail "Page Down did not change from one photo to the other: $first to $last (fade=$fade)"
    n=$(between "$first" "$last")
    if [ "$fade" = TRUE ]; then
        ((n >= 3)) || fail "with the fade on, only $n of $count samples lay between the photos"
        faded=$n
        samples=$count
    else
        ((n == 0)) || fail "with the fade off, $n of $count samples lay between the photos"
    fi
    [ "$(tr -d '\r' <"$EXTRAS")" = "fade=$fade" ] || fail "the extras file changed: $(cat "$EXTRAS")"

    if [ "$fade" = TRUE ]; then
        # The photo shown now is the last colour's.
        if close_to "$last" 255,0,0 60; then shown=red.jpg; else shown=blue.jpg; fi
        read -r X Y FW FH <<<"$(ds_geom "$W")"
        # The frame's menu: Close, About, Click Through, Locked, Stay On Top, Open Photo.
        before=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | wc -l)
        menu_open() { (($(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | wc -l) > before)); }
        ds_click $((X + FW / 2)) $((Y + FH / 2)) 3
        wait_for menu_open || fail "a right click on the frame opened no menu"
        xdotool key Up Up Up Up Up Up Return
        opened_once() { [ "$(wc -l <"$WORK/opened" 2>/dev/null || echo 0)" -ge 1 ]; }
        wait_for opened_once || fail "Open Photo in the frame's menu started no viewer"
        [ "$(sed -n 1p "$WORK/opened")" = "file://$WORK/photos/$shown" ] ||
            fail "the viewer was asked to open '$(sed -n 1p "$WORK/opened")', not $shown"

        open_tray_menu || fail "the tray icon shows no menu"
        xdotool key Up Up Up Up Up Up Return
        opened_twice() { [ "$(wc -l <"$WORK/opened")" -ge 2 ]; }
        wait_for opened_twice || fail "Open Photo in the tray's menu started no viewer"
        [ "$(sed -n 2p "$WORK/opened")" = "file://$WORK/photos/$shown" ] ||
            fail "from the tray the viewer was asked to open '$(sed -n 2p "$WORK/opened")'"

        # Over the photo, a tool tip shows, though the frame is not the active window.
        xdotool mousemove $((X + FW / 2)) $((Y + FH / 2 + 5))
        sleep 0.3
        xdotool mousemove $((X + FW / 2)) $((Y + FH / 2))
        tip_shown() {
            local w
            for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
                xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && return 0
            done
            return 1
        }
        wait_for tip_shown || fail "no tool tip over the frame"
    fi
    kill -TERM "$PID"
    wait_exit "$PID" || fail "the program did not end on SIGTERM (fade=$fade)"
done
echo "PASS: with the fade on $faded of $samples samples of the frame's centre lay between the two photos, with it off none; Open Photo opened the photo shown from both menus"
