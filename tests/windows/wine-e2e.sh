#!/usr/bin/env bash
# The Windows program from its zip, unpacked and run under Wine on the virtual desktop as a
# user would: the frame with per-pixel alpha and no task-bar button, the tray icon and its
# menu, Alt+F4 refused, a second copy refused, a skin package installed from the command line,
# the settings file after Close, the end of a Windows session, /PORTABLE, and the temporary
# folder gone at exit. Screenshots of the frame, the options dialog and the About box go to
# SHOTS when it is set.
#   desktop-session -- wine-e2e.sh ZIP PREFIX [SHOTS]
set -euo pipefail
. "$DS_HELPERS"

ZIP=$1
PREFIX=$2
SHOTS=${3:-}
WORK=$(mktemp -d)
export WINEPREFIX=$PREFIX WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
unset QT_QPA_PLATFORM  # the desktop's choice for Linux programs; Windows Qt picks its own
PIDS=()

cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    ds_shot "$WORK/failure.png" 2>/dev/null && [ -n "${TQ_FAILURE_SHOT:-}" ] && cp "$WORK/failure.png" "$TQ_FAILURE_SHOT"
    sed 's/^/program: /' "$WORK/program.log" >&2
    exit 1
}

# The prefix is made once per build; every run starts from a fresh user state in it, with a
# wine server of its own on this session's display.
wineserver -k 2>/dev/null || true
"$(dirname "$0")/wine-prefix" "$PREFIX" >/dev/null
wineserver -k 2>/dev/null || true
WIN_USER=$(ls "$PREFIX/drive_c/users" | grep -v -x -e Public | head -n 1)
APPDATA_DIR=$PREFIX/drive_c/users/$WIN_USER/AppData/Roaming/Tallowquince
COMMON_DIR=$PREFIX/drive_c/ProgramData/Tallowquince
TEMP_DIR=$PREFIX/drive_c/users/$WIN_USER/AppData/Local/Temp
rm -rf "$APPDATA_DIR" "$COMMON_DIR"
mkdir -p "$TEMP_DIR"
find "$TEMP_DIR" -maxdepth 1 -name 'TQTemp-*' -exec rm -rf {} +
SETTINGS=$APPDATA_DIR/Tallowquince.TQSettings

unzip -q "$ZIP" -d "$WORK/app"
APP=$(find "$WORK/app" -maxdepth 2 -name tallowquince.exe -printf '%h\n')
[ -n "$APP" ] || fail "no tallowquince.exe in the zip"
[ "$(dirname "$APP")" = "$WORK/app" ] || fail "the zip does not hold one folder"

# start [ARGS...]: the program in the background, its pid in $PID.
start() {
    wine "$APP/tallowquince.exe" "$@" >>"$WORK/program.log" 2>&1 &
    PID=$!
    PIDS+=("$PID")
}

wait_exit() {
    local i
    for i in $(seq 150); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && return 124
    wait "$1"
}

# first_window ACCEPT SEARCH...: polls for up to 20 s for a window that `xdotool search
# --onlyvisible SEARCH...` lists and the command ACCEPT takes when given the window's X Y W H
# after its own words; prints the window.
first_window() {
    local accept=$1 end w x y width height
    shift
    end=$(($(date +%s) + 20))
    while (($(date +%s) <= end)); do
        for w in $(xdotool search --onlyvisible "$@" 2>/dev/null); do
            read -r x y width height <<<"$(ds_geom "$w" 2>/dev/null)"
            [ -n "$height" ] || continue  # gone meanwhile
            # shellcheck disable=SC2086 # ACCEPT is a command and its first words
            if $accept "$x" "$y" "$width" "$height"; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.2
    done
    return 1
}

# at_least MIN_SIDE X Y W H: both sides at least MIN_SIDE.
at_least() { (($4 >= $1 && $5 >= $1)); }

