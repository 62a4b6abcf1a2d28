# Sourced by the Wine test scripts: one Wine prefix for every Win32 test, made once. Wine
# reads its drives when its server starts, so every drive the tests use is made here: F: a
# fixed disk labelled DATA, M: a CD-ROM labelled MEDIA, N: a network drive, A: a floppy, and
# P: to U: fixed disks for the installations (a folder drives/LETTER in the prefix each).
#   wine_ready PROGRAM: false (with the reason on standard output) when the test must be
#   skipped: no Wine, no PROGRAM (the cross build is absent), or a 32-bit PROGRAM without
#   Wine's 32-bit loader. Otherwise the prefix in $prefix is ready and WINEPREFIX set.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

wine_ready() {
  local program=$1
  if ! command -v wine >/dev/null; then
    echo "Wine is not installed (Debian: wine64, and wine32 for the i686 programs): skipped"
    return 1
  fi
  if [ ! -f "$program" ]; then
    echo "$program is absent (the cross build needs Debian's g++-mingw-w64-*-posix): skipped"
    return 1
  fi
  # A PE file's machine: 0x14c is i386.
  local machine
  machine=$(od -An -tx2 -j $(( $(od -An -tu4 -j60 -N4 "$program") + 4 )) -N2 "$program" | tr -d ' ')
  if [ "$machine" = 014c ] && [ ! -e /usr/lib/wine/wine ]; then
    echo "$(basename "$program") is a 32-bit program and Wine's 32-bit loader is missing (Debian: wine32): skipped"
    return 1
  fi
  export WINEPREFIX=$prefix
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -e "$prefix/.drives-ready" ]; then
      wineboot -i >/dev/null 2>&1
      for d in f m n a p q r s t u; do
        mkdir -p "$prefix/drives/$d"
        ln -sfn "$prefix/drives/$d" "$prefix/dosdevices/$d:"
      done
      echo DATA >"$prefix/drives/f/.windows-label"
      echo MEDIA >"$prefix/drives/m/.windows-label"
      for d in f:hd m:cdrom n:network a:floppy; do
        wine reg add 'HKLM\Software\Wine\Drives' /v "${d%%:*}:" /d "${d#*:}" /f /reg:64 >/dev/null 2>&1
      done
      # The drive types are read when Wine starts.
      wineserver -k || true
      wineserver -w || true
      touch "$prefix/.drives-ready"
    fi
  ) 9>"$prefix.lock"
}
