#!/bin/sh
# Everything CI checks, from a clean clone (README: "Test it"):
#   plain  the program built as shipped (build/), and every test (tools/run-tests.sh)
#   asan   the same sources built with AddressSanitizer and UndefinedBehaviorSanitizer
#          (build-asan, -O1) and every test run again, the window suites too
#          (each suite in one process); a leak of the program's own memory,
#          undefined behaviour or a bad access fails the test that made it
#          (programs the tests start inherit the settings and fail the same way)
#   tsan   the suites with worker threads (sound, database, site) built with
#          ThreadSanitizer (build-tsan)
#   fuzz   the fuzz targets (clang, build-fuzz): every corpus replayed, then
#          each target fuzzed for 30 seconds (fuzz/run.sh --ci)
# Two lanes run side by side to keep both cores busy while tests wait on
# windows, timers and sounds: plain then asan; fuzz then tsan, niced, its
# output kept and printed after the first lane's. Every stage runs even when
# an earlier one failed; the summary gives each stage's result and time, and
# the script ends with status 1 when any failed.
# Environment: JOBS (build jobs per lane, default 2), STAGES (default
# "plain asan tsan fuzz": a subset runs only those).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
JOBS=${JOBS:-2}
STAGES=${STAGES:-plain asan tsan fuzz}
SAN="$ROOT/tools/sanitizers"

now() { date +%s; }
elapsed() { secs=$(( $(now) - $1 )); printf '%d min %02d s' $((secs / 60)) $((secs % 60)); }

# stage NAME: runs the function NAME when STAGES names it, and records its
# result and time in the summary.
stage() {
    case " $STAGES " in *" $1 "*) ;; *) return 0 ;; esac
    echo "==== $1 (started at $(date +%H:%M:%S))"
    start=$(now)
    if "$1"; then result=ok; else result=FAILED; fi
    printf '%-6s %-7s %s\n' "$1" "$result" "$(elapsed "$start")" >>"$LX_CI_LOGS/summary"
    echo "==== $1: $result after $(elapsed "$start")"
}

# Findings end the process that makes them (a test or a program it starts).
# A test that preloads its network watch into the program puts it before the
# sanitizer's runtime: allowed.
sanitizer_env() {
    export ASAN_OPTIONS="verify_asan_link_order=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$SAN/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$SAN/ubsan.supp"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$SAN/tsan.supp"
}

# The sanitizer builds: -O1 and line tables only, which is what the reports
# need and what keeps the builds short.
sanitized_build() {  # sanitized_build DIR SANITIZERS [TARGET...]
    dir=$1 sanitizers=$2
    shift 2
    targets=""
    [ $# -gt 0 ] && targets="--target $*"
    cmake -S . -B "$dir" -DLX_SANITIZE="$sanitizers" -DLX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null &&
        cmake --build "$dir" -j "$JOBS" $targets
}

plain() {
    cmake -S . -B build && cmake --build build -j "$JOBS" && ./tools/run-tests.sh build
}

# The suites without a display as ctest runs them (a process per test), and
# beside them each window suite whole in one process under Xvfb: starting the
# toolkit under the sanitizers takes seconds, which a process per window test
# would pay two hundred times.
GUI_SUITES=$(sed -n 's/^lx_suite(\([a-z]*\) *GUI.*/test_\1/p' tests/CMakeLists.txt)
asan() {
    sanitized_build build-asan address,undefined || return 1
    sanitizer_env
    gui_log="$LX_CI_LOGS/asan-gui.log"
    (cd build-asan && xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
        'status=0; for t in "$@"; do echo "-- $t"; ./tests/$t --gtest_brief=1 || { echo "-- $t FAILED"; status=1; }; done; exit $status' \
        sh $GUI_SUITES) >"$gui_log" 2>&1 &
    gui=$!
    status=0
    (cd build-asan && env -u DISPLAY -u WAYLAND_DISPLAY ctest -LE gui --output-on-failure -j "$JOBS") || status=1
    wait $gui || status=1
    echo "Window suites (under Xvfb, each in one process):"
    cat "$gui_log"
    return $status
}

# Runs each suite of a build folder from that folder (as ctest does) and
# reports every one that fails.
run_suites() {  # run_suites DIR SUITE...
    dir=$1
    shift
    status=0
    for t in "$@"; do
        echo "-- $t"
        (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY "./tests/$t" --gtest_brief=1) || { echo "-- $t FAILED"; status=1; }
    done
    return $status
}

# The worker threads live in the sound desk; the database and site suites
# start threads of their own. The window suites are left out: the toolkit's
# threads are not instrumented.
TSAN_SUITES="test_sound test_db test_site"
tsan() {
    sanitized_build build-tsan thread $TSAN_SUITES && (sanitizer_env && run_suites build-tsan $TSAN_SUITES)
}

fuzz() {
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "clang++ is not installed: the fuzz targets cannot be built" >&2
        return 1
    fi
    JOBS=$JOBS ./fuzz/run.sh --ci
}

# One lane: its stages one after the other (the script calls itself for the
# second lane, so that nice applies to all of it).
if [ "${1:-}" = --lane ]; then
    shift
    for s in "$@"; do stage "$s"; done
    exit 0
fi

LX_CI_LOGS=$(mktemp -d "${TMPDIR:-/tmp}/lx-ci.XXXXXX")
export LX_CI_LOGS
trap 'rm -rf "$LX_CI_LOGS"' EXIT
begin=$(now)
nice -n 10 "$0" --lane fuzz tsan >"$LX_CI_LOGS/lane2.log" 2>&1 </dev/null &
lane2=$!
"$0" --lane plain asan
wait $lane2
echo
echo "==== the second lane (fuzz, tsan):"
cat "$LX_CI_LOGS/lane2.log"
echo
echo "stage  result  time"
cat "$LX_CI_LOGS/summary" 2>/dev/null
echo "all    $(elapsed "$begin")"
! grep -q FAILED "$LX_CI_LOGS/summary" 2>/dev/null
