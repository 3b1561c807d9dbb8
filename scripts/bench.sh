#!/usr/bin/env bash
# Builds Release into build-release/ and prints one table of the program's
# performance figures, every row measured in this run against the paced block
# simulator (blocksim, in its own process):
#   - the live data exchange against the simulator's own minimum and a raw
#     termios + poll() client;
#   - polls per second at 5 ms and 50 ms against the limit
#     1 / (period + shortest exchange), at the median cycle and as a mean;
#   - processor share while polling at 5 ms with moving values, under an X
#     server (Xvfb, started here) and offscreen;
#   - the same exchange by a pyserial script (Debian's python3-serial);
#   - start-up to the main window mapped and peak resident memory, against a
#     bare Qt window built the same way;
#   - the threaded timer's period error against a plain sleep (what the
#     machine itself costs);
#   - what recording costs the polling thread per row (bench_recorder), and
#     the live data window recording at 5 ms against not recording: polls per
#     second and the window thread's time per row (under Xvfb when there is
#     one, else offscreen);
#   - the instructions of one display update (callgrind), which unlike the
#     times above do not depend on how busy the machine is;
#   - the recording window on a 3-hour, 15-channel recording at 5 ms: parse
#     time, first picture, complete window, zoom/pan step, memory;
#   - the oscilloscope open over the live data window (1200 x 700, 15
#     channels at 5 ms, values moving): polls/s against without it,
#     processor share at the 10 s and 15 min spans, the longest picture.
# A missed target is marked MISSED; the script still exits 0. Each
# benchmark's own output is kept in build-release/bench-logs/.
#
#   QB_BENCH_SECONDS   seconds of polling per period and display (default 20)
#   QB_BENCH_EXCHANGES exchanges per client (default 400)
#   QB_BENCH_STARTS    starts of each window (default 9)
#   QB_BENCH_RECORDING_MINUTES  length of the generated recording (default 180)
#   QB_BENCH_LONG_RECORDING_SECONDS  a recording from the window read back
#                      against every answered poll (default 120; 3600 for
#                      the hour)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BENCH_BUILD_DIR:-$root/build-release}
seconds=${QB_BENCH_SECONDS:-20}
exchanges=${QB_BENCH_EXCHANGES:-400}
starts=${QB_BENCH_STARTS:-9}
recording_minutes=${QB_BENCH_RECORDING_MINUTES:-180}
long_seconds=${QB_BENCH_LONG_RECORDING_SECONDS:-120}
timer_ticks=$((seconds * 50))

say() { echo "bench.sh: $*" >&2; }

# --- packages ---------------------------------------------------------------
# Build dependencies come from install-deps.sh; these are the benchmarks' own.
bash "$root/scripts/install-deps.sh"
bench_packages=(python3-serial xvfb libxcb1-dev valgrind)
missing=()
for p in "${bench_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    if sudo -n true 2>/dev/null; then
      SUDO=(sudo -n)
    else
      SUDO=(none)
    fi
  fi
  if [ "${SUDO[0]:-}" = none ]; then
    say "cannot install without root; please install: ${missing[*]}"
  else
    export DEBIAN_FRONTEND=noninteractive
    "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
      { "${SUDO[@]}" apt-get update -qq >/dev/null && "${SUDO[@]}" apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null; } ||
      say "could not install: ${missing[*]}"
  fi
fi

# --- build ------------------------------------------------------------------
say "building Release in $build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target quenbor blocksim bench_exchange bench_livedata \
  bench_timer bench_barewindow bench_display bench_recorder bench_recording bench_chunkpeer \
  bench_oscilloscope bench_longrecording >/dev/null
