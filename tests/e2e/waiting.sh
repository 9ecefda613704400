#!/usr/bin/env bash
# Nothing waits for a photo: while a 24-megapixel HEIC is decoded after Page Down, an arrow key
# moves the frame at once; a photo copied into the folder while the program runs is shown.
. "$(dirname "$0")/lib.sh"

# frame_centre: the colour at the frame's centre on screen.
frame_centre() {
    local X Y FW FH
    read -r X Y FW FH <<<"$(ds_geom "$(frame_window)")"
    ds_pixel $((X + FW / 2)) $((Y + FH / 2))
}

# Three copies of one HEIC: the start shows the second, the first Page Down the third (decoded
# ahead), and the second Page Down asks for the first, whose decode has only just begun.
mkdir -p "$WORK/big"
convert -size 600x400 plasma:fractal -resize 6000x4000! -quality 90 "$WORK/big.jpg"
heif-enc -q 50 -p preset=ultrafast "$WORK/big.jpg" -o "$WORK/big/h0.heic" >/dev/null ||
    fail "heif-enc could not make the HEIC"
cp "$WORK/big/h0.heic" "$WORK/big/h1.heic"
cp "$WORK/big/h0.heic" "$WORK/big/h2.heic"
settings_with modefile=FALSE "folder=$WORK/big/" random=FALSE skip=FALSE subfolders=FALSE \
    x=100 y=100
start_program
wait_for frame_window >/dev/null || fail "no frame window"
W=$(frame_window)
sleep 8 # the photo shown and the one after it are decoded
read -r X0 _ <<<"$(ds_geom "$W")"
ds_keys "$W" Next Next
sleep 0.1
started=$(date +%s%N)
xdotool key Right
moved=
for _ in $(seq 300); do
    read -r X _ <<<"$(ds_geom "$W")"
    if ((X != X0)); then
        moved=$((($(date +%s%N) - started) / 1000000))
        break
    fi
    sleep 0.01
done
[ -n "$moved" ] || fail "the arrow key did not move the frame within 3 s"
# A decode of this HEIC takes more than a second here; the key was answered in the meantime.
((moved < 500)) || fail "the arrow key moved the frame only after $moved ms"
kill -TERM "$PID"
wait_exit "$PID" || fail "the program did not end on SIGTERM"

# A folder of one red photo; a blue one copied in is in the list within 10 s.
mkdir -p "$WORK/folder"
convert -size 800x600 xc:red "$WORK/folder/red.jpg"
convert -size 800x600 xc:blue "$WORK/blue.jpg"
settings_with modefile=FALSE "folder=$WORK/folder/" random=FALSE skip=FALSE subfolders=TRUE
start_program
wait_for frame_window >/dev/null || fail "no frame window for the folder"
W=$(frame_window)
sleep 1
close_to "$(frame_centre)" "255,0,0" 40 || fail "the red photo is not shown: $(frame_centre)"
cp "$WORK/blue.jpg" "$WORK/folder/"
shown=
for _ in $(seq 12); do
    sleep 1
    ds_keys "$W" Next
    sleep 0.3
    if close_to "$(frame_centre)" "0,0,255" 40; then
        shown=yes
        break
    fi
done
[ -n "$shown" ] || fail "the photo copied into the folder was not shown within 12 s"
kill -TERM "$PID"
wait_exit "$PID" || fail "the program did not end on SIGTERM"
echo "PASS: the arrow key answered in $moved ms during a 24 MP HEIC change; a copied photo was shown"
