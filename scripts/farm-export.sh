#!/usr/bin/env bash
# Exports the production in stretches rendered side by side, on a Slurm cluster (one
# array job, one task per stretch) or on this machine, then joins their video without
# encoding again and lays the music over the whole once. docs/export.md tells more.
#
#   farm-export.sh OUT.mp4 --chunks N --window WxH [--from A --to B] [--local]
#                  [--workers K] [--work DIR] [--lossless] [--partition P]
#                  [--player PATH] [--data DIR] [--cpus-per-task C]
set -euo pipefail

usage() {
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
die() {
    echo "farm-export: $*" >&2
    exit 1
}

here=$(cd "$(dirname "$0")/.." && pwd)
out="" chunks="" window="" from="" to="" local=0 workers="" work="" lossless=0 partition="" cpus=""
player="" data=""
[[ $# -ge 1 ]] || usage
out=$1
shift
[[ $out == -* ]] && usage
while [[ $# -gt 0 ]]; do
    case $1 in
        --chunks) chunks=${2:?}; shift 2 ;;
        --window) window=${2:?}; shift 2 ;;
        --from) from=${2:?}; shift 2 ;;
        --to) to=${2:?}; shift 2 ;;
        --local) local=1; shift ;;
        --workers) workers=${2:?}; shift 2 ;;
        --work) work=${2:?}; shift 2 ;;
        --lossless) lossless=1; shift ;;
        --partition) partition=${2:?}; shift 2 ;;
        --cpus-per-task) cpus=${2:?}; shift 2 ;;
        --player) player=${2:?}; shift 2 ;;
        --data) data=${2:?}; shift 2 ;;
        *) echo "farm-export: unknown option $1" >&2; usage ;;
    esac
done
[[ $chunks =~ ^[1-9][0-9]*$ ]] || die "--chunks wants a number of stretches"
[[ $window =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || die "--window wants WxH, e.g. 960x720"
[[ -z $workers || $workers =~ ^[1-9][0-9]*$ ]] || die "--workers wants a number"
[[ -z $cpus || $cpus =~ ^[1-9][0-9]*$ ]] || die "--cpus-per-task wants a number"
for t in ffmpeg ffprobe python3; do command -v "$t" >/dev/null || die "$t is missing"; done
if [[ $local == 0 ]]; then
    for t in sbatch squeue; do command -v "$t" >/dev/null || die "$t is missing (Slurm's client; or use --local)"; done
fi

# The player and the folder holding quoril.dat and quoril.mp3: the build's by default.
if [[ -z $player ]]; then
    if [[ -x $here/build/gltolv ]]; then player=$here/build/gltolv; else player=$(command -v gltolv || true); fi
fi
[[ -n $player && -x $player ]] || die "no player found: build it or give --player"
player=$(realpath "$player")
if [[ -z $data ]]; then
    if [[ -f $here/build/production/quoril.dat ]]; then data=$here/build/production; else data=$PWD; fi
fi
data=$(realpath "$data")
out=$(realpath -m "$out")
[[ -n $work ]] || work="$out.parts"
mkdir -p "$work"
work=$(realpath "$work")

# One plan per set of choices: a folder planned otherwise starts again.
range=()
[[ -n $from ]] && range+=(--from "$from")
[[ -n $to ]] && range+=(--to "$to")
shape=(--video-only)
[[ $lossless == 1 ]] && shape+=(--lossless)
signature="$chunks $window ${range[*]} ${shape[*]} $(stat -c '%s %Y' "$data/quoril.dat" 2>/dev/null) $(stat -c '%s %Y' "$player")"
if [[ ! -f $work/plan.json || $(cat "$work/plan.signature" 2>/dev/null) != "$signature" ]]; then
    rm -f "$work"/stretch-* "$work"/plan.json "$work"/music.wav
    echo "farm-export: planning $chunks stretches at $window"
    (cd "$data" && "$player" --export-plan "$chunks" "$work" --window "$window" "${range[@]}" "${shape[@]}") \
        > "$work/plan.json.tmp" || die "the plan failed"
    mv "$work/plan.json.tmp" "$work/plan.json"
    echo "$signature" > "$work/plan.signature"
fi

plan() { python3 - "$work/plan.json" "$@"; }
count=$(plan <<'PY'
import json, sys
print(len(json.load(open(sys.argv[1]))["stretches"]))
PY
)

# The task: renders one stretch into a file of its own, checks its frame count and
# only then marks it done, so a task that died leaves nothing that looks finished.
cat > "$work/task.sh" <<'TASK'
#!/usr/bin/env bash
# One stretch of a farm export: $1 the work folder, $2 (or Slurm's array index) the stretch.
set -euo pipefail
work=$1
index=${2:-${SLURM_ARRAY_TASK_ID:?}}
exec python3 - "$work/plan.json" "$index" <<'PY'
import json, os, subprocess, sys
plan = json.load(open(sys.argv[1]))
s = plan["stretches"][int(sys.argv[2])]
output = s["output"]
for old in (output, output + ".done", output + ".ended"):
    if os.path.exists(old):
        os.remove(old)
# Marks the stretch as tried, done or not, for the progress line.
import atexit
atexit.register(lambda: open(output + ".ended", "w").close())
# The plan's own argument list, run as it stands: no shell reads it.
import resource
rc = subprocess.run(s["command"], cwd=plan["folder"]).returncode
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"task: stretch {sys.argv[2]}: CPU {used.ru_utime + used.ru_stime:.1f} s", file=sys.stderr)
if rc != 0:
    sys.exit(rc)
got = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                      "stream=nb_read_packets", "-of", "csv=p=0", output], capture_output=True, text=True).stdout.strip()
if got != str(s["frames"]):
    sys.exit(f"task: {output} holds {got or 'no'} frames, not {s['frames']}")