have_startup=0
cmake --build "$build" -j "$(nproc)" --target bench_startup >/dev/null 2>&1 && have_startup=1
logs="$build/bench-logs"
mkdir -p "$logs"
rm -f "$logs"/*.txt

# --- processes we start, and only those, are stopped at the end -------------
tmp=$(mktemp -d)
xvfb_pid=""
sim_pid=""
cleanup() {
  for pid in $sim_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display=""
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$tmp/display" 2>"$logs/xvfb.txt" &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
  done
  [ -s "$tmp/display" ] && display=":$(cat "$tmp/display")"
fi
[ -n "$display" ] || say "no X server: the rows under X are left out"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# --- measurements -----------------------------------------------------------
declare -A R
collect() { # file: takes the REPORT line's key=value pairs into R
  local kv
  for kv in $(grep '^REPORT' "$1" | head -1 | cut -d' ' -f2-); do
    R[${kv%%=*}]=${kv#*=}
  done
}

say "exchange: ours and a raw client, $exchanges each"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_exchange" "$exchanges" --report \
  >"$logs/exchange.txt" 2>&1 || true
collect "$logs/exchange.txt"

if /usr/bin/python3 -c 'import serial' 2>/dev/null; then
  say "exchange: pyserial, $exchanges"
  mkdir -p "$tmp/py"
  "$build/sim/tool/blocksim" --folder "$tmp/py" --com 1 --frozen --print-path \
    >"$tmp/py/path" 2>/dev/null &
  sim_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$tmp/py/path" ] && break
    sleep 0.05
  done
  /usr/bin/python3 "$root/bench/pyserial_exchange.py" "$(head -1 "$tmp/py/path")" "$exchanges" \
    --report >"$logs/pyserial.txt" 2>&1 || true
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
  collect "$logs/pyserial.txt"
fi

if [ -n "$display" ]; then
  say "live data window under Xvfb, moving values, ${seconds} s per period"
  QT_QPA_PLATFORM=xcb DISPLAY=$display QB_BENCH_XSERVER_PID=$xvfb_pid \
    "$build/bench/bench_livedata" "$seconds" --moving --polls-only --recording --report \
    >"$logs/livedata-x.txt" 2>&1 || true
  for kv in $(grep '^REPORT' "$logs/livedata-x.txt" | head -1 | cut -d' ' -f2-); do
    R[x_${kv%%=*}]=${kv#*=}
  done
fi
say "live data window offscreen, moving values, ${seconds} s per period"
offscreen_recording=()
[ -n "$display" ] || offscreen_recording=(--recording)
QT_QPA_PLATFORM=offscreen "$build/bench/bench_livedata" "$seconds" --moving --polls-only \
  ${offscreen_recording[@]+"${offscreen_recording[@]}"} --report \
  >"$logs/livedata-offscreen.txt" 2>&1 || true
for kv in $(grep '^REPORT' "$logs/livedata-offscreen.txt" | head -1 | cut -d' ' -f2-); do
  R[o_${kv%%=*}]=${kv#*=}
done

if [ -n "$display" ] && [ "$have_startup" = 1 ]; then
  say "start-up: program and bare window, $starts starts each"
  DISPLAY=$display "$build/bench/bench_startup" "$build/quenbor" "$build/bench/bench_barewindow" \
    "$starts" --report >"$logs/startup.txt" 2>&1 || true
  collect "$logs/startup.txt"
fi

if command -v valgrind >/dev/null; then
  say "display update under callgrind, 200 updates"
  updates=200
  if [ -n "$display" ]; then dq=(env QT_QPA_PLATFORM=xcb DISPLAY="$display"); else dq=(env QT_QPA_PLATFORM=offscreen); fi
  "${dq[@]}" valgrind --tool=callgrind --toggle-collect='*RunUpdates*' \
    --callgrind-out-file="$tmp/display.callgrind" "$build/bench/bench_display" "$updates" \
    >"$logs/display-callgrind.txt" 2>&1 || true
  ir=$(grep -o 'Collected : [0-9]*' "$logs/display-callgrind.txt" | awk '$3 > 0 { print $3 }' | tail -1)
  [ -n "$ir" ] && R[display_ir]=$((ir / updates))
fi

say "threaded timer and plain sleep, $timer_ticks ticks each"
"$build/bench/bench_timer" "$timer_ticks" --report >"$logs/timer.txt" 2>&1 || true
collect "$logs/timer.txt"

say "live data against an independent peer that replies in 4-byte chunks"
if [ -n "$display" ]; then cq=(env QT_QPA_PLATFORM=xcb DISPLAY="$display"); else cq=(env QT_QPA_PLATFORM=offscreen); fi
"${cq[@]}" "$build/bench/bench_chunkpeer" "$seconds" --report >"$logs/chunkpeer.txt" 2>&1 || true
collect "$logs/chunkpeer.txt"

say "recording core: the polling thread's time per row"
"$build/bench/bench_recorder" "$((seconds * 3000))" --report >"$logs/recorder.txt" 2>&1 || true
collect "$logs/recorder.txt"

say "recording window: ${recording_minutes} min, 15 channels at 5 ms"
if [ -n "$display" ]; then rq=(env QT_QPA_PLATFORM=xcb DISPLAY="$display"); else rq=(env QT_QPA_PLATFORM=offscreen); fi
"${rq[@]}" "$build/bench/bench_recording" "$recording_minutes" --report \
  >"$logs/recording.txt" 2>&1 || true
collect "$logs/recording.txt"

if [ -n "$display" ]; then
  say "oscilloscope under Xvfb, ${seconds} s per row"
  QT_QPA_PLATFORM=xcb DISPLAY=$display QB_BENCH_XSERVER_PID=$xvfb_pid \
    "$build/bench/bench_oscilloscope" "$seconds" --report >"$logs/oscilloscope.txt" 2>&1 || true
  collect "$logs/oscilloscope.txt"
fi

say "a recording from the window: ${long_seconds} s at 5 ms, read back against every poll"
"${rq[@]}" "$build/bench/bench_longrecording" "$long_seconds" --report \
  >"$logs/longrecording.txt" 2>&1 || true
collect "$logs/longrecording.txt"

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# --- the table --------------------------------------------------------------
v() { echo "${R[$1]:-}"; } # a figure, empty when its benchmark did not run
calc() { awk "BEGIN { printf \"%.${2}f\", $1 }"; }
fmt() { [ -n "$1" ] && calc "$1" "$2" || true; } # empty stays empty
# verdict VALUE OP LIMIT: "ok" or "MISSED" (empty when the value is missing)
verdict() {
  [ -n "$1" ] || return 0
  awk "BEGIN { exit !($1 $2 $3) }" && echo ok || echo MISSED
}
row() { # figure measured reference ratio target verdict
  printf "%-46s %10s  %-30s %8s  %-9s %s\n" "$1" "${2:-n/a}" "$3" "$4" "$5" "$6"
}
ratio() { # a b digits: a / b, empty when either is missing
  [ -n "$1" ] && [ -n "$2" ] && calc "$1 / $2" "${3:-3}" || true
}

cpu_model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo
echo "Quenbor benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $cpu_model"
echo "load average before $load_before, after $load_after; ${seconds} s per polling row," \
  "$exchanges exchanges per client, $starts starts per window; logs in $logs"
echo
row "figure" "measured" "reference" "ratio" "target" ""
floor=$(v floor_ms)

m=$(v exchange_median_ms); r=$(ratio "$m" "$floor")
row "exchange 0x84 (40 bytes), median ms" "$(fmt "$m" 2)" "$(fmt "$floor" 2) simulator minimum" \
  "$r" "<= 1.02" "$(verdict "$r" "<=" 1.02)"
m=$(v exchange_p99_ms); r=$(ratio "$m" "$floor")
row "exchange 0x84, 99th percentile ms" "$(fmt "$m" 2)" "$(fmt "$floor" 2) simulator minimum" "$r" "" ""
m=$(v raw_median_ms); r=$(ratio "$m" "$floor")
row "  raw termios + poll() client, median ms" "$(fmt "$m" 2)" \
  "$(fmt "$floor" 2) simulator minimum" "$r" "" ""

for p in 5 50; do
  if [ -n "$display" ]; then pre=x_; where="Xvfb"; else pre=o_; where="offscreen"; fi
  limit=$(v "${pre}p${p}_limit")
  cycle=$(v "${pre}p${p}_cycle_ms")
  rate=$(v "${pre}p${p}_rate")
  med=""
  [ -n "$cycle" ] && med=$(calc "1000 / $cycle" 1)
  r=$(ratio "$med" "$limit")
  t=""; vt=""
  [ "$p" = 5 ] && t=">= 0.97" && vt=$(verdict "$r" ">=" 0.97)
  row "polls/s at $p ms, median cycle ($where)" "$med" "$(fmt "$limit" 1) limit" "$r" "$t" "$vt"
  r=$(ratio "$rate" "$limit")
  t=""; vt=""
  [ "$p" = 5 ] && t=">= 0.95" && vt=$(verdict "$r" ">=" 0.95)
  row "polls/s at $p ms, mean over ${seconds} s" "$(fmt "$rate" 1)" "$(fmt "$limit" 1) limit" "$r" "$t" "$vt"
  polls=$(v "${pre}p${p}_polls"); frames=$(v "${pre}p${p}_frames")
  [ -n "$polls" ] && [ "$frames" != "$polls" ] &&
    row "  retried requests at $p ms" "$((frames - polls))" "of $polls polls" "" "" ""
  late=$(v "${pre}p${p}_late"); lost=$(v "${pre}p${p}_lost")
  [ -n "$late" ] && row "  cycles > median + 1 ms, % (time lost, %)" "$(calc "$late * 100" 1)" \
    "$(calc "$lost * 100" 1) % of the run lost" "" "" ""
done

cs=$(v chunk_share)
if [ -n "$cs" ]; then
  row "chunk peer at 5 ms: window / raw client polls/s" "$(fmt "$(v chunk_ours_polls)" 1)" \
    "$(fmt "$(v chunk_raw_polls)" 1) raw client" "$(fmt "$cs" 3)" ">= 0.97" "$(verdict "$cs" ">=" 0.97)"
  cc=$(calc "$(v chunk_cpu) * 100" 2)
  row "  processor of the window on the chunk peer, %" "$cc" "of one core" "" "<= 3" \
    "$(verdict "$cc" "<=" 3)"
fi

if [ -n "$display" ]; then
  c=$(v x_p5_cpu); pc=""
  [ -n "$c" ] && pc=$(calc "$c * 100" 2)
  row "processor at 5 ms, moving values, Xvfb, %" "$pc" "of one core" "" "<= 3" "$(verdict "$pc" "<=" 3)"
  sy=$(v x_p5_system)
  [ -n "$sy" ] && row "  of which in the kernel, %" "$(calc "$sy * 100" 2)" "of one core" "" "" ""
  s=$(v x_p5_server)
  [ -n "$s" ] && row "  the X server's own share, %" "$(calc "$s * 100" 2)" "of one core" "" "" ""
fi
c=$(v o_p5_cpu)
[ -n "$c" ] && row "processor at 5 ms, moving values, offscreen, %" "$(calc "$c * 100" 2)" "of one core" "" "" ""

if [ -n "$display" ]; then pre=x_; where="Xvfb"; else pre=o_; where="offscreen"; fi
ron=$(v "${pre}rec_on_rate"); roff=$(v "${pre}rec_off_rate")
if [ -n "$ron" ]; then
  r=$(ratio "$ron" "$roff" 4)
  row "polls/s at 5 ms recording, $where" "$(fmt "$ron" 1)" "$(fmt "$roff" 1) not recording" "$r" \
    ">= 0.99" "$(verdict "$r" ">=" 0.99)"
  ru=$(v "${pre}rec_row_p99_us")
  row "  window thread per row, 99th pct. us" "$(fmt "$ru" 2)" \
    "$(fmt "$(v "${pre}rec_row_us")" 2) median" "" "<= 20" "$(verdict "$ru" "<=" 20)"
  [ "$(v "${pre}rec_ok")" = 1 ] || row "  the window's recording failed" "" "see the log" "" "" "MISSED"
fi
lm=$(v long_missing)
if [ -n "$lm" ]; then
  row "recording ${long_seconds} s at 5 ms: rows missing" "$lm" "of $(v long_answered) answered polls" \
    "" "0" "$(verdict "$(v long_whole)" "==" 1)"
  row "  rows extra or broken" "$(($(v long_extra) + $(v long_broken)))" \
    "$(v long_matched) rows matched" "" "0" ""
fi

pm=$(v py_median_ms)
if [ -n "$pm" ]; then
  r=$(ratio "$pm" "$floor")
  row "pyserial exchange, median ms" "$(fmt "$pm" 2)" "$(fmt "$floor" 2) simulator minimum" "$r" "" ""
  ours=$(v cpu_ms); py=$(v py_cpu_ms); r=$(ratio "$ours" "$py")
  row "processor per exchange, ours / pyserial, ms" "$(fmt "$ours" 3)" "$(fmt "$py" 3) pyserial" \
    "$r" "<= 0.20" "$(verdict "$r" "<=" 0.20)"
else
  row "pyserial exchange" "" "python3-serial missing" "" "" ""
fi

st=$(v start_ms)
if [ -n "$st" ]; then
  bare=$(v bare_start_ms); r=$(ratio "$st" "$bare" 2)
  row "start-up to main window mapped, median ms" "$(fmt "$st" 1)" "$(fmt "$bare" 1) bare Qt window" "$r" \
    "<= 1.30" "$(verdict "$r" "<=" 1.30)"
  text=$(v text_start_ms); r=$(ratio "$st" "$text" 2)
  row "  against a bare window with one line of text" "$(fmt "$st" 1)" "$(fmt "$text" 1) bare window + text" "$r" "" ""
fi
peak=$(v x_peak_kb); [ -n "$peak" ] || peak=$(v o_peak_kb)
barekb=$(v bare_peak_kb)
if [ -n "$peak" ] && [ -n "$barekb" ]; then
  d=$(calc "($peak - $barekb) / 1024" 1)
  row "peak resident memory while polling, MB" "$(calc "$peak / 1024" 1)" "$(calc "$barekb / 1024" 1) bare Qt window" \
    "+$d MB" "<= +10 MB" "$(verdict "$d" "<=" 10)"
fi

di=$(v display_ir)
[ -n "$di" ] && row "display update, instructions (callgrind)" "$di" "16 boxes, moving values" "" "" ""

tm=$(v timer_median_us)
if [ -n "$tm" ]; then
  row "timer period error at 5 ms, median us" "$(fmt "$tm" 0)" "$(fmt "$(v sleep_median_us)" 0) plain sleep" "" "" ""
  row "timer period error at 5 ms, 99th pct. us" "$(fmt "$(v timer_p99_us)" 0)" "$(fmt "$(v sleep_p99_us)" 0) plain sleep" "" "" ""
  sl=$(v sleep_late)
  [ -n "$sl" ] && row "plain 5 ms sleeps > 1 ms late, %" "$(calc "$sl * 100" 2)" "the machine's own stalls" "" "" ""
fi
rp=$(v rec_on_p99_us)
if [ -n "$rp" ]; then
  row "recording on: polling thread per row, 99th us" "$(fmt "$rp" 2)" \
    "$(fmt "$(v rec_off_median_us)" 2) median, recording off" "" "<= 20" "$(verdict "$rp" "<=" 20)"
  row "  starting with a full minute of pre-roll, us" "$(fmt "$(v rec_start_us)" 0)" "once per recording" "" "" ""
fi
mb=$(v rec_file_mb)
if [ -n "$mb" ]; then
  rec_row() { # figure key reference op limit
    row "recording: $1" "$(v "$2")" "$3" "" "$4 $5" "$(verdict "$(v "$2")" "$4" "$5")"
  }
  row "recording: parse, s" "$(v rec_parse_s)" "$mb MB, ${recording_minutes} min" "" "" ""
  rec_row "first picture after opening, s" rec_first_s "overview's first part" "<=" 1.0
  rec_row "window complete, s" rec_complete_s "strips and overview drawn" "<=" 2.0
  rec_row "zoom/pan step, worst ms" rec_step_worst_ms "median $(v rec_step_median_ms) ms" "<=" 16
  rec_row "memory / size on disk" rec_memory_ratio "resident growth" "<=" 2.0
fi
none=$(v scope_none_rate)
if [ -n "$none" ]; then
  for span in s10 m15; do
    if [ "$span" = s10 ]; then name="10 s"; cpu_target=3; else name="15 min"; cpu_target=4; fi
    r=$(ratio "$(v scope_${span}_rate)" "$none")
    row "oscilloscope $name: polls/s with / without" "$(fmt "$(v scope_${span}_rate)" 1)" \
      "$(fmt "$none" 1) without" "$r" ">= 0.97" "$(verdict "$r" ">=" 0.97)"
    c=$(calc "$(v scope_${span}_cpu) * 100" 2)
    row "  processor with it open, Xvfb, %" "$c" \
      "$(calc "$(v scope_none_cpu) * 100" 2) without; X $(calc "$(v scope_${span}_server) * 100" 2)" \
      "" "<= $cpu_target" "$(verdict "$c" "<=" "$cpu_target")"
    w=$(v scope_${span}_update_max_ms)
    row "  longest picture (update and flush), ms" "$(fmt "$w" 2)" \
      "$(fmt "$(v scope_${span}_paint_cpu_max_ms)" 2) ms of processor" "" "<= 2" "$(verdict "$w" "<=" 2)"
  done
  row "oscilloscope: whole 15 min picture, ms" "$(fmt "$(v scope_whole_ms)" 2)" \
    "new span or size" "" "" ""
  row "oscilloscope: poll dropping the oldest quarter, ms" "$(fmt "$(v scope_drop_ms)" 2)" \
    "once per 45000 polls" "" "" ""
fi
exit 0
