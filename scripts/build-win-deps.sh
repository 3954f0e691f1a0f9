#!/bin/sh
# Builds the third-party code of the Windows programs from Debian source
# packages, once per machine, into .deps/ (outside git):
#   .deps/sqlite/sqlite3.c, sqlite3.h     the SQLite amalgamation
#   .deps/<arch>/pcre2/{include,lib}      PCRE2, static, 8- and 16-bit, with JIT
#   .deps/<arch>/curl/{include,lib}       libcurl, static, SMTP(S) only, Schannel TLS
#   .deps/<arch>/hunspell/{include,lib}   Hunspell, static
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS="$ROOT/.deps"
SRC="$DEPS/src"
mkdir -p "$SRC"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

fetch() { # fetch <source package>: unpacks it under .deps/src once
  if ! ls -d "$SRC/$1"-*/ >/dev/null 2>&1; then
    # The newest version first; a mirror may lack it, so fall back to older ones.
    for v in "" $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV); do
      spec="$1"; [ -n "$v" ] && spec="$1=$v"
      (cd "$SRC" && apt-get source -qq "$spec" >/dev/null 2>&1) && break
    done
  fi
  ls -d "$SRC/$1"-*/ 2>/dev/null | head -n 1 | grep . || { echo "cannot fetch the source of $1" >&2; exit 1; }
}