with open(output + ".done", "w") as f:
    f.write(f"{s['frames']}\n")
PY
TASK
chmod +x "$work/task.sh"

stretch_file() { printf '%s/stretch-%03d.mkv' "$work" "$1"; }
done_ok() {
    local f
    f=$(stretch_file "$1")
    [[ -f $f.done && -f $f ]]
}
# A stretch counts as done when its file still holds the frames it was checked for.
valid() {
    local f got
    f=$(stretch_file "$1")
    done_ok "$1" || return 1
    got=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 \
        "$f" 2>/dev/null) || return 1
    [[ $got == "$(cat "$f.done")" ]]
}
pending() {
    local i
    for ((i = 0; i < count; i++)); do valid "$i" || echo "$i"; done
}
done_count() {
    local i n=0
    for ((i = 0; i < count; i++)); do done_ok "$i" && n=$((n + 1)); done
    echo "$n"
}
# Stretches whose task ended without finishing them.
failed_count() {
    local i n=0 f
    for ((i = 0; i < count; i++)); do
        f=$(stretch_file "$i")
        [[ -f $f.ended ]] && ! done_ok "$i" && n=$((n + 1))
    done
    echo "$n"
}
show_progress() {
    printf '\rfarm-export: %d of %d stretches done, %d failed ' "$(done_count)" "$count" "$(failed_count)" >&2
}

# Ctrl-C or a kill stops what this run started: the array job, or the local tasks.
current_job=""
# A local task with everything it started (the player, its encoder, its X server).
kill_tree() {
    local child
    for child in $(pgrep -P "$1"); do kill_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
stop_run() {
    [[ -n $current_job ]] && scancel "$current_job" 2>/dev/null
    local pid
    for pid in $(jobs -p); do kill_tree "$pid"; done
    echo >&2
    echo "farm-export: stopped; run again with the same choices to resume" >&2
    exit 130
}
trap stop_run INT TERM

# Runs the stretches given, waits, and shows how many of all are done.
run_round() {
    local indices=("$@") list i
    for i in "${indices[@]}"; do rm -f "$(stretch_file "$i").ended"; done
    list=$(IFS=,; echo "${indices[*]}")
    if [[ $local == 1 ]]; then
        local k=${workers:-$count} running=0
        for i in "${indices[@]}"; do
            ("$work/task.sh" "$work" "$i" > "$work/log-$i.txt" 2>&1 || true) &
            running=$((running + 1))
            if [[ $running -ge $k ]]; then
                wait -n || true
                running=$((running - 1))
                show_progress
            fi
        done
        while [[ $running -gt 0 ]]; do
            wait -n || true
            running=$((running - 1))
            show_progress
        done
    else
        local args=(--parsable --job-name=gltolv-export --array="$list" --output="$work/log-%a.txt"
            --chdir="$work")
        [[ -n $partition ]] && args+=(--partition="$partition")
        [[ -n $cpus ]] && args+=(--cpus-per-task="$cpus")
        local job
        job=$(sbatch "${args[@]}" "$work/task.sh" "$work") || die "sbatch refused the job"
        job=${job%%;*}
        current_job=$job
        echo "farm-export: submitted array job $job (stretches $list)" >&2
        while squeue -h -j "$job" 2>/dev/null | grep -q .; do
            show_progress
            sleep 2
        done
        current_job=""
        show_progress
    fi
    echo >&2
}

todo=($(pending))
if [[ ${#todo[@]} -lt $count ]]; then
    echo "farm-export: resuming: $((count - ${#todo[@]})) of $count stretches already done"
fi
if [[ ${#todo[@]} -gt 0 ]]; then
    run_round "${todo[@]}"
    failed=($(pending))
    if [[ ${#failed[@]} -gt 0 ]]; then
        echo "farm-export: ${#failed[@]} stretch(es) failed (${failed[*]}); trying them once more" >&2
        run_round "${failed[@]}"
    fi
    failed=($(pending))
    if [[ ${#failed[@]} -gt 0 ]]; then
        for i in "${failed[@]}"; do
            echo "farm-export: stretch $i failed twice; see $work/log-$i.txt" >&2
        done
        exit 1
    fi
fi

# The music of the whole stretch, once.
if [[ ! -s $work/music.wav ]]; then
    (cd "$data" && "$player" --export "$work/music.wav.tmp.wav" --window "$window" "${range[@]}") \
        || die "the music could not be exported"
    mv "$work/music.wav.tmp.wav" "$work/music.wav"
fi

# Stretches joined as they are: one set of encoder settings, each from a key frame.
list="$work/join.txt"
: > "$list"
for ((i = 0; i < count; i++)); do printf "file '%s'\n" "$(stretch_file "$i")" >> "$list"; done
# Matroska takes the music as it is (FLAC: every sample, exactly the video's length);
# other containers get AAC, cut at the video's end.
if [[ $out == *.mkv ]]; then audio=(-c:a flac); else audio=(-c:a aac -b:a 192k -shortest); fi
ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$list" -i "$work/music.wav" -map 0:v -map 1:a \
    -c:v copy "${audio[@]}" "$out" || die "ffmpeg could not join the stretches"

due=$(plan <<'PY'
import json, sys
print(json.load(open(sys.argv[1]))["frames"])
PY
)
got=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$out")
[[ $got == "$due" ]] || die "$out holds $got frames, not the $due due"
echo "farm-export: $out: $due frames from $count stretches"