# docked_icon X Y W H: square (the icon's tool tip is a window of the same process), and docked
# in the panel at the bottom of the screen (a new icon appears at 0,0 first).
docked_icon() { (($3 <= 64 && $3 == $4 && $2 > ${DS_GEOMETRY#*x} - 64)); }

# window_of TITLE MIN_SIDE: a viewable window titled TITLE with both sides at least MIN_SIDE.
window_of() { first_window "at_least $2" --name "^$1\$"; }

# window_of_pid PID MIN_SIDE: a viewable window of the process with both sides at least MIN_SIDE.
window_of_pid() { first_window "at_least $2" --pid "$1"; }

# tray_icon: "X Y W H" of the program's icon in the panel's tray (Wine docks it from its own
# desktop process).
tray_icon() {
    local w
    w=$(first_window docked_icon --class 'explorer.exe') && ds_geom "$w"
}

# on_taskbar WID: true when the panel lists the window (Wine leaves a tool window unmanaged).
on_taskbar() {
    xprop -root _NET_CLIENT_LIST | grep -qw "$(printf '0x%x' "$1")" && ! ds_skips_taskbar "$1"
}

# box_text BOX: the text of the message box, as the box copies it (Ctrl+C).
box_text() {
    local box=$1
    printf '' | xclip -selection clipboard
    ds_focus "$box" || true
    xdotool key ctrl+c
    sleep 0.5
    xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

# 1. The frame: per-pixel alpha over the desktop, no task-bar button, the tray icon. Wine's
# desktop process now and then fails to dock its tray in the panel when it starts (seen on a
# loaded machine): then the run starts once more, with a new wine server.
for attempt in 1 2; do
    start
    FRAME=$(window_of Tallowquince 100) || fail "no frame window"
    icon=$(tray_icon) && break
    [ "$attempt" = 2 ] && fail "no tray icon"
    echo "the tray icon did not dock; starting again"
    kill -KILL "$PID" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    sleep 1
done
sleep 2
read -r FX FY FW FH <<<"$(ds_geom "$FRAME")"
on_taskbar "$FRAME" && fail "the frame has a task-bar button"
ds_shot "$WORK/frame.png"
desktop=$(ds_color_rgb "$DS_BG")
corner=$(ds_rgb "$WORK/frame.png" $((FX + 1)) $((FY + 1)))
centre=$(ds_rgb "$WORK/frame.png" $((FX + FW / 2)) $((FY + FH / 2)))
ds_rgb_close "$corner" "$desktop" 6 || fail "the frame's transparent corner shows $corner, not the desktop $desktop"
ds_rgb_close "$centre" "$desktop" 30 && fail "the frame's centre shows the desktop colour"
# A shadow pixel between the two: neither the desktop nor opaque black.
[ -n "$SHOTS" ] && ds_crop "$WORK/frame.png" $((FX - 20)) $((FY - 20)) $((FW + 40)) $((FH + 40)) "$SHOTS/wine-frame.png"
echo "frame ${FW}x${FH} at $FX,$FY: corner $corner, centre $centre"

read -r TX TY TW TH <<<"$icon"
echo "tray icon ${TW}x${TH} at $TX,$TY"

# 2. Alt+F4 on the frame does nothing; the frame stays.
ds_click $((FX + FW / 2)) $((FY + FH / 2))
sleep 0.3
for i in 1 2 3; do xdotool key --delay 0 alt+F4; sleep 0.3; done
sleep 1
kill -0 "$PID" 2>/dev/null || fail "Alt+F4 ended the program"
window_of Tallowquince 100 >/dev/null || fail "Alt+F4 closed the frame"

# 3. The frame follows a drag, and its own menu opens at the pointer.
ds_drag $((FX + FW / 2)) $((FY + FH / 2)) $((FX + FW / 2 + 40)) $((FY + FH / 2 + 30)) 5
sleep 0.5
read -r NX NY _ _ <<<"$(ds_geom "$FRAME")"
[ "$NX,$NY" = "$((FX + 40)),$((FY + 30))" ] || fail "a drag by 40,30 took the frame from $FX,$FY to $NX,$NY"
FX=$NX FY=$NY
ds_click $((FX + FW / 2)) $((FY + FH / 2)) 3
MENU=""
for _ in $(seq 25); do
    MENU=$(for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
        [ "$w" = "$FRAME" ] || echo "$w"
    done | head -n 1)
    [ -n "$MENU" ] && break
    sleep 0.2
done
[ -n "$MENU" ] || fail "a right click on the frame opens no menu"
read -r MX MY _ _ <<<"$(ds_geom "$MENU")"
((MX >= FX + FW / 2 - 2 && MX <= FX + FW / 2 + 40 && MY >= FY + FH / 2 - 300 && MY <= FY + FH / 2 + 2)) ||
    fail "the frame's menu opened at $MX,$MY for a click at $((FX + FW / 2)),$((FY + FH / 2))"
for _ in $(seq 20); do
    xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -qx "$MENU" || break
    xdotool key Escape
    sleep 0.3
done
xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -qx "$MENU" && fail "Esc leaves the frame's menu open"

# 4. A second copy says so and ends; the first runs on.
FIRST=$PID
start
SECOND=$PID
BOX=$(window_of_pid "$SECOND" 60) || fail "the second copy shows nothing"
text=$(box_text "$BOX")
case "$text" in *"Tallowquince is already running!"*) ;; *) fail "the second copy's box says: $text" ;; esac
xdotool key Return
wait_exit "$SECOND" || fail "the second copy did not end"
kill -0 "$FIRST" 2>/dev/null || fail "the first copy ended"
PID=$FIRST

# 5. The options dialog and the About box, from the tray menu.
# open_menu: right-clicks the tray icon until the program's menu shows. The icon is looked up
# each time: the icon of a copy that has ended stays until the tray notices.
open_menu() {
    local i j
    for i in $(seq 4); do
        icon=$(tray_icon) || return 1
        read -r TX TY TW TH <<<"$icon"
        ds_click $((TX + TW / 2)) $((TY + TH / 2)) 3
        for j in $(seq 25); do
            sleep 0.2
            MENU=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | while read -r w; do
                read -r x y width height <<<"$(ds_geom "$w")"
                if ((width > 80 && height > 80 && y + height >= TY - 40 && width < 400)); then
                    echo "$w"
                fi
            done | head -n 1)
            [ -n "$MENU" ] && return 0
        done
    done
    return 1
}
# menu_item first|about|close: clicks that item of the open menu (rows of 22 pixels at 96 dpi).
menu_item() {
    local x y w h
    read -r x y w h <<<"$(ds_geom "$MENU")"
    case $1 in
        first) ds_click $((x + w / 2)) $((y + 14)) ;;
        about) ds_click $((x + w / 2)) $((y + h - 36)) ;;
        close) ds_click $((x + w / 2)) $((y + h - 14)) ;;
    esac
}

