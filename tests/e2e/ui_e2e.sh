#!/usr/bin/env bash
# Drives the real programs in a private tmux server, one key at a time, and reads the
# screen back. Usage: ui_e2e.sh SCENARIO INSTALL INSTALL32
# Exit 0 passed, 1 failed, 77 skipped (no tmux).
set -u
export LC_ALL=C.UTF-8 LANG=C.UTF-8

SCENARIO=${1:?scenario}
PROG=${2:?path of install}
PROG32=${3:?path of install32}
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
command -v tic >/dev/null 2>&1 || { echo "tic is not installed: skipped"; exit 77; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxe2e.XXXXXX")
SRV="qxe2e$$_$RANDOM"
T="tmux -L $SRV -f /dev/null"
cleanup() { $T kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
trap cleanup EXIT

# A colourless copy of tmux's terminal description: the library then marks focus and
# state in plain characters ("►  Next  ◄"), which the assertions read.
TI="$WORK/terminfo"
mkdir -p "$TI"
infocmp -x tmux-256color 2>/dev/null |
  sed -e 's/^tmux-256color|[^,]*,/tmux-mono|tmux without colour,/' -e 's/colors#[^,]*, *//; s/pairs#[^,]*, *//' \
      -e 's/seta[bf]=[^,]*, *//g; s/set[bf]=[^,]*, *//g' > "$WORK/mono.src" &&
  tic -x -o "$TI" "$WORK/mono.src" 2>/dev/null || { echo "no tmux-256color terminal description: skipped"; exit 77; }

# --- screen helpers ---
scr() { $T capture-pane -p -t t; }
show() { echo "----- screen -----"; scr; echo "----- stderr -----"; cat "$WORK/stderr" 2>/dev/null; }
fail() { echo "FAIL [$SCENARIO]: $*"; show; exit 1; }
waitfor() {
  local end=$((SECONDS + ${2:-15}))
  until scr | grep -qE -- "$1"; do
    ((SECONDS >= end)) && return 1
    sleep 0.05
  done
}
expect() { waitfor "$1" "${2:-15}" || fail "expected /$1/ on the screen"; }
gone() {
  local end=$((SECONDS + ${2:-10}))
  while scr | grep -qE -- "$1"; do
    ((SECONDS >= end)) && fail "/$1/ is still on the screen"
    sleep 0.05
  done
}
absent() { scr | grep -qE -- "$1" && fail "unexpected /$1/ on the screen"; return 0; }
key() { $T send-keys -t t "$1"; sleep 0.15; }
# Esc is recognised only after a pause; wait before the next key.
esc() { $T send-keys -t t Escape; sleep 0.4; }
typetext() { $T send-keys -t t -l "$1"; sleep 0.2; }
click() { $T send-keys -t t -l $'\e[<0;'"$1;$2"'M'; $T send-keys -t t -l $'\e[<0;'"$1;$2"'m'; sleep 0.05; }
dblclick() { click "$1" "$2"; click "$1" "$2"; sleep 0.3; }
# Column and row (1-based) of the first place where the text stands on the screen.
pos() {
  local row=0 line prefix
  while IFS= read -r line; do
    row=$((row + 1))
    if [[ "$line" == *"$1"* ]]; then
      prefix=${line%%"$1"*}
      echo "$((${#prefix} + 1)) $row"
      return 0
    fi
  done < <(scr)
  fail "'$1' not on the screen"
}
count() { scr | grep -cE -- "$1"; }

# start DIR PROGRAM ROWS [VAR=value...]: runs the program in DIR on an 80 x ROWS screen.
start() {
  local dir=$1 prog=$2 rows=$3
  shift 3
  $T new-session -d -s t -x 80 -y "$rows" \
    "cd '$dir' && env $* LANG=C.UTF-8 TERMINFO='$TI' TERM=${E2E_TERM:-tmux-mono} '$prog' 2>'$WORK/stderr'; echo __EXIT=\$?; sleep 600"
}
quit() {
  key M-x
  expect '__EXIT=0' 20
}

# --- install.dat texts ---
product_dat() { # BASEUNX BASEDIR
  cat <<DAT
PRODUCT=Orvane v2.1
BASEUNX=$1
BASEDIR=$2
INSTALLHINT=Hint for everything.
INSTALLHINT=Hint for the free parts.
INSTALLHINT=Hint for a custom selection.
[A]@P@Compiler
[A1]D@P@Compiler binaries@100@bin@
[A2]D@U@Compiler sources@200@src@
[B]@U@Tools
[B1]D@P@Debugger@50@dbg@
[B2]@P@Extras
[B23]D@M@Extra mandatory@10@x3@
[B21]D@P@Extra one@10@x1@
[B22]D@O@Extra two@10@x2@
DAT
}
setup_dir() { # DIR BASEUNX BASEDIR
  mkdir -p "$1"
  product_dat "$2" "$3" > "$1/install.dat"
  printf 'Licence text line 1\nLicence text line 2\n' > "$1/licence.txt"
  printf 'Readme first line\nReadme second line\n' > "$1/readme.txt"
}

# Wizard pages by keyboard.
to_type_page() {
  key M-i
  expect 'Welcome to'
  expect 'Orvane v2\.1 Build 279'
  key Enter
  expect 'Select installation type'
}

# --- scenarios ---
scenario_startup() { # ROWS
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  start "$d" "$PROG" "$1"
  expect 'licence\.txt'
  expect 'Licence text line 2'
  expect 'Alt-X Exit +Alt-I Install +Alt-R ReadMe'
  key M-r
  expect 'readme\.txt'
  expect 'Readme second line'
  # F10 selects the menu bar, Enter opens the menu.
  key F10
  key Enter
  expect 'Exit +Alt-X'
  key a
  expect 'Installation program'
  expect 'Orvane v2\.1'
  key Enter
  gone 'Installation program'
  # The keys still work after the menu.
  key M-i
  expect 'Welcome to'
  esc
  expect 'Abort installation\?'
  key Enter
  gone 'Welcome to'
  quit
}

scenario_broken() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  printf 'PRODUCT=Orvane v2.1\n[A]@P@Compiler\n[AB]X@P@T@1@a@b\n' > "$d/install.dat"
  start "$d" "$PROG" 25
  expect "invalid line in install\.dat: '\[AB\]X@P@T@1@a@b'"
  absent 'licence\.txt'
  key Enter
  expect '__EXIT=1'
}

scenario_missing() {
  local d="$WORK/app"
  mkdir -p "$d"
  start "$d" "$PROG" 25
  expect 'install\.dat'
  key Enter
  expect '__EXIT=1'
}

scenario_type0() { # ROWS
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  start "$d" "$PROG" "$1"
  expect 'licence\.txt'
  to_type_page
  expect 'Hint for the free parts\.'
  key Up
  expect 'Hint for everything\.'
  key Enter
  # Linux: no component, drive or name-case page; one parameter, so this is the last page.
  expect 'QX21 base directory \(from /\)'
  expect "$WORK/target"
  expect 'Prev +Install +Abort'
  key Enter
  expect "Directory $WORK/target does not exist\."
  expect 'Create it\?'
  key Enter
  expect 'Thank you for using Orvane!'
  expect 'installation log'
  gone 'Installation in progress'
  [ -f "$WORK/target/qxinst.log" ] || fail "no qxinst.log in the target"
  grep -q 'Thank you for using Orvane!' "$WORK/target/qxinst.log" || fail "qxinst.log lacks the last line"

  # A second run replaces the log window.
  to_type_page
  expect 'Hint for everything\.'
  key Enter
  expect 'QX21 base directory'
  key Enter
  expect "Directory $WORK/target exists\."
  expect 'Use it\?'
  key Enter
  expect 'Thank you for using Orvane!'
  gone 'Installation in progress'
  [ "$(count 'installation log')" -eq 1 ] || fail "more than one log window"
  quit
}

scenario_install32() {
  local d="$WORK/c"
  setup_dir "$d" '/unused' '\qx21'
  mkdir -p "$WORK/d"
  echo SYSTEM > "$d/.volumelabel"
  echo DATA > "$WORK/d/.volumelabel"
  start "$d" "$PROG32" 25 "INSTALL32_DRIVES='C=$d;D=$WORK/d'"
  expect 'licence\.txt'
  to_type_page
  key Enter
  expect 'Select drive to install to'
  expect '►C: \(SYSTEM\) +[A-Za-z]'
  expect 'D: \(DATA\)'
  expect 'required: 0\.4 MiB'
  expect 'available: [0-9]+\.[0-9] MiB'
  key Down
  expect '►D: \(DATA\)'
  key Up
  key Enter
  expect 'Create directories'
  expect '\(•\) Lower case'
  key Down
  key Down
  expect '\(•\) Mixed case'
  key Enter
  expect 'QX21 base directory \(without driveletter\)'
  expect '\\qx21'
  key M-p
  expect 'Create directories'
  expect '\(•\) Mixed case'
  key Enter
  expect 'QX21 base directory \(without driveletter\)'
  key Enter
  expect 'Directory C:\\qx21 does not exist\.'
  key Enter
  expect 'Thank you for using Orvane!'
  [ -f "$d/Qx21/qxinst.log" ] || { ls -R "$d" >&2; fail "mixed case: no C:\\Qx21\\qxinst.log"; }
  quit
}

scenario_previnvalid() {
  local d="$WORK/app"
  setup_dir "$d" '/q' '\QX21'
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  to_type_page
  key Enter
  expect 'QX21 base directory'
  key End
  key BSpace
  key BSpace
  typetext 'a;b'
  expect '  a;b '
  key M-p
  # Prev stores the value unchecked and goes back without a message.
  expect 'Select installation type'
  absent 'invalid directory name'
  key Enter
  expect 'QX21 base directory'
  expect '/a;b'
  key Enter
  expect 'invalid directory name'
  key Enter
  gone 'invalid directory name'
  expect 'QX21 base directory'
  expect '/a;b'
  esc
  expect 'Abort installation\?'
  key Enter
  gone 'QX21 base directory'
  quit
}

scenario_abort() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  key M-i
  expect 'Welcome to'
  esc
  expect 'Abort installation\?'
  esc
  gone 'Abort installation\?'
  expect 'Welcome to'
  key Enter
  expect 'Select installation type'
  read -r x y <<< "$(pos 'Abort')"
  click $((x + 1)) "$y"
  expect 'Abort installation\?'
  expect 'OK.*Cancel'
  read -r x y <<< "$(pos 'Cancel')"
  click $((x + 1)) "$y"
  gone 'Abort installation\?'
  expect 'Select installation type'
  read -r x y <<< "$(pos 'Abort')"
  click $((x + 1)) "$y"
  expect 'Abort installation\?'
  key Enter
  gone 'Select installation type'
  absent 'installation log'
  [ ! -e "$WORK/target" ] || fail "abort touched the disk"
  quit
}

