#!/usr/bin/env bash
# `install --check` and `install32 --check` as a product author runs them, on a copy of the
# built sample product. Usage: check_cli.sh INSTALL INSTALL32 BUILDDIR
# Exit 0 passed, 1 failed, 77 skipped (sample product not built).
set -u
PROG=${1:?path of install}
PROG32=${2:?path of install32}
BUILD=${3:?build directory}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -f "$BUILD/demo/compiler.rar" ] || [ ! -f "$BUILD/tools/patchd/patchd.exe" ]; then
  echo "the sample product is not built: skipped"
  exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxcheck.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Runs a program in the product directory; status in $rc, output in $out.
run() { out=$(cd "$WORK/product" && "$@" 2>&1); rc=$?; }

cp -r "$ROOT/demo/product" "$WORK/product"
cp "$BUILD"/demo/*.rar "$BUILD/tools/patchd/patchd.exe" "$WORK/product/"
export INSTALL32_DRIVES="C=$WORK/c;D=$WORK/product"
touch "$WORK/stamp"

run "$PROG" --check
[ "$rc" = 0 ] || fail "install --check on the sample: status $rc: $out"
[ "$(tail -n 1 <<< "$out")" = "Checked 5 archives, 2 list files and 2 source files: no findings." ] || fail "closing line: $out"
run "$PROG32" --check
[ "$rc" = 0 ] || fail "install32 --check on the sample: status $rc: $out"

run "$PROG" --help
grep -q -- '--check' <<< "$out" || fail "--help does not name --check: $out"
run "$PROG" --check extra
[ "$rc" = 2 ] || fail "a surplus argument: status $rc, not 2"

rm "$WORK/product/rtl.rar"
line=$(grep -n '^\[BA\]' "$WORK/product/install.dat" | cut -d: -f1)
run "$PROG" --check
[ "$rc" = 1 ] || fail "a missing archive: status $rc, not 1: $out"
grep -qx "install.dat:$line: 'rtl.rar' not found: the installer leaves this line out" <<< "$out" || fail "no finding for line $line: $out"
[ "$(tail -n 1 <<< "$out")" = "Checked 4 archives, 2 list files and 2 source files: 1 finding." ] || fail "closing line: $out"
[ -z "$(find "$WORK" -newer "$WORK/stamp" -not -type d)" ] || fail "the check wrote files: $(find "$WORK" -newer "$WORK/stamp")"
echo "passed"
