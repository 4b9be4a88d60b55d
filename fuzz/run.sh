#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them one after another:
#   fuzz/run.sh N        replays every corpus, then fuzzes each target for N minutes
#   fuzz/run.sh --ci     replays every corpus, then fuzzes each target for 30 seconds
#                        from its seeds alone (the same time in every run)
#   fuzz/run.sh --seeds  writes the seed corpora anew from the test fixtures
# Environment: BUILD (build folder, default build-fuzz), TARGETS (names to run,
# default all: fuzz/<name>.cpp), JOBS (build jobs, default 2).
# Inputs found on the way go to $BUILD/fuzz-work/corpus/<target> (kept for the
# next run; with --ci to a folder removed at the end); a crashing, hanging or
# leaking input is kept in $BUILD/fuzz-work/findings/<target>/ and the script
# ends with status 1.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-build-fuzz}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
JOBS=${JOBS:-2}
WORK=$BUILD/fuzz-work

usage() {
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

MODE=fuzz
case ${1:-} in
    --ci) SECONDS_EACH=30 MODE=ci ;;
    --seeds) MODE=seeds ;;
    ''|-*) usage ;;
    *)
        case $1 in *[!0-9]*) usage ;; esac
        SECONDS_EACH=$(( $1 * 60 ))
        ;;
esac

configure() {
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        launcher=""
        command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
        # Line tables are all a finding's stack needs, and build in half the time.
        CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DLX_FUZZ=ON $launcher \
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
            >/dev/null || exit 1
    fi
}

if [ "$MODE" = seeds ]; then
    configure
    cmake --build "$BUILD" --target lx_fuzz_seeds -j "$JOBS" >/dev/null || exit 1
    "$BUILD/fuzz/lx_fuzz_seeds" "$ROOT/fuzz/corpus" "$ROOT/assets/Data" || exit 1
    echo "Seeds written to fuzz/corpus/"
    exit 0
fi

configure
mkdir -p "$WORK"
cmake --build "$BUILD" -j "$JOBS" >"$WORK/build.log" 2>&1 || {
    tail -n 40 "$WORK/build.log" >&2
    echo "fuzz/run.sh: the build failed (the whole output: $WORK/build.log)" >&2
    exit 1
}

if [ -z "${TARGETS:-}" ]; then
    TARGETS=$(cd "$ROOT/fuzz" && ls -- *.cpp | sed 's/\.cpp$//')
fi

# The targets write their scratch files to a RAM disk when there is one.
TMPBASE=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && TMPBASE=/dev/shm
TMPDIR=$(mktemp -d "$TMPBASE/lx-fuzz-run.XXXXXX") || exit 1
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
trap 'exit 130' INT TERM

# A leak is a finding, undefined behaviour aborts. One input may take 30 s: on
# a shared machine a process can stand still for seconds.
FLAGS="-timeout=30 -report_slow_units=30 -rss_limit_mb=2560 -print_final_stats=1"
mkdir -p "$WORK/logs"
failed=""
summary=""
for t in $TARGETS; do
    exe=$BUILD/fuzz/fuzz_$t
    seeds=$ROOT/fuzz/corpus/$t
    found=$WORK/findings/$t
    grown=$WORK/corpus/$t
    # libFuzzer runs every kept input before the time starts: CI would grow
    # slower with each run.
    [ "$MODE" = ci ] && grown=$TMPDIR/corpus/$t
    log=$WORK/logs/$t.log
    if [ ! -x "$exe" ]; then
        echo "fuzz/run.sh: no target $t" >&2
        failed="$failed $t"
        continue
    fi
    mkdir -p "$seeds" "$found" "$grown"
    dict=""
    [ -f "$ROOT/fuzz/dict/$t.dict" ] && dict="-dict=$ROOT/fuzz/dict/$t.dict"

    printf '%-10s replaying %s seeds ... ' "$t" "$(ls "$seeds" | wc -l)"
    if ! "$exe" $FLAGS -runs=0 -artifact_prefix="$found/" "$seeds" >"$log" 2>&1; then
        echo "FAILED (see $log)"
        failed="$failed $t"
        summary="$summary$(printf '%-10s %-7s (a seed fails)' "$t" FAILED)
"
        continue
    fi
    printf 'fuzzing %ss ... ' "$SECONDS_EACH"
    if "$exe" $FLAGS $dict -max_total_time="$SECONDS_EACH" -artifact_prefix="$found/" "$grown" "$seeds" >>"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        failed="$failed $t"
    fi
    echo "$result"
    # libFuzzer's last status line and final figures.
    last=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1)
    cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    corp=$(echo "$last" | sed -n 's/.*corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p')
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    summary="$summary$(printf '%-10s %-7s %10s %8s %6s %7s %12s' "$t" "$result" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}")
"
done

echo
printf '%-10s %-7s %10s %8s %6s %7s %12s\n' target result runs exec/s cov ft corpus
printf '%s' "$summary"
if [ -n "$failed" ]; then
    echo
    echo "Findings in:$failed"
    for t in $failed; do
        for f in "$WORK/findings/$t"/*; do
            [ -f "$f" ] && echo "  $f   (replay: $BUILD/fuzz/fuzz_$t $f)"
        done
        echo "  log: $WORK/logs/$t.log"
    done
    exit 1
fi
exit 0
