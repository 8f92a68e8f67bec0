#!/usr/bin/env bash
# Runs window_bench where users are: on an X server (a private Xvfb) with the accessibility bridge on (a session
# bus and the AT-SPI bus, as a desktop with a screen reader set up has them), instead of the offscreen platform.
# Prints window_bench's figures. Ends everything it started.
#
# Usage: bench/window_bench_x11.sh WINDOW_BENCH [ARGS...]     (needs xvfb, dbus-x11, at-spi2-core)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: window_bench_x11.sh WINDOW_BENCH [ARGS...]" >&2; exit 2; }
bench=$1
shift
for tool in Xvfb dbus-launch xdpyinfo /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "window_bench_x11: $tool is missing (bash scripts/install-deps)" >&2; exit 1; }
done

display=":$((300 + $$ % 200))"
runtime=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$runtime"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display XDG_RUNTIME_DIR=$runtime
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "window_bench_x11: Xvfb did not start on $display" >&2; exit 1; }
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 1
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$bench" "$@"
