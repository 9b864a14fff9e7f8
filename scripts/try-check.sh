#!/usr/bin/env bash
# Tries a whole check by hand on one machine: starts the simulated rig and
# the simulated tool (on a pseudo-terminal, sitting in the rig: each
# measurement points where the rig has turned it), then the program
# connected to the tool through the P switch, with the rig's address and four
# directions of two shots in its settings. In the program: answer No when
# asked whether the tool is connected through the wireline modem, show the
# rig panel (Ctrl+Shift+C) and its "Connect", "Start Wireline Survey",
# then "Run Measurements". Closing the program ends the simulators.
#
#   scripts/try-check.sh [options] [-- program arguments]
#
#   --data DIR       the program's data folder (kept); default: a new
#                    temporary folder, removed at the end unless --keep
#   --keep           keep the temporary data folder (its path is printed)
#   --drift DEG      the tool's azimuth drifts DEG a shot on one direction,
#   --drift-at AZ    the one at azimuth AZ (default 270): that direction fails
#   --build-dir DIR  where the programs are built (default: build)
#   --smoke          start everything offscreen, close the program once it
#                    has connected (questions answered No) and check that it
#                    connected to the simulated tool and all of it ended cleanly
#
# Builds the three programs first when they are missing (on a fresh machine
# after installing what they need).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
DATA=""
KEEP=0
SMOKE=0
DRIFT=""
DRIFT_AT=270
PROGRAM_ARGS=()
COM=9

usage() { sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; }

while [ $# -gt 0 ]; do
  case "$1" in
    --data) DATA=$2; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --drift) DRIFT=$2; shift 2 ;;
    --drift-at) DRIFT_AT=$2; shift 2 ;;
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    --smoke) SMOKE=1; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; PROGRAM_ARGS=("$@"); break ;;
    *) echo "unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

PROGRAM=$BUILD_DIR/Application/kolvexer
TOOL_SIM=$BUILD_DIR/tools/kolvexer-toolsimulator
RIG_SIM=$BUILD_DIR/tools/kolvexer-rigsimulator
if [ ! -x "$PROGRAM" ] || [ ! -x "$TOOL_SIM" ] || [ ! -x "$RIG_SIM" ]; then
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    bash scripts/install-deps.sh
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$BUILD_DIR" --target kolvexer kolvexer-toolsimulator kolvexer-rigsimulator
fi

TEMP_DATA=0
if [ -z "$DATA" ]; then
  DATA=$(mktemp -d "${TMPDIR:-/tmp}/kolvexer-try.XXXXXX")
  TEMP_DATA=1
fi
mkdir -p "$DATA/Surveys"
DATA=$(cd "$DATA" && pwd)