scenario_custom() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  to_type_page
  key Down
  expect 'Hint for a custom selection\.'
  key Enter
  expect 'Select components to install'
  expect '►\[X\] Compiler◄'
  expect '\[X\] Tools'
  expect 'Drive space required: 380 KiB'
  expect 'Selected item has 2 subitems of which 2 are tagged'
  # Space toggles the focused row.
  key Space
  expect '►\[ \] Compiler◄'
  expect 'Drive space required: 80 KiB'
  expect 'Selected item has 2 subitems of which 0 are tagged'
  # A click on the marker toggles; a click on the text only focuses.
  read -r x y <<< "$(pos '[X] Tools')"
  click $((x + 1)) "$y"
  expect '►\[ \] Tools◄'
  expect 'Drive space required: 0 KiB'
  read -r x y <<< "$(pos '[ ] Compiler')"
  click $((x + 6)) "$y"
  expect '►\[ \] Compiler◄'
  expect '\[ \] Tools'
  # A double click on the text of a leaf-less group opens it.
  read -r x y <<< "$(pos '[ ] Tools')"
  dblclick $((x + 6)) "$y"
  expect '►\[ \] Debugger◄'
  expect '\[ \] Extras'
  expect 'Back'
  absent 'Drive space required'
  # Details is off for a leaf; Enter on a group opens the next level.
  key Down
  expect '►\[ \] Extras◄'
  key Enter
  expect '►\[ \] Extra one◄'
  # Mandatory entries follow the selectable ones.
  read -r _ y1 <<< "$(pos '[ ] Extra two')"
  read -r _ y2 <<< "$(pos '[ ] Extra mandatory')"
  ((y2 == y1 + 1)) || fail "the mandatory entry is not listed after the selectable ones"
  key M-a
  expect '\[X\] Extra one'
  expect '\[X\] Extra two'
  expect '\[X\] Extra mandatory'
  key M-o
  expect '\[ \] Extra two'
  expect '\[ \] Extra mandatory'
  # The focus is back on the list: Space toggles the first row.
  key Space
  expect '►\[X\] Extra one◄'
  expect '\[X\] Extra mandatory'
  expect 'Selected item has 1 subitems of which 1 are tagged'
  esc
  expect '►\[\?\] Extras◄'
  expect 'Selected item has 3 subitems of which 2 are tagged'
  key M-b
  expect '►\[\?\] Tools◄'
  # The page shows the total after the nested dialogs: Extra one and the mandatory one.
  expect 'Drive space required: 20 KiB'
  key M-n
  expect 'QX21 base directory'
  key M-p
  expect 'Select components to install'
  expect '\[\?\] Tools'
  esc
  expect 'Abort installation\?'
  key Enter
  gone 'Select components'
  quit
}

