#!/usr/bin/env bash
# scripts/run as a user types it, run from a folder of the test's own against the programs
# of the build under test (VORLINDO_BUILT: scripts/run then builds nothing, so the test
# cannot race the suite's own build), headless, each run bounded in time.
#
#   tests/run/run_test.sh BUILD_DIR CASE
#
#   help      scripts/run --help lists its own options and the host's, and starts nothing
#   realtime  --realtime HOST:PORT and --realtime=HOST:PORT reach a realtime service the test
#             started (scripts/run starts none, and looking for it leaves no error in its
#             log); with VORLINDO_REALTIME set the host logs that address, the one it uses
#   paths     relative --render and --data paths are taken from the folder it was run in
#   targets   the target scripts/run builds holds no test, benchmark or fuzz target
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
case_name="$2"

work="$(mktemp -d)"
service_pid=""
finish() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
  return 0
}
trap finish EXIT

fail() {  # fail MESSAGE [LOG]: says what went wrong, with the end of that log
  echo "run test: FAILED: $1" >&2
  if [ -n "${2:-}" ] && [ -f "$2" ]; then tail -n 30 "$2" >&2; fi
  exit 1
}

# A user's session of its own: no display, no realtime address, the data folders here.
unset DISPLAY WAYLAND_DISPLAY VORLINDO_REALTIME
export VORLINDO_BUILT="$build"
export VORLINDO_SERVER_DATA="$work/server"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$work/cwd" "$HOME"

# run LOG ARGS...: scripts/run with those arguments from the test's folder, its output into
# LOG; answers its status. Ends it if it runs past a minute.
run() {
  local log="$1" status=0
  shift
  (cd "$work/cwd" && timeout -k 5 60 "$source_dir/scripts/run" "$@") >"$log" 2>&1 || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then fail "scripts/run $* did not end within a minute" "$log"; fi
  return "$status"
}

has() {  # has LOG TEXT: the log holds the text (a fixed string)
  grep -qF -- "$2" "$1"
}

case "$case_name" in
help)
  run "$work/help.log" --help || fail "scripts/run --help failed" "$work/help.log"
  for option in "--server [options]" "--realtime [HOST:PORT]" "--realtime=HOST:PORT" "--headless" \
                "--lang es|en" "--seconds N" "--data DIR" "--render FILE" "--alert KEY" "--store" \
                "--control" "VORLINDO_SERVER_DATA"; do
    has "$work/help.log" "$option" || fail "scripts/run --help does not list $option" "$work/help.log"
  done
  # The host's entries that scripts/run sets itself are not offered again.
  grep -qE '^  --(window|server URL)' "$work/help.log" && fail "scripts/run --help offers the host's own --window or --server" "$work/help.log"
  [ -e "$VORLINDO_SERVER_DATA" ] && fail "scripts/run --help started the game server" "$work/help.log"
  echo "run test: scripts/run --help lists its own options and the host's, and starts nothing"
  ;;

