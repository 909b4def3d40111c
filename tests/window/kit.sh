# shellcheck shell=bash
# The window test's kit, sourced by tests/window/window_test.sh: a virtual display (Xvfb),
# the host started with --window, synthetic mouse clicks (xdotool) at places of the
# 480 x 800 design canvas (x right, y up from the lower-left corner), pictures of the
# window (ImageMagick's import), and the offscreen renderer's pictures of the same screens
# to compare them with. The caller sets `build`; the kit sets `work`, its folder.
#
# One game at a time is the one played: `host_pid`, `wid` (its window) and `host_log`. A
# test with two windows starts each under a name (start_game_as) and turns to one with
# play_in; clicks, keys and log looks then go to that one.

host="$build/host/vorlindo"
pictures="$build/tests/window_pictures"
for tool in Xvfb xdotool import convert sqlite3; do
  command -v "$tool" >/dev/null || { echo "window test: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
for program in "$host" "$pictures" "$build/server/vorlindo-server" "$build/platform/realtime_server/vorlindo-realtime"; do
  [ -x "$program" ] || { echo "window test: no $program (build first)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
host_pid=""
host_log="$work/host.log"
server_pid=""
realtime_pid=""
declare -A game_pid game_wid game_log
games_started=0
finish() {
  local pid
  for pid in "$host_pid" ${game_pid[@]+"${game_pid[@]}"}; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$realtime_pid" ] && kill "$realtime_pid" 2>/dev/null && wait "$realtime_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "${passed:-0}" = 1 ]; then rm -rf "$work"; else echo "window test: pictures and log in $work" >&2; fi
  return 0
}
trap finish EXIT

fail() {  # fail MESSAGE: says what went wrong, with the end of the game's log
  echo "window test: FAILED: $1" >&2
  [ -f "$host_log" ] && tail -n 20 "$host_log" >&2
  exit 1
}

# A display of its own: Xvfb picks a free number and tells it. Skips the whole test,
# saying so, when the display cannot start.
start_display() {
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
}

wid=""
# Starts the host in its window with these options and waits for the window.
start_game() {
  start_game_in "$work/data" "$@"
}

# start_game_in DATA OPTIONS...: the same on that data folder.
start_game_in() {
  local data="$1"
  shift
  SDL_AUDIODRIVER=dummy "$host" --window --data "$data" "$@" >"$host_log" 2>&1 &
  host_pid=$!
  for _ in $(seq 200); do
    wid="$(xdotool search --all --pid "$host_pid" --name '^Vorlindo$' 2>/dev/null | head -n 1 || true)"
    [ -n "$wid" ] && return 0
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the game's window did not open"
}

# Stops the game and waits for its end.
stop_game() {
  kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
}

# start_game_as NAME OPTIONS...: starts a game of that name, on a data folder and with a log
# of its own ($work/NAME, $work/NAME.log), and plays in it. The windows stand side by side
# (the display is wide enough for two), so that a picture of one shows all of it.
start_game_as() {
  local name="$1" left=$((games_started * 640))
  shift
  games_started=$((games_started + 1))
  host_log="$work/$name.log"
  start_game_in "$work/$name" "$@"
  xdotool windowmove --sync "$wid" "$left" 0 || fail "$name's window could not be moved"
  game_pid[$name]="$host_pid"
  game_wid[$name]="$wid"
  game_log[$name]="$host_log"
}

# play_in NAME: the game of that name is the one played from now on.
play_in() {
  host_pid="${game_pid[$1]}"
  wid="${game_wid[$1]}"
  host_log="${game_log[$1]}"
  echo "window test: in $1's window"
}

# Stops every game started under a name.
stop_games() {
  local name
  for name in ${game_pid[@]+"${!game_pid[@]}"}; do
    kill "${game_pid[$name]}" 2>/dev/null || true
    wait "${game_pid[$name]}" 2>/dev/null || true
  done
  game_pid=()
  games_started=0
  host_pid=""
  host_log="$work/host.log"
}

# Starts the realtime service program on a free loopback port; sets `realtime`, its address.
start_realtime() {
  "$build/platform/realtime_server/vorlindo-realtime" --listen 127.0.0.1:0 >"$work/realtime.out" \
    2>"$work/realtime.log" &
  realtime_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/realtime.out" ] && break
    kill -0 "$realtime_pid" 2>/dev/null || break
    sleep 0.1
  done
  realtime="$(sed -n 's/^listening on //p' "$work/realtime.out")"
  [ -n "$realtime" ] || { tail -n 5 "$work/realtime.log" >&2; fail "the realtime service did not start"; }
}

stop_realtime() {
  kill "$realtime_pid" 2>/dev/null || true
  wait "$realtime_pid" 2>/dev/null || true
  realtime_pid=""
}

# Starts the game server of this machine on a free loopback port, with these options;
# sets `server`.
start_server() {
  "$build/server/vorlindo-server" --data "$work/server" --port 0 --port-file "$work/port" --quiet \
    --password-cost minimum "$@" >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/port" ] || { tail -n 5 "$work/server.log" >&2; fail "the game server did not start"; }
  server="http://127.0.0.1:$(cat "$work/port")"
}

stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  rm -rf "$work/server" "$work/port"
}

