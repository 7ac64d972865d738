#!/bin/sh
# zoq's window and DOSBox side by side in one private Xvfb, both idling in a
# busy poll with no sound: zoq on its menu, DOSBox on a few-byte .COM that
# polls the keyboard until a key comes. Prints each one's CPU over 10 s and
# its resident memory (now and at its peak).
#
#     bench/window_vs_dosbox.sh [BUILD_DIR]
#
# Needs Xvfb, dosbox and nasm (Debian packages xvfb, dosbox, nasm).
set -eu
build="${1:-build}"
src="$(cd "$(dirname "$0")/.." && pwd)"
zoq="${ZOQ_BINARY:-$build/src/zoq}"
seconds=10
for p in Xvfb dosbox nasm; do
    command -v "$p" >/dev/null || { echo "window_vs_dosbox: $p is not installed" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/zoq-vs-dosbox-XXXXXX")"
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The program DOSBox runs: INT 16h AH=01h until a key is waiting.
cat >"$work/poll.asm" <<'EOF'
        org 100h
again:  mov ah, 1
        int 16h
        jz again
        ret
EOF
nasm -f bin -o "$work/POLL.COM" "$work/poll.asm"
cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[autoexec]
mount c "$work"
c:
POLL.COM
EOF

# Xvfb picks a free display itself and says which once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids="$pids $!"
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "window_vs_dosbox: Xvfb did not start" >&2; exit 1; }
display=":$(cat "$work/display")"

DISPLAY="$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$zoq" --scale 1 --mute \
    --data-dir "$src/assets" "$src/assets/sample-mini.txt" >/dev/null 2>"$work/zoq.err" &
zoq_pid=$!
pids="$pids $zoq_pid"
# DOSBox's SDL 1.2 now and then fails to open a display that takes
# clients; it is started again then.
for _ in 1 2 3 4 5; do
    (cd "$work" && DISPLAY="$display" SDL_AUDIODRIVER=dummy exec dosbox -conf "$work/dosbox.conf" \
        >"$work/dosbox.err" 2>&1) &
    dosbox_pid=$!
    sleep 1
    [ -d "/proc/$dosbox_pid" ] && break
done
pids="$pids $dosbox_pid"
sleep 2 # both drawn and polling

# Run time of all of a process's threads in nanoseconds.
run_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'
}
kib() { awk -v k="$2" '$1 == k":" {print $2}' /proc/"$1"/status; }

for p in zoq:$zoq_pid dosbox:$dosbox_pid; do
    [ -d "/proc/${p#*:}" ] || {
        echo "window_vs_dosbox: ${p%%:*} ended early:" >&2
        cat "$work/${p%%:*}.err" >&2
        exit 1
    }
done
z0=$(run_ns $zoq_pid)
d0=$(run_ns $dosbox_pid)
sleep $seconds
z1=$(run_ns $zoq_pid)
d1=$(run_ns $dosbox_pid)
report() {
    awk -v n="$1" -v a="$2" -v b="$3" -v s=$seconds -v rss="$4" -v hwm="$5" -v t="$6" 'BEGIN {
        printf "%-8s idle in a busy poll: %5.2f %% of one core over %d s, %5.1f MiB resident (peak %5.1f MiB), %d threads\n",
               n, (b - a) / (s * 1e7), s, rss / 1024, hwm / 1024, t }'
}
report zoq "$z0" "$z1" "$(kib $zoq_pid VmRSS)" "$(kib $zoq_pid VmHWM)" "$(kib $zoq_pid Threads)"
report DOSBox "$d0" "$d1" "$(kib $dosbox_pid VmRSS)" "$(kib $dosbox_pid VmHWM)" "$(kib $dosbox_pid Threads)"