open_menu || fail "the tray icon opens no menu"
read -r MX MY MW MH <<<"$(ds_geom "$MENU")"
[ -n "$SHOTS" ] && { ds_shot "$WORK/menu.png"; ds_crop "$WORK/menu.png" "$MX" "$MY" "$MW" "$MH" "$SHOTS/wine-tray-menu.png"; }
menu_item first  # Options
OPTIONS=$(window_of "Tallowquince - Options" 200) || fail "no options dialog"
sleep 1
read -r OX OY OW OH <<<"$(ds_geom "$OPTIONS")"
echo "options dialog ${OW}x${OH}"
[ -n "$SHOTS" ] && { ds_shot "$WORK/options.png"; ds_crop "$WORK/options.png" "$OX" "$OY" "$OW" "$OH" "$SHOTS/wine-options.png"; }
on_taskbar "$OPTIONS" || fail "the options dialog has no task-bar button"
ds_focus "$OPTIONS"
xdotool key Escape
ds_wait_gone "Tallowquince - Options" || fail "Esc left the options dialog open"

open_menu || fail "the tray icon opens no menu after the dialog"
menu_item about
ABOUT=$(window_of "Tallowquince - About" 150) || fail "no About box"
sleep 1
read -r AX AY AW AH <<<"$(ds_geom "$ABOUT")"
echo "About box ${AW}x${AH}"
[ -n "$SHOTS" ] && { ds_shot "$WORK/about.png"; ds_crop "$WORK/about.png" "$AX" "$AY" "$AW" "$AH" "$SHOTS/wine-about.png"; }
ds_focus "$ABOUT"
xdotool key Escape
sleep 0.5

