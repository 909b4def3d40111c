# shellcheck shell=bash disable=SC2054  # (design points are "x,y")
# A new guest's duel against the bot, played in the window from the main screen to its
# end, sourced by tests/window/window_test.sh (which sources tests/window/kit.sh first).
#
# With the realtime service in the game's process nobody else is searching, so the ladder's
# search room stays empty and the bot takes the duel 20 to 29 s after the room opens. The
# player has the first question and answers it by clicking the board's keys; the bot
# answers its own. Then the player passes three questions, and each time the bot takes the
# rebound and the player loses a life: the bot always answers one of five letters or fewer,
# and a right first try costs nobody a life, so losing is the shortest way to a duel's end.
# Each answer is the question's in a bank of the test's own, which the game server serves;
# the question on the board is read from the game's log.

# The bank: letters only, so that every answer is typed with the letter keys.
duel_bank=(
  "What shines by day?:sun"
  "What is frozen water?:ice"
  "Which animal barks?:dog"
  "Which animal says moo?:cow"
  "What colour is the sky?:blue"
  "Which month comes after April?:may"
  "What do you sleep in?:bed"
  "What is the opposite of cold?:hot"
)

write_bank() {
  local line
  mkdir -p "$work/bank"
  for line in "${duel_bank[@]}"; do
    printf '%s\t%s\t%s\n' "${line%%:*}" "${line#*:}" "$(tr '[:lower:]' '_' <<<"${line#*:}")"
  done >"$work/bank/en.tsv"
  cp "$work/bank/en.tsv" "$work/bank/es.tsv"
}

answer_to() {  # answer_to QUESTION: its answer in the bank
  local line
  for line in "${duel_bank[@]}"; do
    [ "${line%%:*}" = "$1" ] && { echo "${line#*:}"; return 0; }
  done
  fail "the board asks \"$1\", which is not in the test's bank"
}

# The board's keys as the game's own table places them: key_at[letter]="x y".
declare -A key_at
read_keys() {
  local name x y
  while read -r name x y; do key_at[$name]="$x $y"; done < <("$pictures" keys)
  [ "${#key_at[@]}" -gt 0 ] || fail "no key table from $pictures keys"
}

# The ladder's background, two markers, two prize panels and its back button.
ladder_points=(240,300 300,435 190,90 156,586 325,733 50,50)
# The end screen over the ladder after a lost duel: its exit, new-ladder and share buttons,
# its big picture, and a prize panel under its dark layer.
lost_ladder_points=(60,250 420,250 200,420 240,50 156,586)
# The board's background and keys from every row of its keyboard. A key is looked at
# 20 points below its middle, where its sign (drawn in the middle) leaves its plain colour.
board_points=(460,780 33,301 447,301 33,238 447,238 55,175 65,110 415,110)

# The text of the n-th question put on the board (the first is 1).
question_text() {
  sed -n 's/^nueva pregunta \(.*\) ([^()]*)$/\1/p' "$host_log" | sed -n "$1p"
}

# Waits for the n-th question and for the player's keyboard on the board (it shows on
# the player's turn only), the keys given among the points looked at.
players_turn() {
  local n="$1" points=("${board_points[@]}") letter
  shift
  for letter in "$@"; do points+=("$(awk '{ print $1 "," $2 - 20 }' <<<"${key_at[$letter]}")"); done
  expect_log "nueva pregunta" "$n" 45
  expect_screen "question $n: the board shows the player's keyboard" "$work/board.png" "${points[@]}"
}

type_answer() {  # clicks the keys of every letter of the answer
  local i letter
  for ((i = 0; i < ${#1}; i++)); do
    letter="${1:i:1}"
    [ -n "${key_at[$letter]:-}" ] || fail "no key for \"$letter\""
    # shellcheck disable=SC2086
    click ${key_at[$letter]}
  done
}

play_bot_duel() {
  local question answer life user stats
  write_bank
  read_keys
  "$pictures" ladder "$work/ladder.png" >"$work/pictures.log" 2>&1 || fail "no ladder picture"
  "$pictures" ladder "$work/lost-ladder.png" lost >>"$work/pictures.log" 2>&1 || fail "no lost ladder picture"
  "$pictures" board "$work/board.png" >>"$work/pictures.log" 2>&1 || fail "no board picture"
  "$pictures" board "$work/lost.png" alerta_perder_partida.png >>"$work/pictures.log" 2>&1 ||
    fail "no picture of the lost duel's presenter"
  start_server --questions "$work/bank"
  rm -rf "$work/data"
  reference_picture "$work/entry-en.png" "" --lang en --server "$server"
  start_game --lang en --server "$server"
  expect_screen "the entry screen shows its guest row" "$work/entry-en.png" 85,380
  click 240 375  # "Play as a guest"
  expect_log "idUsuario"
  expect_main_screen --lang en

  click 260 520  # "Play": the ladder, under its help the first time
  expect_log "datos partida"
  click_until_screen 240 400 "the help is gone: the ladder shows" "$work/ladder.png" "${ladder_points[@]}"
  click_until_logged 300 435 "Esperando aleatoria"  # marker 1: a search room of its own
  expect_log "empezamos partida auto" 1 45
  user="$(sed -n 's/^ganador 0 idUsuario \([0-9]*\)$/\1/p' "$host_log" | head -n 1)"

  # The player's first question, answered right with the keys.
  expect_log "nueva pregunta" 1 45
  question="$(question_text 1)"
  answer="$(answer_to "$question")"
  # shellcheck disable=SC2046
  players_turn 1 $(grep -o . <<<"$answer")
  echo "window test: the board asks \"$question\": typing \"$answer\""
  type_answer "$answer"
  expect_log "acertamos"
  expect_log "alerta_acierto.png"
  expect_log "alerta_acierto_contrario.png" 1 45  # the bot's own question

  # Three passes, each rebound taken by the bot: three lives lost.
  for life in 1 2 3; do
    players_turn $((1 + 2 * life))
    # shellcheck disable=SC2086
    click ${key_at[pasar]}
    expect_log "alerta_fallo_rebote.png" "$life"
    if [ "$life" -lt 3 ]; then expect_log "alerta_perder_vida.png" "$life" 45; fi
  done
  expect_log "alerta_perder_partida.png" 1 45
  expect_screen "the lost duel's presenter shows" "$work/lost.png" 240,150 60,40 420,260

  # Its end: the statistics uploaded, and the ladder again with the duel lost.
  expect_log "m1 NUEVO_CONTRARIO"
  expect_log "respuestaMandarEstadisticas" 3
  expect_log "ganador [1-9][0-9]* idUsuario $user"
  expect_screen "the ladder shows the lost duel's end screen" "$work/lost-ladder.png" "${lost_ladder_points[@]}"
  stats="$(sqlite3 "$work/server/vorlindo.db" "SELECT duelos_ganados, duelos_perdidos, preguntas_acertadas,
    preguntas_falladas FROM estadisticas WHERE usuario = $user")"
  [ "$stats" = "0|1|1|3" ] ||
    fail "the server holds duels won|lost|questions right|missed \"$stats\" for user $user, not 0|1|1|3"
  echo "window test: the server counts the duel lost, one question right and three missed"
  stop_game
  stop_server
}
