#!/usr/bin/env bash
# The game in its desktop window, played as a person plays it: a virtual display (Xvfb),
# the host started with --window, synthetic mouse clicks (xdotool) at places of the
# 480 x 800 design canvas, and pictures of the window (ImageMagick's import) to see what
# the next screen shows.
#
#   tests/window/window_test.sh [build dir]     (default: build)
#
# Skipped, saying so, only when the virtual display cannot start. The pictures of a
# failing run are left in the folder it names.
#
# What it plays: an alert opened over the entry screen after the splash (--alert), closed by
# a click on its OK button; Escape (the back key) on the entry screen, which ends the game;
# then, against the local game server, a click on the entry screen's guest button, after
# which the main screen must show (today the host shows an empty scene in its place); and a
# user name and a password typed into the log-in screen's boxes. What the window must show
# is what the offscreen renderer draws for the same state, so the checks need no change as
# the screens grow.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
host="$build/host/vorlindo"

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "window test: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
[ -x "$host" ] || { echo "window test: no host at $host (build first)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
host_pid=""
server_pid=""
finish() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "${passed:-0}" = 1 ]; then rm -rf "$work"; else echo "window test: pictures and log in $work" >&2; fi
  return 0
}
trap finish EXIT

# A display of its own: Xvfb picks a free number and tells it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "window test: SKIPPED: the virtual display (Xvfb) did not start: $(tail -n 3 "$work/xvfb.log")"
  passed=1
  exit 0
fi
export DISPLAY=":$(head -n 1 "$work/display")"

wid=""
# Starts the host in its window with these options and waits for the window.
start_game() {
  SDL_AUDIODRIVER=dummy "$host" --window --data "$work/data" "$@" >"$work/host.log" 2>&1 &
  host_pid=$!
  for _ in $(seq 200); do
    wid="$(xdotool search --name '^Vorlindo$' 2>/dev/null | head -n 1 || true)"
    [ -n "$wid" ] && return 0
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "window test: the game's window did not open; its log:" >&2
  tail -n 20 "$work/host.log" >&2
  exit 1
}

# The window pixel under a design point (x right, y up from the lower-left corner), with
# the canvas scaled to fit the window as the host scales it.
window_point() {
  local WIDTH=0 HEIGHT=0
  eval "$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null || true)"
  awk -v x="$1" -v y="$2" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
    s = w / 480; if (h / 800 < s) s = h / 800
    printf "%d %d\n", (w - 480 * s) / 2 + x * s, (h - 800 * s) / 2 + (800 - y) * s }'
}

shots=0
seen=""
# Sets `seen` to the colour "r,g,b" the window shows under a design point, from a picture
# of the window.
look_at() {
  shots=$((shots + 1))
  local shot="$work/shot$shots.png"
  seen="?"
  import -window "$wid" "$shot" 2>/dev/null || return 0
  read -r px py < <(window_point "$1" "$2")
  seen="$(pixel "$shot" "$px" "$py")"
}

pixel() {  # pixel FILE X Y: "r,g,b" of a picture's pixel, X from the left, Y from the top
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# What the offscreen renderer (a screenshot of the game) shows at a design point of the
# screen a new game reaches in 1.5 s with these options, from a copy of the data folder
# given (or from none): the colour the window must show there.
reference_colour() {
  local x="$1" y="$2" from="$3"
  shift 3
  rm -rf "$work/reference-data"
  if [ -n "$from" ]; then cp -r "$from" "$work/reference-data"; else mkdir "$work/reference-data"; fi
  "$host" --data "$work/reference-data" --render "$work/reference.png" --seconds 1.5 "$@" >"$work/reference.log" 2>&1
  pixel "$work/reference.png" "$x" "$((800 - y))"
}

near() {  # near "r,g,b" "r,g,b": every channel within 6
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, ","); split(b, q, ",");
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d < 0) d = -d; if (d > 6 || p[i] == "") exit 1 } }'
}

