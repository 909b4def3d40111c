# shellcheck shell=bash disable=SC2054  # (design points are "x,y")
# Two games in two windows side by side on one display, each with a data folder of its own,
# against one game server (which allows no bot) and one realtime service process, sourced
# by tests/window/window_test.sh (after tests/window/kit.sh and tests/window/duel.sh).
#
# They meet in a random ladder duel by clicks alone. Then the other window takes the focus
# while the first player's turn runs: a window without the focus is still on show, so the
# first game plays on, its clock runs out (30 s, past the 10 s after which the service drops
# a client it has not heard from) and the other board is told of the turn passed. Last, the
# first window hidden sends its game to the background, and shown again brings it back (a
# window manager minimises a window by hiding it; the test's display has no window manager).

# The last of the window's focus lines in the game's log.
last_focus_line() { grep "^host: the window .*focus" "$host_log" | tail -n 1; }

# expect_focus WHAT LINE: waits (10 s) until the game's last focus line is that one.
expect_focus() {
  for _ in $(seq 50); do
    [ "$(last_focus_line)" = "$2" ] && { echo "window test: $1"; return 0; }
    sleep 0.2
  done
  fail "$1: the last focus line is \"$(last_focus_line)\""
}

# Nothing of a trip to the background, nor of a lost realtime connection, in the game's log.
expect_in_the_foreground() {
  local line
  for line in "host: to the background" "No Es tablero" "onPerdidoConexion" "desconectado()" "onAbandonado"; do
    [ "$(log_count "$line")" -eq 0 ] || fail "$1: the log has \"$line\""
  done
  echo "window test: $1"
}

play_two_windows() {
  local name
  write_bank
  [ -s "$work/ladder.png" ] || "$pictures" ladder "$work/ladder.png" >>"$work/pictures.log" 2>&1 || fail "no ladder picture"
  start_server --questions "$work/bank" --no-bot
  start_realtime
  reference_picture "$work/entry-two.png" "" --lang en --server "$server"

  # Each enters as a guest and opens the ladder, one window after the other.
  for name in ana bea; do
    start_game_as "$name" --lang en --server "$server" --realtime "$realtime"
    expect_screen "$name: the entry screen shows its guest row" "$work/entry-two.png" 85,380
    click 240 375  # "Play as a guest"
    expect_log "PANTALLA PRINCIPAL CONECTADO PHOTON"
    click_until_logged 260 520 "datos partida"  # "Play", once the main screen takes touches
    click_until_screen 240 400 "$name: the help is gone: the ladder shows" "$work/ladder.png" "${ladder_points[@]}"
  done

  # Ana opens a room and waits; Bea, seeking next, joins it; the room's owner moves first.
  play_in ana
  click_until_logged 300 435 "Esperando aleatoria"
  play_in bea
  click_until_logged 300 435 "empezar partida aleatoria"
  for name in ana bea; do
    play_in "$name"
    expect_log "nueva pregunta" 1 45
  done

  # Bea's window takes the focus while Ana's clock runs.
  xdotool windowfocus "${game_wid[bea]}"
  play_in bea
  expect_focus "bea's window has the focus" "host: the window has the focus"
  play_in ana
  expect_focus "ana's window has lost it" "host: the window lost the focus"
  expect_log "parpadea el tiempo" 1 45
  play_in bea
  expect_log "acertado 0, cambioTurno 1" 1 45
  for name in ana bea; do
    play_in "$name"
    expect_in_the_foreground "$name's game played on while bea's window had the focus"
  done

  # Ana's window hidden and shown again: to the background and back.
  play_in ana
  xdotool windowunmap "$wid"
  expect_log "host: to the background"
  expect_log "No Es tablero"
  xdotool windowmap "$wid"
  expect_log "host: back to the foreground"
  expect_log "ForeGround"

  stop_games
  stop_realtime
  stop_server
}
