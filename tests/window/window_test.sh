#!/usr/bin/env bash
# The game in its desktop window, played as a person plays it: a virtual display, the host
# started with --window, synthetic mouse clicks and keys, and pictures of the window to see
# what the next screen shows (tests/window/kit.sh).
#
#   tests/window/window_test.sh [build dir]     (default: build)
#
# Skipped, saying so, only when the virtual display cannot start. The pictures of a
# failing run are left in the folder it names.
#
# What it plays: an alert opened over the entry screen after the splash (--alert), closed by
# a click on its OK button; Escape (the back key) on the entry screen, which ends the game;
# then, against the local game server, a click on the entry screen's guest button, after
# which the main screen shows; a user name and a password typed into the log-in screen's
# boxes; a new guest's whole duel against the bot, from the main screen through the ladder
# (tests/window/duel.sh); and two windows side by side in one live duel, the one without
# the focus playing on, and a window hidden and shown again going to the background and
# back (tests/window/two_windows.sh). What the window must show is what the offscreen renderer
# draws for the same state, so the checks need no change as the screens grow.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
source tests/window/kit.sh
source tests/window/duel.sh
source tests/window/two_windows.sh
start_display

# Points where the main screen differs from every other screen: its background, the play
# and friends buttons, the two language flags (the device's language lit), the menu icon
# and the band under it.
# shellcheck disable=SC2054  # design points are "x,y"
main_screen_points=(240,700 260,520 260,415 200,620 280,620 80,310 160,190)

# The main screen, made for the account just stored (it is not the log-in screen's or a
# placeholder's: its log says it was made, and the window shows the offscreen renderer's
# picture of it for the same account).
expect_main_screen() {
  expect_log "PantallaPrincipal::init"
  reference_picture "$work/main.png" "$work/data" --server "$server" "$@"
  expect_screen "the main screen shows" "$work/main.png" "${main_screen_points[@]}"
}

# ---------------------------------------------------------------- what the player does
# The alert's panel, and the screen under it (the entry screen) once it is gone.
reference_picture "$work/alert.png" "" --alert ERROR_CONEXION
reference_picture "$work/entry.png" ""

start_game --alert ERROR_CONEXION
expect_screen "the alert shows over the screen after the splash" "$work/alert.png" 240,450
click 240 150  # its OK button
expect_screen "the alert is gone: the screen behind it shows" "$work/entry.png" 240,450
expect_log "Alertas::ocultarAlerta"
stop_game

# Escape is the device's back key, which on the entry screen ends the game at once.
rm -rf "$work/data"
start_game
expect_screen "the entry screen shows" "$work/entry.png" 240,450
key Escape
for _ in $(seq 40); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$host_pid" 2>/dev/null || ! wait "$host_pid"; then
  fail "the back key did not end the game on the entry screen"
fi
host_pid=""
expect_log "PantallaEntrada: fin de la aplicacion"

# A guest enters through the entry screen's guest button, against the local game server.
rm -rf "$work/data"
start_server
reference_picture "$work/entry-server.png" "" --server "$server"
start_game --server "$server"
expect_screen "the entry screen shows its guest row" "$work/entry-server.png" 85,380
click 240 375  # "Play as a guest"
expect_log "idUsuario"
expect_main_screen
# The comparison's leeway for the window's scaling still tells the screens apart: the main
# screen on show does not pass for the entry screen's picture at the point that checks it.
if screen_matches "$work/entry-server.png" 85,380; then
  fail "the main screen passes for the entry screen at (85, 380)"
fi
echo "window test: the main screen does not pass for the entry screen"
stop_game

# Typing: a click on an edit box gives it the keyboard, and what is typed goes into the box
# clicked (the log-in screen's user name and password boxes).
rm -rf "$work/data"
start_game --server "$server"
expect_screen "the entry screen shows" "$work/entry-server.png" 85,380
click 240 260  # "Log in"
sleep 1        # the slide to the log-in screen
click 240 560  # the user name box
xdotool type --window "$wid" --delay 50 ana
click 240 460  # the password box
xdotool type --window "$wid" --delay 50 secreto
echo "window test: typed a user name and a password"
click 350 390  # the log-in button
expect_log 'enviamos al servidor .*"ana"'
grep -q secreto "$host_log" && fail "the password reached the log"
stop_game
stop_server

play_bot_duel
play_two_windows
passed=1
echo "window test: passed"
