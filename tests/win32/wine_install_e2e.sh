#!/usr/bin/env bash
# The sample product installed by install32.exe under Wine, from an answer file, onto a Wine
# drive, and by the emulation (install32 on Linux) with the same answers onto a drive of its
# own: the two installations must hold the same files with the same contents, and FileList.txt
# and qxinst.log must agree line for line apart from the date.
# Usage: wine_install_e2e.sh PREFIX WINBUILD LINUXBUILD NAMECASE DRIVE
#   PREFIX      the Wine prefix the Win32 tests share (made on first use)
#   WINBUILD    the cross build (install32.exe, lnkhelp.dll, patchd.exe)
#   LINUXBUILD  the Linux build (install32, lnkhelp.dll, patchd.exe, the sample's archives)
#   NAMECASE    lower, upper or mixed;  DRIVE  the drive letter to install to, P to U (the
#               prefix's drives for installations; each test has its own)
# With NAMECASE "linemode": install32.exe started without options asks line by line, and
# the end of its input cancels (nothing is installed).
# Exit 0 passed, 1 failed, 77 skipped (no Wine, or a build is absent).
set -uo pipefail
prefix=$1
WIN=$2
LINUX=$3
CASE=$4
DRIVE=$5
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/wine-prefix.sh"
wine_ready "$WIN/src/app/install32.exe" || exit 77
if [ ! -f "$LINUX/demo/compiler.rar" ] || [ ! -x "$LINUX/src/app/install32" ]; then
  echo "the Linux build of install32 and the sample product is absent: skipped"
  exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxwine.XXXXXX")
letter=$(echo "$DRIVE" | tr 'A-Z' 'a-z')
WINE_DRIVE=$prefix/drives/$letter
cleanup() {
  rm -rf "$WORK"
  [ -d "$WINE_DRIVE" ] && find "$WINE_DRIVE" -mindepth 1 -delete
}
trap cleanup EXIT
fail() {
  echo "FAIL [$CASE]: $*"
  for f in "$WORK"/out.* "$WORK"/err.*; do [ -s "$f" ] && { echo "----- $(basename "$f") -----"; cat "$f"; }; done
  exit 1
}

# One product directory for both programs, so that every path they log is the same (Z: is
# the host's root for both); each program's files are put beside it before its run.
P="$WORK/product"
cp -r "$ROOT/demo/product" "$P"
cp "$LINUX"/demo/*.rar "$P/"
# The sample's answers for Wine (all but the update: patchd.exe needs a patch.exe, which
# Debian does not ship for Windows), with this test's drive and name case.
sed -e "s/^Drive=.*/Drive=$DRIVE/" -e "s/^NameCase=.*/NameCase=$CASE/" "$P/answers-wine.ini" >"$P/answers.ini"
grep -qx "Drive=$DRIVE" "$P/answers.ini" && grep -qx "NameCase=$CASE" "$P/answers.ini" || fail "answers-wine.ini lacks Drive or NameCase"
cp "$WIN/src/app/install32.exe" "$WIN/tools/lnkhelp/lnkhelp.dll" "$WIN/tools/patchd/patchd.exe" "$P/"
if [ "$CASE" = linemode ]; then
  (cd "$P" && wine ./install32.exe </dev/null >"$WORK/out.wine" 2>"$WORK/err.wine")
  status=$?
  [ "$status" = 3 ] || fail "install32.exe without options and without input: exit status $status, expected 3"
  grep -q "^Read the licence (l) or the readme (r), or go on \[Enter\]: " "$WORK/out.wine" || fail "no first question"
  grep -q "(Ctrl-Z, Enter) cancels the installation" "$WORK/out.wine" || fail "no word on how the input ends"
  cat "$WORK/err.wine" >>"$WORK/out.wine"
  grep -q "^End of input: the installation is cancelled." "$WORK/out.wine" || fail "the end of the input did not cancel"
  (cd "$P" && wine ./install32.exe --help >"$WORK/out.wine" 2>"$WORK/err.wine") || fail "install32.exe --help failed"
  grep -q "options it asks the questions line by line" "$WORK/out.wine" || fail "--help does not tell of the line mode"
  echo "PASS [linemode]: install32.exe asks line by line without options"
  exit 0
