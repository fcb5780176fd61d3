# Shared by ./test and ./run: installs what is missing, builds, and prepares Wine.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build
PACKAGES=(g++ cmake ninja-build googletest g++-mingw-w64-x86-64 g++-mingw-w64-i686 xdotool
          wine64 wine fonts-wine xvfb xauth locales)

say() { printf '== %s\n' "$*" >&2; }

# Installs the Debian packages that are missing. Never wine32: 32-bit programs cannot
# run on these machines, and with it installed the wine launcher fails.
ensure_packages() {  # [packages...], by default the project's
  local missing=() p
  for p in "${@:-${PACKAGES[@]}}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

configure_once() {  # <build dir> <cmake args...>
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

build_native() {
  configure_once "$BUILD/native" -DCMAKE_BUILD_TYPE=Debug
  cmake --build "$BUILD/native"
}

build_windows() {  # [targets...]
  configure_once "$BUILD/windows" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake"
  cmake --build "$BUILD/windows" ${1:+--target "$@"}
}

# The 32-bit release and its zip: compiled here, never run (32-bit programs cannot run
# here); its checks read the files.
build_win32_release() {
  configure_once "$BUILD/win32" -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake"
  cmake --build "$BUILD/win32"
}

wine_env() {  # <prefix>
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# Makes the prefix once; later runs reuse it.
ensure_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  say "creating the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Wine's own fonts (MS Sans Serif, Marlett for the title-bar buttons), which this
  # Wine does not find by itself.
  cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}

# Windows that no window manager looks after: on a bare virtual display, Wine would
# otherwise wait for one at every window that is hidden.
make_windows_unmanaged() {
  local stamp=$WINEPREFIX/unmanaged.stamp
  [ -f "$stamp" ] && return 0
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$stamp"
}

# Starts a virtual X display and exports DISPLAY. XVFB_PID names the server.
start_virtual_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    # Another run may have started a server on the same number at the same moment: the
    # display is ours only when the lock names our server.
    for i in $(seq 1 50); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if [ -e "/tmp/.X11-unix/X$n" ] &&
         [ "$(tr -d ' \n' < "/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
  echo "could not start Xvfb" >&2
  return 1
}

# Stops the virtual display and its VNC server, if this shell started them, and waits for
# them to end. It leaves the Wine programs alone: ending those is stop_wine_server's job,
# and only for a prefix the caller made.
stop_virtual_display() {
  local pid
  for pid in ${VNC_PID:-} ${XVFB_PID:-}; do
    if kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
  VNC_PID='' XVFB_PID=''
}

# Ends every program of WINEPREFIX and its Wine server. Only for a prefix made here
# (build/wine-*): never for the operator's, where the BBS runs.
stop_wine_server() {
  wineserver -k 2>/dev/null || true
}

# The demo BBS: sample ports in the 32-bit registry view and placeholder driver
# libraries in C:\Orvane\Drivers. Made once per demo prefix.
ensure_demo_bbs() {
  local stamp=$WINEPREFIX/orvane-demo.stamp
  [ -f "$stamp" ] && return 0
  say "preparing the demo BBS in $WINEPREFIX"
  local drivers=$WINEPREFIX/drive_c/Orvane/Drivers name
  mkdir -p "$drivers"
  for name in BPQ AGW TCP TLN DED KAM; do
    printf 'placeholder driver library, never loaded\n' > "$drivers/$name.DLL"
  done
  wine regedit /S "$(winepath -w "$ROOT/scripts/demo.reg")" >/dev/null 2>&1
  wineserver -w
  touch "$stamp"
}

# Makes a virtual display reachable from outside: a VNC server on localhost, on the first
# free port from 5900. It stays a child of this shell, VNC_PID, for stop_virtual_display.
serve_display_over_vnc() {
  ensure_packages x11vnc
  local out port=''
  out=$(mktemp)
  x11vnc -display "$DISPLAY" -localhost -forever -nopw -quiet -autoport 5900 \
    -o "$BUILD/x11vnc.log" >"$out" 2>/dev/null </dev/null &
  VNC_PID=$!
  # It prints PORT=<n> once it listens.
  for _ in $(seq 1 300); do
    port=$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$out")
    [ -n "$port" ] && break
    kill -0 "$VNC_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$out"
  if [ -z "$port" ]; then
    echo "could not start x11vnc (see $BUILD/x11vnc.log)" >&2
    return 1
  fi
  say "no display here: the program runs on the virtual display $DISPLAY"
  say "see it with a VNC viewer on localhost:$port (from another machine: ssh -L $port:localhost:$port ...)"
}