# The window pixel under a design point, with the canvas scaled to fit the window as the
# host scales it.
window_point() {
  local WIDTH=0 HEIGHT=0
  eval "$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null || true)"
  awk -v x="$1" -v y="$2" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
    s = w / 480; if (h / 800 < s) s = h / 800
    printf "%d %d\n", (w - 480 * s) / 2 + x * s, (h - 800 * s) / 2 + (800 - y) * s }'
}

pixel() {  # pixel FILE X Y: "r,g,b" of a picture's pixel, X from the left, Y from the top
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

near() {  # near "r,g,b" "r,g,b": every channel within 6
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, ","); split(b, q, ",");
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d < 0) d = -d; if (d > 6 || p[i] == "") exit 1 } }'
}

# The offscreen renderer's picture of the screen a new game reaches in 1.5 s with these
# options, from a copy of the data folder given (or from none), into FILE.
reference_picture() {
  local file="$1" from="$2"
  shift 2
  rm -rf "$work/reference-data"
  if [ -n "$from" ]; then cp -r "$from" "$work/reference-data"; else mkdir "$work/reference-data"; fi
  "$host" --data "$work/reference-data" --render "$file" --seconds 1.5 "$@" >"$work/reference.log" 2>&1 ||
    fail "the reference picture $file could not be drawn"
}

shots=0
mismatch=""
# screen_matches REFERENCE POINT...: whether a picture of the window shows, at every design
# point "x,y" given, the colour of the reference picture there; sets `mismatch` if not.
screen_matches() {
  local reference="$1" point x y seen want
  shift
  shots=$((shots + 1))
  shot="$work/shot$shots.png"
  import -window "$wid" "$shot" 2>/dev/null || { mismatch="no picture of the window"; return 1; }
  for point in "$@"; do
    IFS=, read -r x y <<<"$point"
    want="$(pixel "$reference" "$x" "$((800 - y))")"
    read -r px py < <(window_point "$x" "$y")
    seen="$(pixel "$shot" "$px" "$py")"
    near "$seen" "$want" || { mismatch="expected $want at ($x, $y), the window shows $seen"; return 1; }
  done
  mismatch=""
}

# expect_screen WHAT REFERENCE POINT...: waits (up to 20 s) until the window shows the
# reference picture's colours at the points.
expect_screen() {
  local what="$1"
  shift
  for _ in $(seq 40); do
    screen_matches "$@" && { echo "window test: $what (at ${*:2})"; return 0; }
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.5
  done
  fail "$what: $mismatch (last picture $shot, reference $1)"
}

# click_until_screen X Y WHAT REFERENCE POINT...: clicks a design point until the window
# shows the reference's colours at the points (a button that wakes up a moment after it
# shows, or shows after a slide).
click_until_screen() {
  local x="$1" y="$2" what="$3"
  shift 3
  for _ in $(seq 10); do
    click "$x" "$y"
    for _ in $(seq 3); do
      screen_matches "$@" && { echo "window test: $what (at ${*:2})"; return 0; }
      sleep 0.3
    done
  done
  fail "$what: $mismatch (last picture $shot, reference $1)"
}

# A click (press and release of the left button) at a design point.
click() {
  read -r px py < <(window_point "$1" "$2")
  xdotool mousemove --window "$wid" "$px" "$py" click 1
  echo "window test: clicked ($1, $2)"
}

key() {  # key NAME: a key press in the window (xdotool's key names)
  xdotool key --window "$wid" "$1"
  echo "window test: pressed $1"
}

# How many lines of the host's log hold the text (a basic regular expression).
log_count() { grep -c -- "$1" "$host_log" || true; }

# expect_log TEXT [COUNT [SECONDS]]: waits (20 s unless told) until the host's log holds
# COUNT (1 unless told) lines with the text.
expect_log() {
  local text="$1" count="${2:-1}" seconds="${3:-20}"
  for _ in $(seq $((seconds * 5))); do
    [ "$(log_count "$text")" -ge "$count" ] && { echo "window test: logged \"$text\" ($count)"; return 0; }
    sleep 0.2
  done
  fail "the log has not $count lines with \"$text\""
}

# click_until_logged X Y TEXT: clicks a design point until the log has one more line with
# the text (a button that wakes up a moment after it shows, as the ladder's markers do).
click_until_logged() {
  local before
  before="$(log_count "$3")"
  for _ in $(seq 10); do
    click "$1" "$2"
    for _ in $(seq 10); do
      [ "$(log_count "$3")" -gt "$before" ] && { echo "window test: logged \"$3\""; return 0; }
      sleep 0.2
    done
  done
  fail "clicks at ($1, $2) did not lead to \"$3\""
}