realtime)
  # A bad address stops it before anything starts, an empty one included.
  refused() {  # refused N ARGS...: scripts/run ARGS says the address is bad and ends with 2
    local log="$work/bad-$1.log" status=0
    shift
    run "$log" "$@" --seconds 1 || status=$?
    [ "$status" -eq 2 ] || fail "scripts/run $* ended with status $status, not 2" "$log"
    has "$log" "run: --realtime takes HOST:PORT" || fail "scripts/run $* does not say the address is bad" "$log"
  }
  refused 1 --realtime=
  refused 2 --realtime ""
  refused 3 --realtime=127.0.0.1
  refused 4 --realtime :4700
  refused 5 --realtime=host:port
  [ -e "$VORLINDO_SERVER_DATA" ] && fail "scripts/run with a bad --realtime address started the game server"
  echo "run test: a bad or empty --realtime address stops it before anything starts"

  # The test's own realtime service, on a free port.
  coproc SERVICE { exec "$build/platform/realtime_server/vorlindo-realtime" --listen 127.0.0.1:0 2>"$work/service.log"; }
  service_pid="$SERVICE_PID"
  read -r -t 30 ready <&"${SERVICE[0]}" || fail "the realtime service did not start" "$work/service.log"
  address="${ready#listening on }"
  [[ "$address" =~ ^127\.0\.0\.1:[0-9]+$ ]] || fail "the realtime service said \"$ready\""

  for form in space equals; do
    if [ "$form" = space ]; then set -- --realtime "$address"; else set -- "--realtime=$address"; fi
    run "$work/$form.log" "$@" --seconds 1 || fail "scripts/run $* failed" "$work/$form.log"
    has "$work/$form.log" "host: realtime service $address" || fail "scripts/run $*: the host does not use $address" "$work/$form.log"
    has "$work/$form.log" "run: the realtime service of another run, on $address" ||
      fail "scripts/run $*: the service of the test was not found" "$work/$form.log"
    has "$work/$form.log" "run: realtime service listening" && fail "scripts/run $* started a service of its own" "$work/$form.log"
    echo "run test: scripts/run $* reaches the test's service"
  done

  # The environment's address wins over --realtime's, in what the host does and logs.
  VORLINDO_REALTIME="$address" run "$work/env.log" --realtime 127.0.0.1:9 --seconds 1 ||
    fail "scripts/run --realtime with VORLINDO_REALTIME set failed" "$work/env.log"
  has "$work/env.log" "host: realtime service $address (from VORLINDO_REALTIME)" ||
    fail "with VORLINDO_REALTIME=$address the host logs another address" "$work/env.log"
  grep -qE '127\.0\.0\.1:9([^0-9]|$)' "$work/env.log" && fail "with VORLINDO_REALTIME set, the --realtime address was used" "$work/env.log"
  echo "run test: with VORLINDO_REALTIME set the host logs the address it uses"

  grep -iE "reset by peer|ERROR" "$work/service.log" && fail "the realtime service logged an error" "$work/service.log"
  echo "run test: the realtime service's log holds no error"
  ;;

paths)
  picture="run-test-$$.png"
  run "$work/paths.log" --headless --render "$picture" --seconds 0.3 --data game-data ||
    fail "scripts/run --render $picture failed" "$work/paths.log"
  if [ -e "$source_dir/$picture" ]; then
    rm -f "$source_dir/$picture"
    fail "the picture went to the repository, not to the folder scripts/run was run in" "$work/paths.log"
  fi
  [ -s "$work/cwd/$picture" ] || fail "no picture $picture in the folder scripts/run was run in" "$work/paths.log"
  [ -d "$work/cwd/game-data" ] || fail "no data folder game-data in the folder scripts/run was run in" "$work/paths.log"
  echo "run test: relative paths are taken from the folder scripts/run was run in"
  ;;

targets)
  [ -f "$build/build.ninja" ] || { echo "run test: SKIPPED: $build was not made by Ninja"; exit 77; }
  target="$(sed -n 's|.*scripts/setup" default \([A-Za-z_-]*\).*|\1|p' "$source_dir/scripts/run")"
  [ -n "$target" ] || fail "scripts/run names no target to build"
  ninja -C "$build" -t query "$target" >"$work/query" 2>&1 || fail "ninja knows no target $target" "$work/query"
  for program in host/vorlindo server/vorlindo-server platform/realtime_server/vorlindo-realtime \
                 resources/vorlindo_package; do
    grep -qxF "    $program" "$work/query" || fail "$target does not build $program" "$work/query"
  done
  # Everything those are built from, all the way down.
  ninja -C "$build" -t inputs "$target" >"$work/inputs" 2>&1 || fail "ninja lists no inputs of $target" "$work/inputs"
  # What is built in the tests', benchmarks' or fuzz targets' folders, or from their sources.
  sed -e "s|^$build/||" -e "s|^$source_dir/|SOURCE/|" "$work/inputs" |
    grep -E '^(SOURCE/)?(tests|bench|fuzz)/' >"$work/extra" &&
    fail "$target builds what the tests or the benchmarks need: $(head -n 5 "$work/extra" | tr '\n' ' ')"
  echo "run test: $target builds the host, the game server and the realtime service, and no test or benchmark"
  ;;

*) fail "no case $case_name" ;;
esac
