#!/bin/sh
# Writes notices.txt, the acknowledgements and licence notices of the code
# and data that ship inside or beside the Windows program, from the licence
# files of the Debian packages the build uses (source packages in .deps/src,
# the dictionary and the mingw-w64 runtime from their installed copyright
# files). Nothing here is retyped: each notice is the package's own text.
#   make-notices.sh <output file>
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SRC="$ROOT/.deps/src"
OUT="$1"
[ -n "$OUT" ] || { echo "usage: $0 <output file>" >&2; exit 2; }

src_dir() { ls -d "$SRC/$1"-*/ 2>/dev/null | head -n 1 | sed 's:/$::'; }
version_of_dir() { basename "$1" | sed "s/^$2-//"; }
pkg_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
need() { [ -f "$1" ] || { echo "make-notices: missing $1" >&2; exit 1; }; }

SQLITE=$(src_dir sqlite3); PCRE2=$(src_dir pcre2)
HUNSPELL=$(src_dir hunspell); CURL=$(src_dir curl)
DICT_COPYRIGHT=/usr/share/doc/hunspell-en-us/copyright
MINGW_COPYRIGHT=/usr/share/doc/mingw-w64-common/copyright
[ -f "$MINGW_COPYRIGHT" ] || MINGW_COPYRIGHT=/usr/share/doc/mingw-w64-i686-dev/copyright
for f in "$SQLITE/LICENSE.md" "$PCRE2/LICENCE" "$HUNSPELL/license.hunspell" \
         "$HUNSPELL/license.myspell" "$HUNSPELL/COPYING.MPL" "$CURL/COPYING" \
         "$DICT_COPYRIGHT" "$MINGW_COPYRIGHT"; do
  need "$f"
done

SQLITE_V=$(version_of_dir "$SQLITE" sqlite3)
PCRE2_V=$(version_of_dir "$PCRE2" pcre2)
HUNSPELL_V=$(version_of_dir "$HUNSPELL" hunspell)
CURL_V=$(version_of_dir "$CURL" curl)
DICT_V=$(pkg_version hunspell-en-us)
MINGW_V=$(pkg_version mingw-w64-common)
GCC_V=$(pkg_version gcc-mingw-w64-base)

section() {
  printf '\r\n\r\n==================================================\r\n'
  printf '%s\r\n' "$1"
  printf '==================================================\r\n\r\n'
}
# The notices are shown by a Windows edit control, which breaks lines at CR LF.
file() { sed 's/\r$//; s/$/\r/' "$1"; }

tmp="$OUT.tmp"
{
  printf 'Stashling includes the following software, each under its own licence:\r\n\r\n'
  printf '  SQLite %s (public domain)\r\n' "$SQLITE_V"
  printf '  PCRE2 %s (BSD licence)\r\n' "$PCRE2_V"
  printf '  Hunspell %s (MPL 1.1 / GPL 2.0 / LGPL 2.1)\r\n' "$HUNSPELL_V"
  printf '  The en_US Hunspell dictionary, from SCOWL (Debian hunspell-en-us %s)\r\n' "$DICT_V"
  printf '  libcurl %s (curl licence)\r\n' "$CURL_V"
  printf '  The mingw-w64 runtime %s (ZPL 2.1, expat and others, below)\r\n' "$MINGW_V"
  printf '  The GCC runtime libraries (GCC %s; GPL 3 with the GCC Runtime Library Exception)\r\n' "$GCC_V"
  printf '\r\nSQLite, PCRE2, Hunspell and libcurl are built from the Debian source packages\r\n'
  printf 'of these versions, unchanged; the dictionary and the runtimes are those of the\r\n'
  printf 'Debian packages named.\r\n'

  section "SQLite $SQLITE_V"
  file "$SQLITE/LICENSE.md"
  section "PCRE2 $PCRE2_V"
  file "$PCRE2/LICENCE"
  section "Hunspell $HUNSPELL_V"
  file "$HUNSPELL/license.hunspell"
  printf '\r\n'
  file "$HUNSPELL/license.myspell"
  printf '\r\n'
  file "$HUNSPELL/COPYING.MPL"
  section "The en_US dictionary (Debian hunspell-en-us $DICT_V)"
  file "$DICT_COPYRIGHT"
  section "libcurl $CURL_V"
  file "$CURL/COPYING"
  section "The mingw-w64 runtime $MINGW_V"
  file "$MINGW_COPYRIGHT"
} > "$tmp"
mv "$tmp" "$OUT"