RIG_PID=""
TOOL_PID=""
cleanup() {
  local rc=$?
  # Only the simulators this script started, by their process ids.
  for pid in $TOOL_PID $RIG_PID; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $TOOL_PID $RIG_PID; do
    wait "$pid" 2>/dev/null || true
  done
  if [ "$TEMP_DATA" = 1 ] && [ "$KEEP" = 0 ]; then
    rm -rf "$DATA"
  else
    echo "Data folder: $DATA"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits (at most 10 s) for the first line a simulator prints and echoes it.
first_line() {
  local file=$1 pid=$2
  for _ in $(seq 100); do
    if [ -s "$file" ]; then
      head -n 1 "$file"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the simulator did not start; see $file" >&2
  return 1
}

# The rig on a free port: "listening on 127.0.0.1:PORT".
"$RIG_SIM" --port 0 --dip -90 >"$DATA/rig-simulator.out" 2>"$DATA/rig-simulator.log" &
RIG_PID=$!
RIG_LINE=$(first_line "$DATA/rig-simulator.out" "$RIG_PID")
RIG_PORT=${RIG_LINE##*:}

# The tool in the rig: it prints its pseudo-terminal's path.
TOOL_ARGS=(--rig "127.0.0.1:$RIG_PORT")
if [ -n "$DRIFT" ]; then
  TOOL_ARGS+=(--drift "$DRIFT" --drift-at "$DRIFT_AT")
fi
"$TOOL_SIM" "${TOOL_ARGS[@]}" >"$DATA/tool-simulator.out" 2>"$DATA/tool-simulator.log" &
TOOL_PID=$!
PTY=$(first_line "$DATA/tool-simulator.out" "$TOOL_PID")

# The program's settings, unless the data folder has its own: the rig's
# address, four directions of two shots, and the latitude the simulated
# tool measures at.
if [ ! -f "$DATA/Kolvexer.ini" ]; then
  cat >"$DATA/Kolvexer.ini" <<EOF
[CalRig]
Host=127.0.0.1
Port=$RIG_PORT
[Directions]
Default={"Directions":{"East":{"Name":"East","Az":"90","Inclination":"60","TF":"135","Count":"2"},"North":{"Name":"North","Az":"0","Inclination":"45","TF":"45","Count":"2"},"South":{"Name":"South","Az":"180","Inclination":"30","TF":"225","Count":"2"},"West":{"Name":"West","Az":"270","Inclination":"45","TF":"315","Count":"2"}}}
EOF
fi
if [ ! -f "$DATA/OrvaneSettings.ini" ]; then
  printf '[StickyKolvexer]\nLatitude=51.57\n' >"$DATA/OrvaneSettings.ini"
fi

echo "Rig simulator:  127.0.0.1:$RIG_PORT (log: $DATA/rig-simulator.log)"
echo "Tool simulator: $PTY as COM$COM (log: $DATA/tool-simulator.log)"
echo "Data folder:    $DATA"

export KOLVEXER_DATA_DIR=$DATA
export KOLVEXER_SERIAL_PORTS="COM$COM=$PTY"
ARGS=("-P$COM" "-NTry Check" "-D$DATA/Surveys")
RUN=()
# The smoke run closes the program once its start-up connection has ended,
# or after 90 s whatever it is doing; should the program still not end, it
# is stopped here.
SMOKE_LIMIT=150
if [ "$SMOKE" = 1 ]; then
  export QT_QPA_PLATFORM=offscreen
  ARGS+=(--smoke)
  RUN=(timeout --kill-after=10 "$SMOKE_LIMIT")
fi
set +e
# A check data file among the program arguments must come first.
"${RUN[@]}" "$PROGRAM" "${PROGRAM_ARGS[@]}" "${ARGS[@]}"
RC=$?
set -e

if [ "$SMOKE" = 1 ]; then
  if [ "$RC" = 124 ] || [ "$RC" = 137 ]; then
    echo "smoke: the program did not end within $SMOKE_LIMIT s" >&2
  fi
  for pid in $TOOL_PID $RIG_PID; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "smoke: a simulator ended before the program" >&2
      RC=1
    fi
  done
  if ! grep -q "Connected Serial: COM$COM" "$DATA"/Logs/*Communication.txt 2>/dev/null; then
    echo "smoke: the program did not open the simulated tool as COM$COM" >&2
    RC=1
  fi
  if ! grep -q "LongProgressForm *:Info:Connection established." "$DATA"/Logs/*Software.txt 2>/dev/null; then
    echo "smoke: the program did not connect to the simulated tool" >&2
    RC=1
  fi
  if ! grep -q "Smoke run: the start-up connection has ended" "$DATA"/Logs/*Software.txt 2>/dev/null; then
    echo "smoke: the program was not closed after its start-up connection" >&2
    RC=1
  fi
  if ! grep -q "PROGRAM FINISHED" "$DATA"/Logs/*Software.txt 2>/dev/null; then
    echo "smoke: the program's log has no clean end" >&2
    RC=1
  fi
  [ "$RC" = 0 ] && echo "smoke: started and ended cleanly"
fi
exit "$RC"
