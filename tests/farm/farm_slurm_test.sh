#!/usr/bin/env bash
# A farm export on a private one-node Slurm cluster: four stretches of the nebula's
# feedback at a small size, losslessly, joined. Checks that every frame equals the run
# from the start, that the music is one stream as long as the video, that a killed task
# is tried again, and that a second run picks up where the first left off; then the same
# plan on local workers.
#   farm_slurm_test.sh PLAYER PRODUCTION_DIR SOURCE_DIR
set -euo pipefail
player=$1 data=$2 source=$3
from=4 to=10 first=240 frames=360 window=160x120

tmp=$(mktemp -d "${TMPDIR:-/tmp}/gltolv-farm-XXXXXX")
cluster="$tmp/cluster"
mkdir -p "$cluster"
finish() {
    local rc=$?
    bash "$source/tests/farm/slurm_cluster.sh" stop "$cluster" || true
    pkill -9 -f "gltolv --window $window .*$tmp" 2>/dev/null || true
    rm -rf "$tmp"
    exit $rc
}
trap finish EXIT INT TERM
# A keeper in a session of its own: should this script be killed outright (a test
# timeout's SIGKILL runs no trap), it still stops the cluster, the players and the folder.
setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
    bash "$2" stop "$3"; rm -rf "$5"; pkill -9 -f "gltolv --window $4 .*$5"' keeper $$ \
    "$source/tests/farm/slurm_cluster.sh" "$cluster" "$window" "$tmp" < /dev/null > /dev/null 2>&1 &
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

conf=$(bash "$source/tests/farm/slurm_cluster.sh" start "$cluster") || {
    rc=$?
    [[ $rc == 77 ]] && exit 77
    cat "$cluster"/*.log >&2 || true
    fail "the private cluster did not start"
}
export SLURM_CONF=$conf
export GLTOLV_NO_DIALOGS=1

# Per-frame checksums of the run from the start, frames first..first+frames-1.
(cd "$data" && "$player" --window "$window" --frames "$tmp/whole" --from 0 --to "$to" > "$tmp/whole.log" 2>&1) ||
    fail "the run from the start failed: $(tail -3 "$tmp/whole.log")"
ffmpeg -v error -start_number "$first" -i "$tmp/whole/frame_%06d.png" -frames:v "$frames" -pix_fmt rgb24 \
    -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}' > "$tmp/whole.md5"
[[ $(wc -l < "$tmp/whole.md5") == "$frames" ]] || fail "the run from the start has too few frames"

check_joined() {
    local video=$1
    ffmpeg -v error -i "$video" -map 0:v -fps_mode passthrough -pix_fmt rgb24 -f framemd5 - |
        grep -v '^#' | awk -F, '{print $NF}' > "$tmp/joined.md5"
    if ! cmp -s "$tmp/whole.md5" "$tmp/joined.md5"; then
        diff "$tmp/whole.md5" "$tmp/joined.md5" | head -5 >&2
        fail "$video differs from the run from the start"
    fi
    [[ $(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$video" | wc -l) == 1 ]] ||
        fail "$video has not one audio stream"
    local bytes
    bytes=$(ffmpeg -v error -i "$video" -map 0:a -f s16le -ac 2 -ar 44100 - | wc -c)
    # As long as the video, to within a frame (735 stereo samples of 2 bytes).
    local want=$((frames * 735 * 4))
    ((bytes > want - 735 * 4 && bytes < want + 735 * 4)) || fail "$video's music is $bytes bytes, not about $want"
}

farm() {
    bash "$source/scripts/farm-export.sh" "$tmp/out.mkv" --chunks 4 --window "$window" --from "$from" --to "$to" \
        --lossless --player "$player" --data "$data" "$@"
}

# First run: stretch 1 is killed once while it renders.
farm > "$tmp/farm1.log" 2>&1 &
farm_pid=$!
killed=0
for _ in $(seq 1200); do
    if pid=$(pgrep -f "gltolv --window $window .*stretch-001\.mkv" | head -1) && [[ -n $pid ]]; then
        kill -9 "$pid" && killed=1
        break
    fi
    kill -0 "$farm_pid" 2>/dev/null || break
    sleep 0.05
done
wait "$farm_pid" || fail "the farm export failed: $(cat "$tmp/farm1.log")"
[[ $killed == 1 ]] || fail "stretch 1 was never seen running"
grep -q "trying them once more" "$tmp/farm1.log" || fail "the killed stretch was not tried again: $(cat "$tmp/farm1.log")"
grep -q "submitted array job" "$tmp/farm1.log" || fail "no Slurm array job was submitted"
check_joined "$tmp/out.mkv"

# Second run: one stretch lost, the others kept as they are.
parts="$tmp/out.mkv.parts"
kept=$(stat -c %Y "$parts/stretch-000.mkv")
rm -f "$parts/stretch-002.mkv" "$parts/stretch-002.mkv.done" "$tmp/out.mkv"
sleep 1
farm > "$tmp/farm2.log" 2>&1 || fail "the second run failed: $(cat "$tmp/farm2.log")"
grep -q "resuming: 3 of 4 stretches already done" "$tmp/farm2.log" || fail "no resume: $(cat "$tmp/farm2.log")"
grep -q "stretches 2)" "$tmp/farm2.log" || fail "the second run did not submit stretch 2 alone: $(cat "$tmp/farm2.log")"
[[ $(stat -c %Y "$parts/stretch-000.mkv") == "$kept" ]] || fail "a finished stretch was rendered again"
check_joined "$tmp/out.mkv"

# The same plan on two local workers, in a folder of its own.
bash "$source/scripts/farm-export.sh" "$tmp/local.mkv" --chunks 4 --window "$window" --from "$from" --to "$to" \
    --lossless --player "$player" --data "$data" --local --workers 2 > "$tmp/local.log" 2>&1 ||
    fail "the local export failed: $(cat "$tmp/local.log")"
check_joined "$tmp/local.mkv"
echo "farm export: 4 stretches on Slurm and on local workers equal the run from the start"
