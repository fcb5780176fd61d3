#!/usr/bin/env bash
# ./run on the operator's prefix, named by WINEPREFIX, from a shell without a display
# (over ssh, say). A program of that prefix stands for the running BBS: a console program
# waiting for a key, started in the operator's X session (DISPLAY, or a virtual display
# of this test's). ./run opens orvanecfg on a virtual display of its own; once orvanecfg
# has been closed, ./run must have ended, stopping its virtual display and its VNC server,
# while the BBS program and the prefix's Wine server still run.
#
#   tests/scripts/run_keeps_named_prefix_test.sh [prefix]    (default: build/wine-test)
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

CAPTION="Orvane Ports Add-in"
WAIT_TENTHS=1200  # the longest wait for a step, in tenths of a second

wine_env "$(realpath -m "${1:-$BUILD/wine-test}")"
ensure_prefix
ensure_packages xdotool

failures=0
check() {  # <what> <command...>: one assertion
  local what=$1; shift
  if "$@"; then
    echo "ok:   $what"
  else
    echo "FAIL: $what" >&2
    failures=$((failures + 1))
  fi
}
# An assertion the next steps need: the test stops at its failure.
require() {
  check "$@"
  [ "$failures" -eq 0 ] || exit 1
}

# Waits until <command...> succeeds; fails after WAIT_TENTHS.
wait_until() {
  for _ in $(seq 1 "$WAIT_TENTHS"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The Wine server of WINEPREFIX: the wineserver working in the prefix's server
# directory, named after the device and inode of the prefix.
prefix_server() {
  local dev ino dir pid
  read -r dev ino < <(stat -L -c '%d %i' "$WINEPREFIX")
  dir=$(printf 'server-%x-%x' "$dev" "$ino")
  for pid in $(pgrep '^wineserver' || true); do
    [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$dir" ] && echo "$pid"
  done
  return 0
}

# A process that runs: not one that has ended and waits for its parent to reap it.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ "${state:0:1}" != Z ]
}
gone() { ! alive "$1"; }
is_descendant() {  # <pid> <ancestor pid>
  local pid=$1
  while [ -n "$pid" ] && [ "$pid" -gt 1 ]; do
    [ "$pid" = "$2" ] && return 0
    pid=$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')
  done
  return 1
}
# Processes named <name> among the descendants of <pid>.
descendants_named() {  # <name> <pid>
  local p
  for p in $(pgrep -x "$1" || true); do
    is_descendant "$p" "$2" && echo "$p"
  done
  return 0
}

# The operator's X session, where the prefix's desktop lives: without one, Wine would
# give the prefix a desktop without a display, and orvanecfg no window on ./run's.
[ -n "${DISPLAY:-}" ] || start_virtual_display
tmp=$(mktemp -d)
server_before=$(prefix_server)
bbs='' run='' xvfb='' vnc=''
cleanup() {
  local status=$? pid
  set +e
  if [ "$status" -ne 0 ] && [ -f "$tmp/run.log" ]; then
    echo "--- ./run's output" >&2
    cat "$tmp/run.log" >&2
  fi
  exec 3>&-  # the BBS program reads the end of its input, and ends
  for pid in $run $vnc $xvfb; do
    if alive "$pid"; then kill "$pid"; fi
  done
  if [ -n "$bbs" ]; then wait "$bbs"; fi
  # The prefix's Wine server, if this test started it.
  if [ -z "$server_before" ]; then stop_wine_server; fi
  stop_virtual_display
  rm -rf "$tmp"
  return "$status"
}
trap cleanup EXIT

# The BBS: cmd waiting for a key that comes through a pipe held open by this script.
mkfifo "$tmp/keys"
wine cmd /c pause <"$tmp/keys" >"$tmp/bbs.log" 2>&1 &
bbs=$!
exec 3>"$tmp/keys"
bbs_waits() { grep -q 'Press any key' "$tmp/bbs.log"; }
require "the BBS program runs in $WINEPREFIX" wait_until bbs_waits
server=$(prefix_server)
require "the prefix has its Wine server" test -n "$server"

# ./run, as an operator would start it over ssh: the prefix named, no display.
env -u DISPLAY WINEPREFIX="$WINEPREFIX" "$ROOT/run" >"$tmp/run.log" 2>&1 3>&- &
run=$!

# Its virtual display, the VNC server on it, and orvanecfg's window there.
display_started() { xvfb=$(descendants_named Xvfb "$run" | head -n 1); [ -n "$xvfb" ]; }
require "./run starts a virtual display" wait_until display_started
display=$(ps -o args= -p "$xvfb" | awk '{print $2}')
window_shown() { DISPLAY=$display xdotool search --name "^$CAPTION\$" >/dev/null 2>&1; }
require "orvanecfg shows its window on $display" wait_until window_shown
vnc_started() { vnc=$(pgrep -f "^x11vnc -display $display " | head -n 1); [ -n "$vnc" ]; }
require "./run serves $display over VNC" vnc_started

# The operator closes orvanecfg: Wine's taskkill asks its window to close, as the
# window's close button does.
close_orvanecfg() {
  env -u DISPLAY wine taskkill /im orvanecfg.exe >"$tmp/taskkill.log" 2>&1 3>&- </dev/null
}
require "taskkill asks orvanecfg to close" close_orvanecfg
run_ended() { ! alive "$run"; }
require "./run ends once orvanecfg is closed" wait_until run_ended
run_status=0
wait "$run" || run_status=$?
check "./run ends with orvanecfg's status, 0" test "$run_status" -eq 0

check "./run's virtual display $display is gone" gone "$xvfb"
check "./run's VNC server is gone" gone "$vnc"
check "the prefix's Wine server still runs" test "$(prefix_server)" = "$server"
check "the BBS program still runs" alive "$bbs"
# Still working: it takes its key and ends normally. (A subshell writes the key: with
# the program gone, the write fails, and its SIGPIPE ends only that subshell.)
(echo >&3) 2>/dev/null || true
exec 3>&-
bbs_status=0
wait "$bbs" || bbs_status=$?
bbs=''
check "the BBS program takes its key and ends normally" test "$bbs_status" -eq 0

[ "$failures" -eq 0 ]