if [ ! -f "$DEPS/sqlite/sqlite3.c" ]; then
  dir=$(fetch sqlite3)
  echo "building the SQLite amalgamation from $dir"
  mkdir -p "$DEPS/sqlite-build"
  (cd "$DEPS/sqlite-build" && "$dir/configure" >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$DEPS/sqlite"
  cp "$DEPS/sqlite-build/sqlite3.c" "$DEPS/sqlite-build/sqlite3.h" "$DEPS/sqlite/"
  rm -rf "$DEPS/sqlite-build"
fi

# The JIT makes a search several times faster and, unlike the interpreter,
# handles broken UTF-8 without checking the whole text at every call.
PCRE2_OPTIONS="-DBUILD_SHARED_LIBS=OFF -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=ON \
  -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=ON \
  -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF \
  -DPCRE2_SUPPORT_LIBREADLINE=OFF"

for arch in x86_64 i686; do
  # A build made with other options (an older script's) is made again.
  stamp="$DEPS/$arch/pcre2/build-options"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$PCRE2_OPTIONS" ]; then
    dir=$(fetch pcre2)
    echo "building PCRE2 for $arch from $dir"
    rm -rf "$DEPS/pcre2-build-$arch" "$DEPS/$arch/pcre2"
    # shellcheck disable=SC2086 # the options are words
    cmake -S "$dir" -B "$DEPS/pcre2-build-$arch" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" \
      -DCMAKE_INSTALL_PREFIX="$DEPS/$arch/pcre2" $PCRE2_OPTIONS >/dev/null
    cmake --build "$DEPS/pcre2-build-$arch" -j"$JOBS" >/dev/null
    cmake --install "$DEPS/pcre2-build-$arch" >/dev/null
    rm -rf "$DEPS/pcre2-build-$arch"
    echo "$PCRE2_OPTIONS" >"$stamp"
  fi
done

# Only mail is sent: every other protocol is left out, except HTTP, whose
# code Debian's backported security fixes make the SMTP code call (the
# program allows only smtp and smtps at run time). TLS comes from Windows
# itself (Schannel, with SSPI). curl's own makefile for mingw is used: its
# settings come from lib/config-win32.h, so there is no configure run, which
# took longer than the compiling (100 s against 72 s an architecture here).
CURL_OPTIONS="-DCURL_DISABLE_LDAP -DCURL_DISABLE_LDAPS -DCURL_DISABLE_FTP \
  -DCURL_DISABLE_FILE -DCURL_DISABLE_TELNET -DCURL_DISABLE_DICT -DCURL_DISABLE_TFTP \
  -DCURL_DISABLE_GOPHER -DCURL_DISABLE_POP3 -DCURL_DISABLE_IMAP -DCURL_DISABLE_RTSP \
  -DCURL_DISABLE_MQTT -DCURL_DISABLE_SMB -DCURL_DISABLE_PROXY -DCURL_DISABLE_NETRC \
  -DCURL_DISABLE_ALTSVC -DCURL_DISABLE_HSTS -DCURL_DISABLE_DOH -DCURL_DISABLE_COOKIES \
  -DCURL_DISABLE_HTTP_AUTH"
CURL_FEATURES="-schannel-sspi-ipv6"

for arch in x86_64 i686; do
  stamp="$DEPS/$arch/curl/build-options"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$CURL_FEATURES $CURL_OPTIONS" ]; then
    dir=$(fetch curl)
    echo "building libcurl for $arch from $dir"
    build="$DEPS/curl-build-$arch"
    rm -rf "$build" "$DEPS/$arch/curl"
    mkdir -p "$build" "$DEPS/$arch/curl/lib"
    cp -r "$dir/include" "$dir/lib" "$build/"
    mkdir -p "$build/lib/$arch-w64-mingw32"
    CPPFLAGS="$CURL_OPTIONS" CFLAGS="-O2" make -s -C "$build/lib" -f Makefile.mk -j"$JOBS" \
      CROSSPREFIX="$arch-w64-mingw32-" CFG="$CURL_FEATURES" libcurl.a >/dev/null
    cp "$build/lib/libcurl.a" "$DEPS/$arch/curl/lib/"
    cp -r "$build/include" "$DEPS/$arch/curl/"
    rm -rf "$build"
    echo "$CURL_FEATURES $CURL_OPTIONS" >"$stamp"
  fi
done

# Hunspell: its library sources compiled straight into one static library
# (its autotools build wants gettext and a configure run per architecture).
# Hunspell opens a dictionary through a wide path only in MSVC builds; the
# same code, enabled for mingw here, lets a UTF-8 path that starts with
# \\?\ name a folder with any letters instead of the ANSI code page's only.
HUNSPELL_FLAGS="-O2 -DHUNSPELL_STATIC -DNDEBUG"
HUNSPELL_OPTIONS="$HUNSPELL_FLAGS wide-path-open"
for arch in x86_64 i686; do
  stamp="$DEPS/$arch/hunspell/build-options"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$HUNSPELL_OPTIONS" ]; then
    dir=$(fetch hunspell)
    echo "building Hunspell for $arch from $dir"
    build="$DEPS/hunspell-build-$arch"
    rm -rf "$build" "$DEPS/$arch/hunspell"
    mkdir -p "$build" "$DEPS/$arch/hunspell/include/hunspell" "$DEPS/$arch/hunspell/lib"
    cp "$dir"/src/hunspell/*.cxx "$dir"/src/hunspell/*.hxx "$dir"/src/hunspell/*.h "$build/"
    sed -i 's/#if defined(_WIN32) && defined(_MSC_VER)/#if defined(_WIN32)/' "$build/csutil.cxx"
    grep -q '^#if defined(_WIN32)$' "$build/csutil.cxx" ||
      { echo "Hunspell: the wide-path open was not found in csutil.cxx" >&2; exit 1; }
    # shellcheck disable=SC2086 # the flags are words
    printf '%s\n' "$build"/*.cxx |
      xargs -P 2 -I{} "$arch-w64-mingw32-g++-posix" -std=c++17 $HUNSPELL_FLAGS -w -c {} -o {}.o
    "$arch-w64-mingw32-ar" rcs "$DEPS/$arch/hunspell/lib/libhunspell.a" "$build"/*.o
    cp "$build"/hunspell.hxx "$build"/hunspell.h "$build"/hunvisapi.h "$build"/w_char.hxx \
      "$build"/atypes.hxx "$build"/htypes.hxx "$DEPS/$arch/hunspell/include/hunspell/"
    rm -rf "$build"
    echo "$HUNSPELL_OPTIONS" >"$stamp"
  fi
done