fi

# Under Wine.
mkdir -p "$WORK/emu-drive" "$WORK/emu-c"
[ -d "$WINE_DRIVE" ] || fail "the prefix has no drive $DRIVE:"
find "$WINE_DRIVE" -mindepth 1 -delete

touch "$WORK/before-wine"
(cd "$P" && wine ./install32.exe --answers answers.ini </dev/null >"$WORK/out.wine" 2>"$WORK/err.wine")
status=$?
[ "$status" = 0 ] || fail "install32.exe under Wine: exit status $status, expected 0"
wine_list=$(find "$WINE_DRIVE" -iname FileList.txt)
[ -n "$wine_list" ] || fail "install32.exe wrote no FileList.txt: it did not run under this Wine"
# The Start Menu is the prefix's own; the emulation is told the same folder.
startmenu=$(sed -n 's/^Getting Start Menu - //p' "$WORK/out.wine" | tr -d '\r')
[ -n "$startmenu" ] || fail "install32.exe did not find the Start Menu"
# lnkhelp.dll made the shortcuts through the shell's link object.
[ -n "$(find "$prefix/drive_c/users" -iname 'Orvane Readme.lnk' -newer "$WORK/before-wine")" ] ||
  fail "no shortcut Orvane Readme.lnk in the prefix's Start Menu"

# The emulation: the same drive letter mapped to a directory, C: holding the Start Menu.
rm -f "$P/install32.exe" "$P/lnkhelp.dll" "$P/patchd.exe"
cp "$LINUX/src/app/install32" "$LINUX/tools/lnkhelp/lnkhelp.dll" "$LINUX/tools/patchd/patchd.exe" "$P/"
(cd "$P" && INSTALL32_DRIVES="$DRIVE=$WORK/emu-drive;C=$WORK/emu-c;Z=/" INSTALL32_STARTMENU="$startmenu" \
  ./install32 --answers answers.ini </dev/null >"$WORK/out.emu" 2>"$WORK/err.emu")
status=$?
[ "$status" = 0 ] || fail "install32 (emulation): exit status $status, expected 0"

# The same names in the same case, the same contents.
(cd "$WINE_DRIVE" && find . | sort) >"$WORK/tree.wine"
(cd "$WORK/emu-drive" && find . | sort) >"$WORK/tree.emu"
diff "$WORK/tree.emu" "$WORK/tree.wine" >"$WORK/diff" || { cat "$WORK/diff"; fail "the installed trees differ (< emulation, > Wine)"; }
grep -qi '/bin/orvane.cfg$' "$WORK/tree.wine" || fail "the compiler's settings were not installed"
undated() { grep -v '^Installation started ' "$1"; }
for f in $(cd "$WORK/emu-drive" && find . -type f | sort); do
  case "$(basename "$f")" in
    FileList.txt | qxinst.log)
      diff <(undated "$WORK/emu-drive/$f") <(undated "$WINE_DRIVE/$f") >"$WORK/diff" ||
        { cat "$WORK/diff"; fail "$f differs (< emulation, > Wine)"; } ;;
    *) cmp -s "$WORK/emu-drive/$f" "$WINE_DRIVE/$f" || fail "$f differs" ;;
  esac
done
# The log on standard output is the saved one (CR LF in the file, as Windows writes it).
log=$(find "$WINE_DRIVE" -iname qxinst.log)
diff <(undated "$WORK/out.wine" | tr -d '\r') <(undated "$log" | tr -d '\r') >"$WORK/diff" ||
  { cat "$WORK/diff"; fail "standard output differs from qxinst.log"; }
grep -q $'\r$' "$log" || fail "qxinst.log does not end its lines with CR LF"
echo "PASS [$CASE]: $(wc -l <"$WORK/tree.wine") names, FileList.txt and qxinst.log agree"
