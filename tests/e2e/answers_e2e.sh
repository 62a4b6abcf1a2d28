#!/usr/bin/env bash
# The programs without their screen, on the sample product: answer files, the dry run, the
# line mode through a pipe, and recorded answers replayed. Usage:
#   answers_e2e.sh SCENARIO INSTALL INSTALL32
# Exit 0 passed, 1 failed, 77 skipped (the sample product or tmux missing).
set -u
export LC_ALL=C.UTF-8 LANG=C.UTF-8

SCENARIO=${1:?scenario}
PROG=${2:?path of install}
PROG32=${3:?path of install32}
PROG=$(cd "$(dirname "$PROG")" && pwd)/$(basename "$PROG")
PROG32=$(cd "$(dirname "$PROG32")" && pwd)/$(basename "$PROG32")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$(dirname "$PROG")/../.." && pwd)
if [ ! -f "$BUILD/demo/compiler.rar" ] || [ ! -f "$BUILD/tools/patchd/patchd.exe" ]; then
  echo "the sample product is not built: skipped"
  exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxanswers.XXXXXX")
SRV="qxans$$_$RANDOM"
T="tmux -L $SRV -f /dev/null"
cleanup() {
  $T kill-server >/dev/null 2>&1
  chmod -R u+w "$WORK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$SCENARIO]: $*"
  for f in out err; do [ -f "$WORK/$f" ] && { echo "----- $f -----"; cat "$WORK/$f"; }; done
  exit 1
}