scenario_driveshort() {
  local d="$WORK/c"
  setup_dir "$d" '/unused' '\qx21'
  echo '[C]@P@Huge@' >> "$d/install.dat"
  echo '[C1]D@P@Huge part@2000000000@huge@' >> "$d/install.dat"
  E2E_TERM=tmux-256color start "$d" "$PROG32" 25 "INSTALL32_DRIVES='C=$d'"
  expect 'licence\.txt'
  to_type_page
  key Enter
  expect 'Select drive to install to'
  expect 'required: 1953125\.[0-9] MiB'
  expect 'available: [0-9]+\.[0-9] MiB'
  # Short of space: the free-space line is in the error colour (white on red).
  $T capture-pane -p -e -t t | grep -qE $'\e\\[(101|41)mavailable:' ||
    { $T capture-pane -p -e -t t | grep 'available:' | cat -v; fail "free space not in the error colour"; }
  key Enter
  expect 'does not have enough free space'
  # No keeps the page.
  key Tab
  key Enter
  gone 'does not have enough free space'
  expect 'Select drive to install to'
  key Enter
  expect 'does not have enough free space'
  key Enter
  expect 'Create directories'
  esc
  expect 'Abort installation\?'
  key Enter
  gone 'Create directories'
  quit
}

scenario_basedir() {
  local d="$WORK/app"
  mkdir -p "$WORK/e"
  setup_dir "$d" "$WORK/e" '\QX21'
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  to_type_page
  key Enter
  expect 'QX21 base directory'
  key Enter
  expect "Directory $WORK/e exists\."
  expect 'Use it\?'
  key Tab
  key Enter
  expect 'Please enter a different directory\.'
  key Enter
  gone 'Please enter a different directory'
  expect 'QX21 base directory'
  key End
  key BSpace
  typetext 'n'
  key Enter
  expect "Directory $WORK/n does not exist\."
  expect 'Create it\?'
  esc
  expect 'Thank you for using Orvane!'
  [ -f "$WORK/n/qxinst.log" ] || fail "Esc on 'Create it?' did not create the directory"
  quit
}

