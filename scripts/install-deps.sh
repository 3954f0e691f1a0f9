#!/bin/sh
# Installs the Debian packages the build and the tests need, and makes the
# deb-src entries that `apt-get source` needs for the Windows third-party builds.
# Does nothing (quickly) when everything is already here.
set -e

PKGS="cmake make g++ pkg-config tcl dpkg-dev
 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
 wine64 xvfb xauth x11-utils openbox xclip xdotool imagemagick sqlite3 python3 procps
 libsqlite3-dev libpcre2-dev libgtest-dev googletest libbenchmark-dev
 clang libclang-rt-14-dev
 cups printer-driver-cups-pdf poppler-utils hunspell-en-us
 python3-aiosmtpd openssl w3m"
# `make bench` measures CopyQ beside the program: --bench adds it.
[ "$1" = "--bench" ] && PKGS="$PKGS copyq"

missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"

# The 32-bit program (the product) runs under WoW64 in the same 64-bit prefix,
# as on 64-bit Windows: Wine's 32-bit half, with the i386 libraries it opens
# at run time (libcups for printing, libxfixes for clipboard change events
# from X instead of polling).
I386_PKGS="wine32:i386 libcups2:i386 libxfixes3:i386 libgnutls30:i386 libfreetype6:i386 libfontconfig1:i386 libxrandr2:i386 libxrender1:i386 libxi6:i386 libxext6:i386 libxcursor1:i386 libxinerama1:i386 libxcomposite1:i386"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
for p in $I386_PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

# deb-src entries: copy the machine's own Debian entries with the type changed.
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee /etc/apt/sources.list.d/stashling-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $SUDO tee /etc/apt/sources.list.d/stashling-src.list >/dev/null
  fi
  need_update=1
fi

if [ -n "$missing" ] || [ -n "$need_update" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
fi
if [ -n "$missing" ]; then
  echo "installing:$missing"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