# Waits (up to 20 s) until the window shows the colour under the design point.
expect_colour() {
  for _ in $(seq 40); do
    look_at "$1" "$2"
    near "$seen" "$3" && { echo "window test: $4: $seen at ($1, $2)"; return 0; }
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.5
  done
  echo "window test: FAILED: $4: expected $3 at ($1, $2), the window shows $seen (last picture $work/shot$shots.png)" >&2
  tail -n 20 "$work/host.log" >&2
  exit 1
}

# Stops the game and waits for its end.
stop_game() {
  kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
}

# A click (press and release of the left button) at a design point.
click() {
  read -r px py < <(window_point "$1" "$2")
  xdotool mousemove --window "$wid" "$px" "$py" click 1
  echo "window test: clicked ($1, $2)"
}

# Starts the game server of this machine on a free loopback port; sets `server`.
start_server() {
  "$build/server/vorlindo-server" --data "$work/server" --port 0 --port-file "$work/port" --quiet \
    --password-cost minimum >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/port" ] || { echo "window test: the game server did not start" >&2; tail -n 5 "$work/server.log" >&2; exit 1; }
  server="http://127.0.0.1:$(cat "$work/port")"
}

# Waits (up to 20 s) until the host's log has a line with the text.
expect_log() {
  for _ in $(seq 40); do
    grep -q "$1" "$work/host.log" && { echo "window test: logged \"$1\""; return 0; }
    sleep 0.5
  done
  echo "window test: FAILED: the log has no \"$1\"" >&2
  tail -n 20 "$work/host.log" >&2
  exit 1
}

# ---------------------------------------------------------------- what the player does
# The alert's panel, and the screen under it (the entry screen) once it is gone.
panel="$(reference_colour 240 450 "" --alert ERROR_CONEXION)"
behind="$(reference_colour 240 450 "")"

start_game --alert ERROR_CONEXION
expect_colour 240 450 "$panel" "the alert shows over the screen after the splash"
click 240 150  # its OK button
expect_colour 240 450 "$behind" "the alert is gone: the screen behind it shows"
expect_log "Alertas::ocultarAlerta"
stop_game

# Escape is the device's back key, which on the entry screen ends the game at once.
rm -rf "$work/data"
start_game
expect_colour 240 450 "$behind" "the entry screen shows"
xdotool key --window "$wid" Escape
echo "window test: pressed Escape"
for _ in $(seq 40); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$host_pid" 2>/dev/null || ! wait "$host_pid"; then
  echo "window test: FAILED: the back key did not end the game on the entry screen" >&2
  tail -n 20 "$work/host.log" >&2
  exit 1
fi
host_pid=""
expect_log "PantallaEntrada: fin de la aplicacion"

# A guest enters through the entry screen's guest button, against the local game server.
rm -rf "$work/data"
start_server
guest_row="$(reference_colour 85 380 "" --server "$server")"
start_game --server "$server"
expect_colour 85 380 "$guest_row" "the entry screen shows its guest row"
click 240 375  # "Play as a guest"
expect_log "idUsuario"
# The next screen as the offscreen renderer draws it for the account just stored.
for point in "240 400" "240 700" "100 100"; do
  read -r x y <<<"$point"
  expect_colour "$x" "$y" "$(reference_colour "$x" "$y" "$work/data" --server "$server")" \
    "after the guest entry the main screen shows"
done
stop_game

# Typing: a click on an edit box gives it the keyboard, and what is typed goes into the box
# clicked (the log-in screen's user name and password boxes).
rm -rf "$work/data"
start_game --server "$server"
expect_colour 85 380 "$guest_row" "the entry screen shows"
click 240 260  # "Log in"
sleep 1        # the slide to the log-in screen
click 240 560  # the user name box
xdotool type --window "$wid" --delay 50 ana
click 240 460  # the password box
xdotool type --window "$wid" --delay 50 secreto
echo "window test: typed a user name and a password"
click 350 390  # the log-in button
expect_log 'enviamos al servidor .*"ana"'
if grep -q secreto "$work/host.log"; then
  echo "window test: FAILED: the password reached the log" >&2
  exit 1
fi
stop_game
passed=1
echo "window test: passed"