# 6. Close from the tray menu: the settings file in %APPDATA%, 22 keys, CR LF; no temporary
# folder left.
open_menu || fail "the tray icon opens no menu for Close"
menu_item close
wait_exit "$PID" || fail "Close did not end the program"
[ -f "$SETTINGS" ] || fail "no settings file in %APPDATA%\\Tallowquince"
keys=$(grep -c $'=.*\r$' "$SETTINGS")
lines=$(wc -l <"$SETTINGS")
[ "$keys" -eq 22 ] && [ "$lines" -eq 22 ] || fail "the settings file has $keys CR LF key lines of $lines"
[ -z "$(find "$TEMP_DIR" -maxdepth 1 -name 'TQTemp-*')" ] || fail "the temporary folder was left"
[ -d "$COMMON_DIR/Skins" ] || fail "no skins folder in the common data folder"

# 7. A skin package from the command line: installed, with its message box.
cp "$APP/Skins/Walnut.TQSkin" "$WORK/Oak Test.TQSkin"
start "Z:${WORK//\//\\}\\Oak Test.TQSkin"
BOX=$(window_of_pid "$PID" 60) || fail "installing a skin shows no box"
text=$(box_text "$BOX")
expected="Skin Installed OK!"
case "$text" in *"$expected"*"File: Oak Test.TQSkin"*"To folder: C:\\ProgramData\\Tallowquince\\Skins\\"*) ;;
    *) fail "the installation box says: $text" ;; esac
xdotool key Return
wait_exit "$PID" || fail "the installing copy did not end"
[ -f "$COMMON_DIR/Skins/Oak Test.TQSkin" ] || fail "the skin package was not installed"
echo "installed: $(echo "$text" | tr '\n' ' ')"

# 8. The end of the Windows session ends the program in order, before the system ends the
# process: the settings file written anew, the temporary folder removed.
start
window_of Tallowquince 100 >/dev/null || fail "no frame after the installation"
sleep 2.5  # what the start changed is saved by now; nothing else will be
rm -f "$SETTINGS"
wineboot --end-session >/dev/null 2>&1 || true
wait_exit "$PID" || fail "the end of the session did not end the program"
[ -f "$SETTINGS" ] || fail "the end of the session left no settings file"
[ -z "$(find "$TEMP_DIR" -maxdepth 1 -name 'TQTemp-*')" ] || fail "the session's end left the temporary folder"

# 9. /PORTABLE: everything beside the executable.
start /PORTABLE
window_of Tallowquince 100 >/dev/null || fail "no frame in portable mode"
sleep 2
wineboot --end-session >/dev/null 2>&1 || true
wait_exit "$PID" || fail "the portable program did not end"
[ -f "$APP/Tallowquince.TQSettings" ] || fail "portable mode wrote no settings beside the executable"
[ -f "$APP/Skins/Walnut.TQSkin" ] || fail "portable mode lost its skins"
[ -z "$(find "$TEMP_DIR" -maxdepth 1 -name 'TQTemp-*')" ] || fail "portable mode left the temporary folder"

echo "PASS: the Windows program under Wine: frame, tray, Alt+F4, second copy, dialogs, install, Close, session end, /PORTABLE"
