#!/bin/sh
# Starts Stashling under Wine in the user's own Wine prefix, so the clip
# store survives rebuilds: the 32-bit program (the product) by default, the
# 64-bit one with STASHLING_TARGET=win64. Without an X display, a virtual one
# is started and named.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ -z "$DISPLAY" ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
  trap 'kill $xvfb 2>/dev/null' EXIT
  echo "No X display here: Stashling runs on the virtual display $DISPLAY."
  echo "See it with: DISPLAY=$DISPLAY import -window root shot.png"
fi

case "${STASHLING_TARGET:-win32}" in
  win32) /usr/lib/wine/wine "$ROOT/build/win32/stashling.exe" "$@" ;;
  win64) /usr/lib/wine/wine64 "$ROOT/build/win64/stashling.exe" "$@" ;;
  *) echo "STASHLING_TARGET is win32 or win64" >&2; exit 2 ;;
esac