# The sample product in $P, installing into $TARGET (Linux) or C:\ORVANE21 = $C/orvane21
# (Win32, the product on D:); both programs and the shortcut library lie beside it.
P="$WORK/product"
TARGET="$WORK/space/orvane21"
C="$WORK/c"
product() {
  rm -rf "$P" "$WORK/space" "$C"
  mkdir -p "$WORK/space" "$C"
  cp -r "$ROOT/demo/product" "$P"
  cp "$BUILD"/demo/*.rar "$BUILD/tools/patchd/patchd.exe" "$BUILD/tools/lnkhelp/lnkhelp.dll" "$PROG" "$PROG32" "$P/"
  sed -i "s|/opt/orvane21|$TARGET|g" "$P/install.dat"
}
export INSTALL32_DRIVES="C=$C;D=$P" INSTALL32_STARTMENU='C:\Users\tester\Start Menu'

# run PROGRAM ARGS...: in the product's directory, without a terminal; the status in RC.
run() {
  local prog=$1
  shift
  (cd "$P" && "./$prog" "$@" </dev/null >"$WORK/out" 2>"$WORK/err")
  RC=$?
}
# feed INPUT PROGRAM ARGS...: as run, with INPUT on standard input through a pipe.
feed() {
  local input=$1 prog=$2
  shift 2
  (cd "$P" && printf '%b' "$input" | TERM=dumb "./$prog" "$@" >"$WORK/out" 2>"$WORK/err")
  RC=$?
}
answers() { printf '%s\n' "$@" > "$WORK/answers.ini"; }
status() { [ "$RC" = "$1" ] || fail "exit status $RC, expected $1${2:+ ($2)}"; }
has() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }
lacks() { ! grep -qF -- "$2" "$1" || fail "$1 has: $2"; }
# Everything below the directories, with sizes, modes and times: "untouched" means equal.
snapshot() { find "$@" -printf '%p %y %s %m %T@\n' 2>/dev/null | sort; }

# The log on standard output is the saved process log, line for line (install32 writes
# its files with CR LF).
same_log() { diff --strip-trailing-cr "$WORK/out" "$1/qxinst.log" >/dev/null || fail "standard output differs from $1/qxinst.log"; }

scenario_types() {
  # Everything: the update applied, the manuals copied.
  product
  answers '[Install]' 'Type=everything' '[Parameters]' 'CA=docsrc'
  run install --answers "$WORK/answers.ini"
  status 0
  same_log "$TARGET"
  grep -q 'return 211;' "$TARGET/src/rtl/core.c" || fail "everything: the update was not applied"
  [ -f "$TARGET/doc/guide/intro.txt" ] || fail "everything: no manuals"
  has "$TARGET/FileList.txt" '[Pat upd211.rar]'
  [ "$(tail -n 1 "$TARGET/FileList.txt")" = 'End of log' ] || fail "everything: FileList.txt is incomplete"

  # Free: no update (not available without a licence), sources unpacked as they are.
  product
  answers '[Install]' 'Type=free' '[Parameters]' 'CA=docsrc'
  run install --answers "$WORK/answers.ini"
  status 0
  same_log "$TARGET"
  lacks "$TARGET/FileList.txt" '[Pat upd211.rar]'
  [ -f "$TARGET/src/rtl/core.c" ] && ! grep -q 'return 211;' "$TARGET/src/rtl/core.c" ||
    fail "free: the sources are missing or were updated"

  # Custom: the sample's own answer file (no examples), and the documented example.
  product
  run install --answers answers.ini
  status 0
  [ ! -e "$TARGET/examples" ] || fail "custom: the examples were installed"
  grep -q 'return 211;' "$TARGET/src/rtl/core.c" || fail "custom: the update was not applied"
  [ -f "$TARGET/doc/guide/intro.txt" ] || fail "custom: no manuals"
  product
  sed -n '/^```ini$/,/^```$/p' "$ROOT/docs/answers.md" | sed -n '2,/^```$/p' | sed '$d' |
    sed "s|/opt/orvane21|$TARGET|" > "$WORK/documented.ini"
  has "$WORK/documented.ini" "BaseDir=$TARGET"
  run install --answers "$WORK/documented.ini"
  status 0 "the example of docs/answers.md"
  [ ! -e "$TARGET/examples" ] && [ -f "$TARGET/lib/core.lib" ] || fail "documented example: wrong selection"

  # Custom with components ticked off, groups and leaves.
  product
  answers '[Install]' 'Type=custom' '[Components]' 'B=no' 'C=no' 'AIB=no'
  run install --answers "$WORK/answers.ini"
  status 0
  [ -f "$TARGET/examples/hello.qx" ] || fail "custom: the example programs are missing"
  for gone in examples/notes.txt lib doc src; do [ ! -e "$TARGET/$gone" ] || fail "custom: $gone was installed"; done
  [ "$(readlink "$TARGET/qx")" = "$TARGET/bin/qx" ] || fail "custom: no link to the compiler"
}

scenario_types32() {
  # Everything on C:, the update applied.
  product
  answers '[Install]' 'Type=everything' 'Drive=C' '[Parameters]' 'CA=docsrc'
  run install32 --answers "$WORK/answers.ini"
  status 0
  same_log "$C/orvane21"
  grep -q 'return 211;' "$C/orvane21/src/rtl/core.c" || fail "everything: the update was not applied"
  [ -f "$C/Users/tester/Start Menu/Programs/Orvane v2.1/Orvane Compiler.Lnk" ] || fail "everything: no shortcut"

  # What is free, in upper case.
  product
  answers '[Install]' 'Type=free' 'NameCase=upper' '[Parameters]' 'CA=docsrc'
  run install32 --answers "$WORK/answers.ini"
  status 0
  same_log "$C/ORVANE21"
  [ -f "$C/ORVANE21/BIN/QX.CMD" ] || fail "free: no BIN/QX.CMD"
  [ -f "$C/ORVANE21/DOC/GUIDE/intro.txt" ] || fail "free: no manuals"
  has "$C/ORVANE21/FileList.txt" ' Unp C:\ORVANE21\BIN\QX.CMD'
  lacks "$C/ORVANE21/FileList.txt" '[Pat upd211.rar]'

  # The sample's own file: custom, C:, lower case.
  product
  run install32 --answers answers32.ini
  status 0
  [ -f "$C/orvane21/bin/qx.cmd" ] && [ ! -e "$C/orvane21/examples" ] || fail "answers32.ini: wrong installation"

  # Custom on D: in mixed case, a base directory of its own.
  product
  answers '[Install]' 'Type=custom' 'Drive=D' 'NameCase=mixed' 'BaseDir=Orvane Test' \
    '[Components]' 'BA=no' 'CA=no' 'AIB=no'
  run install32 --answers "$WORK/answers.ini"
  status 0
  [ -f "$P/Orvane Test/Bin/Qx.cmd" ] && [ -f "$P/Orvane Test/Examples/Hello.qx" ] || fail "custom: no Bin/Qx.cmd on D:"
  for gone in Lib Doc Examples/notes.txt; do [ ! -e "$P/Orvane Test/$gone" ] || fail "custom: $gone was installed"; done
  [ ! -e "$C/Orvane Test" ] && [ ! -e "$C/orvane21" ] || fail "custom: something went to C:"
}

# bad PROGRAM MESSAGE LINE...: the answer file of LINEs is refused with MESSAGE, status 2,
# and neither the product's directory nor the space around the target changes.
bad() {
  local prog=$1 message=$2 before
  shift 2
  answers "$@"
  before=$(snapshot "$P" "$WORK/space" "$C")
  run "$prog" --answers "$WORK/answers.ini"
  status 2 "$message"
  has "$WORK/err" "$prog: $WORK/answers.ini: $message"
  [ ! -s "$WORK/out" ] || fail "a refused answer file printed: $(cat "$WORK/out")"
  [ "$(snapshot "$P" "$WORK/space" "$C")" = "$before" ] || fail "the disk changed for: $message"
}

scenario_bad() {
  product
  bad install 'Colour=red: unknown key' '[Install]' 'Colour=red'
  bad install '[Setup]: unknown section' '[Setup]' 'Type=free'
  bad install 'Type=everthing: must be everything, free or custom' '[Install]' 'Type=everthing'
  bad install 'UseExisting=maybe: must be yes or no' '[Install]' 'UseExisting=maybe'
  bad install 'Type=custom: given twice' '[Install]' 'Type=free' 'Type=custom'
  bad install '[Components] ZZ=yes: unknown component id' '[Install]' 'Type=custom' '[Components]' 'ZZ=yes'
  bad install '[Components] HA=no: not a component one can choose' '[Install]' 'Type=custom' '[Components]' 'HA=no'
  bad install '[Components] AI=no: components are chosen only with Type=custom' '[Components]' 'AI=no'
  bad install 'BaseDir=/opt/a;b: invalid directory name' '[Install]' 'BaseDir=/opt/a;b'
  bad install 'BaseDir=relative/dir: directory does not exist; set CreateDir=yes to create it' \
    '[Install]' 'BaseDir=relative/dir' 'CreateDir=no'
  bad install "[Parameters] CA=/no/such/dir: Directory '/no/such/dir' does not exist." \
    '[Install]' 'Type=everything' '[Parameters]' 'CA=/no/such/dir'
  bad install "[Parameters] CA=: You must enter a source path." '[Install]' 'Type=everything'
  bad install "[Parameters] BC=docsrc: File 'docsrc/core.c' does not exist." \
    '[Install]' 'Type=everything' '[Parameters]' 'BC=docsrc' 'CA=docsrc'
  bad install '[Parameters] BC=sources/rtl: nothing asks for this value with the chosen components' \
    '[Parameters]' 'BC=sources/rtl' 'CA=docsrc'
  bad install 'Drive=C: only install32 installs to a drive' '[Install]' 'Drive=C'
  bad install32 'Drive=Q: not a drive to install to (one of CD)' '[Install]' 'Drive=Q'
  bad install32 'NameCase=title: must be lower, upper or mixed' '[Install]' 'NameCase=title'
  bad install32 'BaseDir=C:\ORVANE21: no driveletter allowed in base directory' '[Install]' 'BaseDir=C:\ORVANE21'
  # An existing directory is not used unless the file says so; nothing in it changes.
  mkdir -p "$TARGET"
  echo "the user's own" > "$TARGET/keep.txt"
  bad install "BaseDir=$TARGET: directory exists; set UseExisting=yes to install into it" '[Parameters]' 'CA=docsrc'

  # A missing answer file, and command lines that make no sense.
  run install --answers "$WORK/none.ini"
  status 2
  has "$WORK/err" "install: $WORK/none.ini: cannot open the answer file: No such file or directory"
  for args in "--answers" "--dry-run" "--text --answers x.ini" "--bogus"; do
    # shellcheck disable=SC2086
    run install $args
    status 2 "install $args"
    has "$WORK/err" "Usage: install"
  done
  # install.dat missing: 1, as with the screen.
  answers '[Install]' 'Type=free'
  rm "$P/install.dat"
  run install --answers "$WORK/answers.ini"
  status 1
  has "$WORK/err" "install.dat"
}

scenario_dryrun() {
  product
  # The target's parent read-only, the product's directory watched as well.
  answers '[Install]' 'Type=everything' '[Parameters]' 'CA=docsrc'
  chmod a-w "$WORK/space"
  local before
  before=$(snapshot "$P" "$WORK/space" "$C")
  run install --answers "$WORK/answers.ini" --dry-run
  status 0
  has "$WORK/out" "Installation plan for Orvane v2.1 Build 279 in $TARGET:"
  has "$WORK/out" "Create the installation directory $TARGET"
  has "$WORK/out" "[AB] Unpack compiler.rar into $TARGET/"
  has "$WORK/out" "[AG] Symbolic link $TARGET/qx to $TARGET/bin/qx"
  has "$WORK/out" "[BC] Unpack upd211.rar and apply fix1.upd in $TARGET/src/rtl/"
  has "$WORK/out" "Write $TARGET/FileList.txt and $TARGET/qxinst.log"
  has "$WORK/out" "Space required: 62 KiB; available: "
  lacks "$WORK/out" "Installation started"
  [ "$(snapshot "$P" "$WORK/space" "$C")" = "$before" ] || fail "the dry run changed the disk"
  # The run order: directories before what goes into them, the update after the sources.
  [ "$(grep -n '^\[' "$WORK/out" | cut -d' ' -f1 | tr -d '\n')" = \
    "3:[AA]4:[AB]5:[AC]6:[AD]7:[AE]8:[AF]9:[AG]10:[AIA]11:[AIB]12:[BA]13:[BB]14:[BC]15:[BC]16:[CA]17:[HA]" ] ||
    fail "the plan's order: $(grep -n '^\[' "$WORK/out" | cut -d' ' -f1 | tr -d '\n')"
  chmod u+w "$WORK/space"

  # Into an existing, read-only installation: nothing changes there either.
  mkdir -p "$TARGET/bin"
  echo "old" > "$TARGET/bin/orvane.cfg"
  chmod -R a-w "$WORK/space"
  answers '[Install]' 'UseExisting=yes' '[Parameters]' 'CA=docsrc'
  before=$(snapshot "$P" "$WORK/space" "$C")
  run install --answers "$WORK/answers.ini" --dry-run
  status 0
  lacks "$WORK/out" "Create the installation directory"
  [ "$(snapshot "$P" "$WORK/space" "$C")" = "$before" ] || fail "the dry run changed the existing installation"

  # A bad answer in a dry run is a bad answer.
  answers '[Install]' 'Type=everything'
  run install --answers "$WORK/answers.ini" --dry-run
  status 2
  chmod -R u+w "$WORK/space"

  # install32: the drive's free space stands against the size.
  product
  answers '[Install]' 'Type=free' 'NameCase=mixed' '[Parameters]' 'CA=docsrc'
  before=$(snapshot "$P" "$WORK/space" "$C")
  run install32 --answers "$WORK/answers.ini" --dry-run
  status 0
  has "$WORK/out" 'Create the installation directory C:\Orvane21'
  has "$WORK/out" '[AH] Start Menu shortcut "Orvane Compiler" to C:\ORVANE21\bin\qx.cmd'
  grep -qE '^Space required: 54 KiB; available: [0-9]+ KiB$' "$WORK/out" || fail "install32: no free space line"
  [ "$(snapshot "$P" "$WORK/space" "$C")" = "$before" ] || fail "the install32 dry run changed the disk"

  # In lower case the settings file is spelled as the directories will be made, so a
  # directory not made yet is not taken for a link out of the installation directory.
  answers '[Install]' 'Type=free' 'NameCase=lower' '[Parameters]' 'CA=docsrc'
  run install32 --answers "$WORK/answers.ini" --dry-run
  status 0
  has "$WORK/out" "[AC] Set [paths]root in "
  lacks "$WORK/out" "symbolic link"

  # Clearing the examples keeps the compiler they sit beside.
  answers '[Install]' 'Type=custom' '[Components]' 'AI=no' '[Parameters]' 'CA=docsrc'
  run install --answers "$WORK/answers.ini" --dry-run
  status 0
  has "$WORK/out" "[AB] Unpack compiler.rar into $TARGET/"
  lacks "$WORK/out" "[AIA]"
}

scenario_linemode() {
  product
  # Custom without the documentation, the default directory created.
  feed '\n3\n5\n\n\n\n\n' install --text
  status 0 "line mode"
  has "$WORK/out" "   5  [X] Documentation"
  has "$WORK/out" "   5  [ ] Documentation"
  has "$WORK/out" "Directory $TARGET does not exist."
  has "$WORK/out" "Create it? [Y/n] "
  has "$WORK/out" "Thank you for using Orvane!"
  [ ! -e "$TARGET/doc" ] && [ -f "$TARGET/bin/qx" ] || fail "line mode: wrong installation"
  sed -n '/^Orvane v2.1 Installation Process Log$/,$p' "$WORK/out" | diff - "$TARGET/qxinst.log" >/dev/null ||
    fail "line mode: the log printed is not qxinst.log"
  [ ! -s "$WORK/err" ] || fail "line mode wrote to standard error"

  # The end of the input half-way: a cancel, nothing written.
  for input in '' '\n' '\n1\n' '\n1\n\n' '\n1\n\n\n' '\n1\n\n\ndocsrc\n'; do
    product
    local before
    before=$(snapshot "$P" "$WORK/space" "$C")
    feed "$input" install --text
    status 3 "end of input after '$input'"
    has "$WORK/out" "End of input: the installation is cancelled."
    [ "$(snapshot "$P" "$WORK/space" "$C")" = "$before" ] || fail "the disk changed with input '$input'"
  done

  # The end of the input at a question of the run: the run is cancelled with a true record.
  product
  mkdir -p "$TARGET/examples"
  echo "the user's notes" > "$TARGET/examples/notes.txt"
  feed '\n2\n\n\ndocsrc\n\n' install --text
  status 3 "end of input in the run"
  has "$WORK/out" "File $TARGET/examples/notes.txt already exists."
  has "$WORK/out" "Installation cancelled."
  [ "$(cat "$TARGET/examples/notes.txt")" = "the user's notes" ] || fail "the file was overwritten"
  has "$TARGET/qxinst.log" "Installation cancelled."
  [ "$(tail -n 1 "$TARGET/FileList.txt")" = 'End of log' ] || fail "no true FileList.txt after the cancel"
  [ ! -e "$TARGET/lib" ] || fail "the run went on after the cancel"

  # A dry run in the line mode.
  product
  local before
  before=$(snapshot "$P" "$WORK/space" "$C")
  feed '\n1\n\n\n\ndocsrc\n' install --text --dry-run
  status 0 "line-mode dry run"
  has "$WORK/out" "[BC] Unpack upd211.rar and apply fix1.upd in $TARGET/src/rtl/"
  [ "$(snapshot "$P" "$WORK/space" "$C")" = "$before" ] || fail "the line-mode dry run changed the disk"

  # install32: drive and name case asked as well.
  product
  feed '\n\n\n3\n\n\ndocsrc\n\n' install32 --text
  status 0 "install32 line mode"
  has "$WORK/out" "Select drive to install to (required: 0.1 MiB)"
  has "$WORK/out" "Create directories"
  has "$WORK/out" "Name case [1]: 3"
  has "$WORK/out" 'QX21 base directory (without driveletter) [\ORVANE21]: '
  [ -f "$C/Orvane21/Bin/Qx.cmd" ] || fail "install32 line mode: no C:\\Orvane21\\Bin\\Qx.cmd"
}

# The full-screen program in a terminal below its minimum points to the line mode, which
# then works there.
scenario_smallterm() {
  command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
  product
  $T new-session -d -s t -x 60 -y 15 "cd '$P' && TERM=dumb ./install; echo __EXIT=\$?; sleep 600"
  local end=$((SECONDS + 15))
  until $T capture-pane -p -t t | tr -d '\n' | grep -q '__EXIT=2'; do
    ((SECONDS < end)) || fail "no exit: $($T capture-pane -p -t t)"
    sleep 0.1
  done
  $T capture-pane -p -J -t t | tr -d '\n' | grep -q 'install --text asks the same questions line by line' ||
    fail "the too-small message does not point to --text: $($T capture-pane -p -J -t t)"
  # The same pane, the server kept: a new one may find the old one still going away.
  $T respawn-pane -k -t t "cd '$P' && TERM=dumb ./install --text; echo __EXIT=\$?; sleep 600"
  for keys in '' 1 '' '' '' docsrc ''; do
    sleep 0.3
    $T send-keys -t t -l "$keys"
    $T send-keys -t t Enter
  done
  end=$((SECONDS + 60))
  until $T capture-pane -p -t t | grep -q '__EXIT=0'; do
    ((SECONDS < end)) || fail "the line mode did not finish: $($T capture-pane -p -t t)"
    sleep 0.2
  done
  grep -q 'return 211;' "$TARGET/src/rtl/core.c" || fail "the line mode in a small terminal did not install"
}

scenario_help() {
  local prog
  for prog in install install32; do
    product
    run "$prog" --help
    status 0 "$prog --help"
    for option in --text --answers --dry-run --record --help --version; do has "$WORK/out" "$option"; done
    has "$WORK/out" "Usage: $prog"
  done
}

# A stop signal during an unattended run cancels it: 128 + N, and a true record.
scenario_signal() {
  local d="$WORK/sig" t="$WORK/sigtarget" i pid sig num end copied
  mkdir -p "$d/src"
  for ((i = 1; i <= 6000; i++)); do echo "$i" > "$d/src/f$i.txt"; echo ".@f$i.txt"; done > "$d/files.lst"
  printf 'PRODUCT=Orvane v2.1\nBASEUNX=%s\n[A]@P@Files\n[AA]C@P@Many files@1@|files.lst@docs@Source of the files\n[AB]D@P@After@0@@after\n' \
    "$t" > "$d/install.dat"
  printf '[Parameters]\nAA=%s\n' "$d/src" > "$WORK/answers.ini"
  for sig in TERM INT HUP; do
    num=$(kill -l "$sig")
    rm -rf "$t" "$WORK/out"
    (cd "$d" && exec "$PROG" --answers "$WORK/answers.ini" >"$WORK/out" 2>"$WORK/err") &
    pid=$!
    end=$((SECONDS + 30))
    until grep -q 'Installation started' "$WORK/out" 2>/dev/null; do
      ((SECONDS < end)) || fail "SIG$sig: the run did not start"
      sleep 0.01
    done
    kill -s "$sig" "$pid"
    wait "$pid"
    RC=$?
    status $((128 + num)) "SIG$sig"
    [ ! -e "$t/after" ] || fail "SIG$sig: the run went on after the signal"
    has "$t/qxinst.log" "Installation cancelled."
    [ "$(tail -n 1 "$t/qxinst.log")" = 'Thank you for using Orvane!' ] || fail "SIG$sig: qxinst.log lacks the summary"
    same_log "$t"
    copied=$(grep -c '^ Cpy ' "$t/FileList.txt")
    ((copied < 6000)) || fail "SIG$sig: the signal came after the copy was done"
    diff <(sed -n 's|^ Cpy ||p' "$t/FileList.txt" | sort) <(find "$t/docs" -type f | sort) >/dev/null ||
      fail "SIG$sig: FileList.txt does not list exactly the copied files"
  done
}

case "$SCENARIO" in
  types) scenario_types ;;
  types32) scenario_types32 ;;
  bad) scenario_bad ;;
  dryrun) scenario_dryrun ;;
  linemode) scenario_linemode ;;
  smallterm) scenario_smallterm ;;
  help) scenario_help ;;
  signal) scenario_signal ;;
  *) echo "unknown scenario $SCENARIO"; exit 1 ;;
esac
echo "PASS [$SCENARIO]"