scenario_resize() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  start "$d" "$PROG" 24
  expect 'licence\.txt'
  to_type_page
  $T resize-window -t t -x 80 -y 50
  sleep 0.5
  key Down
  expect 'Hint for a custom selection\.'
  key Enter
  expect 'Select components to install'
  $T resize-window -t t -x 80 -y 24
  sleep 0.5
  key Space
  expect '►\[ \] Compiler◄'
  esc
  expect 'Abort installation\?'
  key Enter
  gone 'Select components'
  expect 'Alt-X Exit'
  quit
}

scenario_terminal() {
  # No terminal: a clear message and a failure code.
  local out rc
  out=$("$PROG" </dev/null 2>&1 >/dev/null)
  rc=$?
  ((rc != 0)) || fail "without a terminal the exit code was 0"
  [[ "$out" == *terminal* ]] || fail "without a terminal the message was: $out"
  # Too small a terminal: a clear message, no crash.
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  $T new-session -d -s t -x 60 -y 18 \
    "cd '$d' && LANG=C.UTF-8 TERMINFO='$TI' TERM=tmux-mono '$PROG'; echo __EXIT=\$?; sleep 600"
  expect 'the terminal has 60 columns and 18 rows'
  expect '__EXIT=2'
}

# The sample product, as the README's run command sets it up, installed with everything
# selected through every page.
scenario_sample() {
  local root build d t
  root=$(cd "$(dirname "$0")/../.." && pwd)
  build=$(cd "$(dirname "$PROG")/../.." && pwd)
  if [ ! -f "$build/demo/compiler.rar" ] || [ ! -f "$build/tools/patchd/patchd.exe" ]; then
    echo "the sample product is not built: skipped"
    exit 77
  fi
  d="$WORK/product"
  t="$WORK/orvane21"
  cp -r "$root/demo/product" "$d"
  cp "$build"/demo/*.rar "$build/tools/patchd/patchd.exe" "$d/"
  sed -i "s|/opt/orvane21|$t|g" "$d/install.dat"
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  to_type_page
  key Up
  expect 'Installs every component'
  key Enter
  expect 'QX21 base directory \(from /\)'
  expect 'Directory with your runtime sources'
  expect 'sources/rtl'
  expect 'Documentation sources'
  key Tab
  key Tab
  typetext docsrc
  key Enter
  expect "Directory $t does not exist\."
  key Enter
  expect 'Thank you for using Orvane!' 60
  gone 'Installation in progress'
  [ -f "$t/bin/qx" ] || fail "the compiler was not unpacked"
  [ "$(readlink "$t/qx")" = "$t/bin/qx" ] || fail "no symbolic link to the compiler"
  grep -q "ORVANE=$t\$" "$t/bin/setenv.sh" || fail "setenv.sh was not rewritten"
  grep -q "^root=$t\$" "$t/bin/orvane.cfg" || fail "orvane.cfg was not rewritten"
  grep -q 'return 211;' "$t/src/rtl/core.c" || fail "the runtime sources update was not applied"
  [ ! -e "$t/src/rtl/fix1.upd" ] || fail "the applied update file was kept"
  [ -f "$t/doc/guide/intro.txt" ] || fail "the manuals were not copied"
  [ -d "$t/tmp" ] || fail "the hidden directory was not made"
  grep -qx ' Upd fix1.upd' "$t/FileList.txt" || fail "FileList.txt lacks the update"
  grep -qx 'End of log' "$t/FileList.txt" || fail "FileList.txt is incomplete"
  grep -qx 'Update Complete!' "$t/qxinst.log" || fail "qxinst.log lacks the update's verdict"
  [ "$(tail -n 1 "$t/qxinst.log")" = 'Thank you for using Orvane!' ] || fail "qxinst.log does not end with the summary"
  quit
}

# A stop signal outside an installation ends the program at once with 128 + the signal's
# number, the terminal back on its normal screen with the cursor shown.
scenario_signal() {
  local d="$WORK/app" sig num pid
  setup_dir "$d" "$WORK/target" '\QX21'
  for sig in TERM INT HUP; do
    num=$(kill -l "$sig")
    start "$d" "$PROG" 25
    expect 'licence\.txt'
    [ "$($T display -p -t t '#{alternate_on}')" = 1 ] || fail "the program does not use the alternate screen"
    pid=$(pgrep -P "$($T display -p -t t '#{pane_pid}')" -x install)
    [ -n "$pid" ] || fail "no program process"
    kill -s "$sig" "$pid"
    expect "__EXIT=$((128 + num))"
    [ "$($T display -p -t t '#{alternate_on}')" = 0 ] || fail "SIG$sig left the alternate screen on"
    [ "$($T display -p -t t '#{cursor_flag}')" = 1 ] || fail "SIG$sig left the cursor hidden"
    absent 'terminate called'
    $T kill-session -t t
  done
}

# A stop signal during an installation cancels it: the program ends with 128 + the signal's
# number once the record is written, and FileList.txt lists exactly the files that were
# copied.
scenario_signalrun() {
  local d="$WORK/app" t="$WORK/target" pid i sig num
  mkdir -p "$d/src"
  for ((i = 1; i <= 6000; i++)); do echo "$i" > "$d/src/f$i.txt"; echo ".@f$i.txt"; done > "$d/files.lst"
  printf 'PRODUCT=Orvane v2.1\nBASEUNX=%s\n[A]@P@Files\n[AA]C@P@Many files@1@|files.lst@docs@Source of the files\n[AB]D@P@After@0@@after\n' \
    "$t" > "$d/install.dat"
  echo 'Licence' > "$d/licence.txt"
  for sig in TERM HUP INT; do
    num=$(kill -l "$sig")
    rm -rf "$t"
    start "$d" "$PROG" 25
    expect 'licence\.txt'
    to_type_page
    key Enter
    expect 'Source of the files'
    key Tab
    typetext "$d/src"
    key Enter
    expect 'Create it\?'
    key Enter
    expect 'Installation in progress' 30
    pid=$(pgrep -P "$($T display -p -t t '#{pane_pid}')" -x install)
    kill -s "$sig" "$pid"
    expect "__EXIT=$((128 + num))" 30
    [ "$($T display -p -t t '#{alternate_on}')" = 0 ] || fail "SIG$sig: the alternate screen is still on"
    [ "$($T display -p -t t '#{cursor_flag}')" = 1 ] || fail "SIG$sig: the cursor is still hidden"
    [ ! -e "$t/after" ] || fail "SIG$sig: the run went on after the signal"
    [ "$(tail -n 7 "$t/qxinst.log" | head -n 2 | tr '\n' '|')" = '|Installation cancelled.|' ] ||
      fail "SIG$sig: qxinst.log does not end with the cancel line: $(tail -n 7 "$t/qxinst.log")"
    [ "$(tail -n 1 "$t/qxinst.log")" = 'Thank you for using Orvane!' ] || fail "SIG$sig: qxinst.log lacks the summary"
    diff <(sed -n 's|^ Cpy ||p' "$t/FileList.txt" | sort) <(find "$t/docs" -type f | sort) >/dev/null ||
      fail "SIG$sig: FileList.txt does not list exactly the copied files"
    [ "$(grep -c '^ Cpy ' "$t/FileList.txt")" -lt 6000 ] || fail "SIG$sig: the signal came after the copy was done"
    $T kill-session -t t
  done
}

# An installation in which an action failed ends with an error box saying so, and the
# program then exits with 3.
scenario_failed() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  printf 'PRODUCT=Orvane v2.1\nBASEUNX=%s\n[A]@P@G\n[AA]C@P@Missing@1@nowhere.txt@@\n[AB]D@P@Dir@0@@bin\n' \
    "$WORK/target" > "$d/install.dat"
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  to_type_page
  key Enter
  expect 'QX21 base directory'
  key Enter
  expect 'Create it\?'
  key Enter
  expect "'nowhere\.txt' not found\."
  # Once in the error box (wrapped), once in the log window behind it.
  expect '│ *Installation complete, but 1 actions failed; see the *│'
  expect 'Installation complete, but 1 actions failed; see the messages above\.'
  key Enter
  gone '│ *Installation complete, but 1 actions failed; see the *│'
  expect 'Installation complete, but 1 actions failed; see the messages above\.'
  key M-x
  expect '__EXIT=3' 20
}

case "$SCENARIO" in
  sample) scenario_sample ;;
  startup25) scenario_startup 25 ;;
  startup50) scenario_startup 50 ;;
  broken) scenario_broken ;;
  missing) scenario_missing ;;
  type0_25) scenario_type0 25 ;;
  type0_50) scenario_type0 50 ;;
  install32) scenario_install32 ;;
  previnvalid) scenario_previnvalid ;;
  abort) scenario_abort ;;
  custom) scenario_custom ;;
  driveshort) scenario_driveshort ;;
  basedir) scenario_basedir ;;
  resize) scenario_resize ;;
  terminal) scenario_terminal ;;
  signal) scenario_signal ;;
  signalrun) scenario_signalrun ;;
  failed) scenario_failed ;;
  *) echo "unknown scenario $SCENARIO"; exit 1 ;;
esac
echo "PASS [$SCENARIO]"
