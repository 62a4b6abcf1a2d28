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
# Clicks DX columns right of where TEXT stands.
click_on() { # TEXT DX
  local x y
  read -r x y <<< "$(pos "$1")"
  click $((x + $2)) "$y"
}
# Row N of the screen (1-based).
line() { scr | sed -n "${1}p"; }
# Waits until row N matches.
expect_line() {
  local end=$((SECONDS + ${3:-15}))
  until line "$1" | grep -qE -- "$2"; do
    ((SECONDS >= end)) && fail "expected /$2/ on row $1"
    sleep 0.05
  done
}
# The characters in column C of rows FROM to TO, a blank for an empty cell.
column() {
  local c=$1 from=$2 to=$3 n=0 out="" l ch
  while IFS= read -r l; do
    n=$((n + 1))
    ((n < from || n > to)) && continue
    ch="${l:c-1:1}"
    out+="${ch:- }"
  done < <(scr)
  echo "$out"
}
# Waits until column C of rows FROM to TO reads exactly TEXT.
expect_column() {
  local end=$((SECONDS + ${5:-15}))
  until [ "$(column "$1" "$2" "$3")" = "$4" ]; do
    ((SECONDS >= end)) && fail "column $1, rows $2-$3: expected [$4], have [$(column "$1" "$2" "$3")]"
    sleep 0.05
  done
}
resize() { $T resize-window -t t -x "$1" -y "$2"; }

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

# The usual product in $WORK/app, installing to $WORK/target, on an 80 x ROWS screen with
# the licence up.
start_app() { # ROWS
  setup_dir "$WORK/app" "$WORK/target" '\QX21'
  start "$WORK/app" "$PROG" "$1"
  expect 'licence\.txt'
}

# Esc on a wizard page, confirmed: the page (showing TEXT) goes.
abort_wizard() { # TEXT
  esc
  expect 'Abort installation\?'
  key Enter
  gone "$1"
}

# Wizard pages by keyboard.
to_custom_page() {
  to_type_page
  key Down
  expect 'Hint for a custom selection\.'
  key Enter
  expect '►\[X\] Compiler◄'
}
# From the base-directory page, the last one: install into the new $WORK/target.
install_new_target() {
  expect 'QX21 base directory'
  key Enter
  expect "Directory $WORK/target does not exist\\."
  key Enter
  expect 'Thank you for using Orvane!'
}
to_type_page() {
  key M-i
  expect 'Welcome to'
  expect 'Orvane v2\.1 Build 279'
  key Enter
  expect 'Select installation type'
}

# The sample product, as the README's run command sets it up, in DIR with the target TARGET.
sample_product() { # DIR TARGET
  local root build
  root=$(cd "$(dirname "$0")/../.." && pwd)
  build=$(cd "$(dirname "$PROG")/../.." && pwd)
  if [ ! -f "$build/demo/compiler.rar" ] || [ ! -f "$build/tools/patchd/patchd.exe" ]; then
    echo "the sample product is not built: skipped"
    exit 77
  fi
  cp -r "$root/demo/product" "$1"
  cp "$build"/demo/*.rar "$build/tools/patchd/patchd.exe" "$1/"
  sed -i "s|/opt/orvane21|$2|g" "$1/install.dat"
}
# Everything selected, the documentation from the product's folder, up to the question
# whether to create the target.
sample_wizard() { # TARGET
  to_type_page
  key Up
  expect 'Installs every component'
  key Enter
  expect 'QX21 base directory \(from /\)'
  expect 'Documentation sources'
  key Tab
  key Tab
  typetext docsrc
  key Enter
  expect "Directory $1 does not exist\."
}

# The sample product with an update tool that takes two seconds, installed into TARGET up
# to the start of the run.
slow_sample_run() { # TARGET
  sample_product "$WORK/product" "$1"
  printf '#!/bin/sh\nsleep 2\necho "Update Complete!"\n' > "$WORK/product/patchd.exe"
  chmod +x "$WORK/product/patchd.exe"
  start "$WORK/product" "$PROG" 25
  expect 'licence\.txt'
  sample_wizard "$1"
  key Enter
}

# --- scenarios ---
scenario_startup() { # ROWS
  start_app "$1"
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
  abort_wizard 'Welcome to'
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
  start_app "$1"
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
  abort_wizard 'QX21 base directory'
  quit
}

scenario_abort() {
  start_app 25
  key M-i
  expect 'Welcome to'
  esc
  expect 'Abort installation\?'
  esc
  gone 'Abort installation\?'
  expect 'Welcome to'
  key Enter
  expect 'Select installation type'
  click_on 'Abort' 1
  expect 'Abort installation\?'
  expect 'OK.*Cancel'
  click_on 'Cancel' 1
  gone 'Abort installation\?'
  expect 'Select installation type'
  click_on 'Abort' 1
  expect 'Abort installation\?'
  key Enter
  gone 'Select installation type'
  absent 'installation log'
  [ ! -e "$WORK/target" ] || fail "abort touched the disk"
  quit
}

scenario_custom() {
  start_app 25
  to_custom_page
  expect 'Select components to install'
  expect '\[X\] Tools'
  expect 'Drive space required: 380 KiB'
  expect 'Selected item has 2 subitems of which 2 are tagged'
  # Space toggles the focused row.
  key Space
  expect '►\[ \] Compiler◄'
  expect 'Drive space required: 80 KiB'
  expect 'Selected item has 2 subitems of which 0 are tagged'
  # A click on the marker toggles; a click on the text only focuses.
  click_on '[X] Tools' 1
  expect '►\[ \] Tools◄'
  expect 'Drive space required: 0 KiB'
  click_on '[ ] Compiler' 6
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
  abort_wizard 'Select components'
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
  abort_wizard 'Create directories'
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
  local x y
  start_app 25
  key M-i
  expect 'Welcome to'
  # Larger: the desktop, the status line and the windows follow; the wizard is centred.
  resize 132 50
  expect_line 50 '^ Alt-X Exit +Alt-I Install +Alt-R ReadMe'
  expect_line 49 '^└◄.*►$'
  read -r x y <<< "$(pos 'Welcome to')"
  ((x == 37 && y >= 19 && y <= 21)) || fail "the wizard is not centred: 'Welcome to' at $x,$y"
  key Enter
  expect 'Select installation type'
  # Too small: one message instead of the screen, and keys do nothing.
  resize 60 18
  expect 'The terminal is too small'
  absent 'Select installation type'
  key Enter
  key Down
  # Large enough again: the page as it was, and the wizard goes on.
  resize 80 24
  expect 'Select installation type'
  gone 'too small'
  expect '\(•\) Everything that.s Free'
  expect_line 24 '^ Alt-X Exit'
  key Down
  expect 'Hint for a custom selection\.'
  key Enter
  expect 'Select components to install'
  resize 80 50
  expect_line 50 '^ Alt-X Exit'
  key Space
  expect '►\[ \] Compiler◄'
  key Space
  key M-n
  install_new_target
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
  local d="$WORK/product" t="$WORK/orvane21"
  sample_product "$d" "$t"
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  sample_wizard "$t"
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

# Nested component dialogs and the abort confirmation, each closed five times: the page
# comes back on top with the keyboard every time, and the wizard still completes.
scenario_nested() {
  local i
  start_app 25
  to_custom_page
  for i in 1 2 3 4 5; do
    key Enter
    expect '►\[X\] Compiler binaries◄'
    if ((i % 2)); then esc; else key M-b; fi
    gone 'Compiler binaries'
    expect '►\[X\] Compiler◄'
    expect 'Drive space required: 380 KiB'
  done
  for i in 1 2 3 4 5; do
    esc
    expect 'Abort installation\?'
    if ((i % 2)); then esc; else
      key Tab
      key Enter
    fi
    gone 'Abort installation\?'
    expect 'Select components to install'
    expect '►\[X\] Compiler◄'
  done
  # The page still has the keyboard, accelerators included.
  key Down
  expect '►\[X\] Tools◄'
  key M-n
  install_new_target
  quit
}

# The scroll bars show where the view is: a small thumb at the top, at the bottom after
# Ctrl-PgDn; the horizontal one at the right after End, where the longest line ends in
# the last column.
scenario_scrollbar() {
  local d="$WORK/app" i
  setup_dir "$d" "$WORK/target" '\QX21'
  {
    echo "Licence line 1"
    echo "Licence line 2 $(printf 'w%.0s' $(seq 1 150))END"
    for i in $(seq 3 100); do echo "Licence line $i"; done
  } > "$d/licence.txt"
  start "$d" "$PROG" 25
  expect 'Licence line 20'
  # Column 80, rows 4 to 23: the arrows, and the thumb as blanks between shaded cells.
  expect_column 80 4 23 "▲   ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▼"
  key Down
  expect 'Licence line 21'
  expect_column 80 4 23 "▲   ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▼"
  key C-NPage
  expect 'Licence line 100'
  expect_column 80 4 23 "▲▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒   ▼"
  key C-Home
  expect 'Licence line 1 '
  # The horizontal bar on row 24: the thumb (about half) at the left, then at the right.
  line 24 | grep -qE '^└◄ {30,}▒{30,}►' || fail "horizontal thumb not at the left: $(line 24)"
  key End
  expect 'wwwwEND│?$'
  [ "$(line 5 | sed 's/│$//' | grep -o 'END$')" = END ] || fail "the longest line does not end in the last column: $(line 5)"
  line 24 | grep -qE '^└◄▒{30,} {30,}►' || fail "horizontal thumb not at the right: $(line 24)"
  quit
}

# Up and Down stay in the radio group, round from the last type to the first and back;
# only Tab leaves it.
scenario_radio() {
  start_app 25
  to_type_page
  expect '\(•\) Everything that.s Free'
  key Down
  expect '\(•\) Custom selection'
  key Down
  expect '\(•\) Everything  '
  expect 'Hint for everything\.'
  key Up
  expect '\(•\) Custom selection'
  expect 'Hint for a custom selection\.'
  key Up
  key Up
  expect '\(•\) Everything  '
  # Up on the first type: the last one, not the Abort button.
  key Up
  expect '\(•\) Custom selection'
  key Enter
  expect 'Select components to install'
  absent 'Abort installation'
  key M-p
  expect '\(•\) Custom selection'
  key Tab
  expect '► *Prev *◄'
  key Down
  expect '\(•\) Custom selection'
  abort_wizard 'Select installation type'
  quit
}

# The hints of the status line are buttons too.
scenario_statusclick() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  start "$d" "$PROG" 25
  expect 'Licence text line 2'
  click_on 'Alt-R ReadMe' 2
  expect 'Readme second line'
  expect_line 2 'readme\.txt'
  click_on 'Alt-I Install' 8
  expect 'Welcome to'
  # Beside a modal dialog the hints do nothing.
  click_on 'Alt-X Exit' 1
  expect 'Welcome to'
  abort_wizard 'Welcome to'
  click_on 'Alt-X Exit' 1
  expect '__EXIT=0'
}

# UTF-8 text: a line cut at 255 bytes inside a character keeps its other characters, and
# End scrolls by screen columns, so the widest line ends in the last column.
scenario_utf8() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/target" '\QX21'
  { printf 'c%.0s' $(seq 1 254); printf '\xc3\xa9tail\n'; printf 'Licence second line\n'; } > "$d/licence.txt"
  { printf 'Readme \xc3\xa9t\xc3\xa9\n'; printf '\xc3\xa9%.0s' $(seq 1 120); printf 'END\n'; printf 'b%.0s' $(seq 1 100); printf '\n'; } \
    > "$d/readme.txt"
  start "$d" "$PROG" 25
  expect 'Licence second line'
  expect '│cccccccccc'
  key End
  # The longest line is 254 columns; its last "c" stands in the last column, and the
  # character cut in two is not shown as two others.
  expect_line 4 '^│c{78}▲$'
  absent '├'
  key M-r
  expect 'Readme été'
  absent '├'
  key End
  # 123 columns wide (243 bytes): End moves 45 columns, and END ends in column 79.
  expect_line 5 '^│é{75}END ?$'
  quit
}

# The readme and licence windows keep their order whatever opens and closes over them.
scenario_winorder() {
  local d="$WORK/app" i
  setup_dir "$d" '/q' '\QX21'
  start "$d" "$PROG" 25
  expect 'Licence text line 2'
  key M-r
  expect_line 2 'readme\.txt'
  for i in 1 2 3; do
    key M-i
    expect 'Welcome to'
    abort_wizard 'Welcome to'
    expect_line 2 'readme\.txt'
  done
  # An error box, twice.
  key M-i
  expect 'Welcome to'
  key Enter
  expect 'Select installation type'
  key Enter
  expect 'QX21 base directory'
  key End
  key BSpace
  typetext 'a;b'
  for i in 1 2; do
    key Enter
    expect 'invalid directory name'
    key Enter
    gone 'invalid directory name'
    expect 'QX21 base directory'
  done
  abort_wizard 'QX21 base directory'
  expect_line 2 'readme\.txt'
  # F6 brings the licence up; it stays up.
  key F6
  expect_line 2 'licence\.txt'
  for i in 1 2; do
    key M-i
    expect 'Welcome to'
    abort_wizard 'Welcome to'
    expect_line 2 'licence\.txt'
  done
  quit
}

# Linux: before the run the selection is compared with the free space of the target's
# file system. No returns to the last page; an abort then takes away the directory that
# "Create it?" made, and an installation keeps only its own.
scenario_freespace() {
  local d="$WORK/app"
  setup_dir "$d" "$WORK/new/deep" '\QX21'
  echo '[C]@P@Huge@' >> "$d/install.dat"
  echo '[C1]D@P@Huge part@2000000000@huge@' >> "$d/install.dat"
  start "$d" "$PROG" 25
  expect 'licence\.txt'
  to_type_page
  key Enter
  expect 'QX21 base directory'
  key Enter
  expect "Directory $WORK/new/deep does not exist\."
  key Enter
  # 2000000380 KiB, rounded up.
  expect 'Not enough free space: 1953126 MiB required, [0-9]+ MiB'
  expect 'available\. Install anyway\?'
  key Tab
  key Enter
  gone 'Not enough free space'
  expect 'QX21 base directory'
  expect 'Prev +Install +Abort'
  [ -d "$WORK/new/deep" ] || fail "Create it? made no directory"
  abort_wizard 'QX21 base directory'
  [ ! -e "$WORK/new" ] || fail "the abort left the directories the wizard made"

  # Created, abandoned for another one, and that one installed into.
  to_type_page
  key Enter
  expect "$WORK/new/deep"
  key Enter
  expect "Directory $WORK/new/deep does not exist\."
  key Enter
  expect 'Not enough free space'
  key Tab
  key Enter
  expect 'QX21 base directory'
  key End
  key BSpace
  key BSpace
  key BSpace
  key BSpace
  typetext other
  expect "$WORK/new/other"
  key Enter
  expect "Directory $WORK/new/other does not exist\."
  key Enter
  expect 'Not enough free space'
  key Enter
  expect 'Thank you for using Orvane!'
  [ -f "$WORK/new/other/qxinst.log" ] || fail "no installation after Yes"
  [ ! -e "$WORK/new/deep" ] || fail "the abandoned directory was left"
  quit
}

# Progress during a run: items counted, the file in hand, and Esc or Ctrl-C ask before
# anything stops. The update tool here takes its time, so the run can be caught.
scenario_progress() {
  local t="$WORK/orvane21"
  slow_sample_run "$t"
  expect 'Installation in progress'
  expect '\+ Applying update file fix1\.upd'
  expect '6 of 7 items, 85 %'
  expect 'src/rtl/fix1\.upd'
  esc
  expect 'Abort installation\?' 20
  key Tab
  key Enter
  gone 'Abort installation\?'
  expect 'Thank you for using Orvane!' 30
  gone 'Installation in progress'
  expect 'installation log'

  # Again (the type stays Everything), stopped by Ctrl-C, and kept going.
  to_type_page
  expect 'Installs every component'
  key Enter
  expect 'QX21 base directory'
  expect 'docsrc'
  key Enter
  expect "Directory $t exists\."
  key Enter
  # A question in the middle of the run, answered over the progress box.
  expect 'notes\.txt already'
  key Enter
  gone 'already'
  expect '\+ Applying update file fix1\.upd'
  key C-c
  expect 'Abort installation\?' 20
  esc
  gone 'Abort installation\?'
  expect 'Thank you for using Orvane!' 30
  # Installed over the first run, the symbolic link exists already: one failed action.
  expect '│ *Installation complete, but 1 actions failed; see the *│'
  key Enter
  gone '│ *Installation complete, but 1 actions failed; see the *│'
  key M-x
  expect '__EXIT=3' 20
}

# No colour when NO_COLOR is set, whatever its value: focus and state in characters.
scenario_nocolor() {
  local d="$WORK/app" sgr
  setup_dir "$d" "$WORK/target" '\QX21'
  E2E_TERM=tmux-256color start "$d" "$PROG" 25 NO_COLOR=
  expect 'licence\.txt'
  key M-i
  expect '► *Next *◄'
  sgr=$($T capture-pane -p -e -t t | grep -oE $'\e\\[[0-9;]*m' | sort -u | tr '\n' ' ')
  if grep -qE '\[(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38|48)(;|m)' <<< "$sgr"; then
    fail "colours on a NO_COLOR screen: $(cat -v <<< "$sgr")"
  fi
  esc
  expect 'Abort installation\?'
  key Enter
  quit
}

# A readme or licence that cannot be read says so; --help and --version need no screen.
scenario_texts() {
  local d="$WORK/app" out rc
  setup_dir "$d" "$WORK/target" '\QX21'
  rm "$d/licence.txt" "$d/readme.txt"
  start "$d" "$PROG" 25
  expect 'Cannot open licence\.txt: No such file or directory'
  key M-r
  expect 'Cannot open readme\.txt: No such file or directory'
  quit
  for opt in --help --version; do
    out=$("$PROG" "$opt" </dev/null 2>&1)
    rc=$?
    ((rc == 0)) || fail "$opt: exit status $rc"
    case "$opt" in
      --help) [[ "$out" == *"Usage: install"* && "$out" == *install.dat* ]] || fail "--help printed: $out" ;;
      --version) [[ "$out" == *"Orvane v2.1"* ]] || fail "--version printed: $out" ;;
    esac
  done
  out=$("$PROG" --nonsense </dev/null 2>&1)
  rc=$?
  ((rc == 2)) || fail "an unknown option gave exit status $rc"
  [[ "$out" == *"unknown argument '--nonsense'"* ]] || fail "an unknown option printed: $out"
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

# Esc during a run, confirmed: the run stops once the action in hand is done and leaves a
# true record; the program later ends with 3.
scenario_cancel() {
  local t="$WORK/orvane21" f
  slow_sample_run "$t"
  expect '\+ Applying update file fix1\.upd'
  esc
  expect 'Abort installation\?' 20
  key Enter
  gone 'Abort installation\?'
  expect 'Installation cancelled\.' 30
  gone 'Installation in progress'
  expect 'Thank you for using Orvane!'
  absent 'Installation complete'
  [ "$(tail -n 7 "$t/qxinst.log" | head -n 2 | tr '\n' '|')" = '|Installation cancelled.|' ] ||
    fail "qxinst.log does not end with the cancel line: $(tail -n 7 "$t/qxinst.log")"
  [ "$(tail -n 1 "$t/qxinst.log")" = 'Thank you for using Orvane!' ] || fail "qxinst.log lacks the summary"
  grep -qx 'Update Complete!' "$t/qxinst.log" || fail "the update in hand was not finished"
  [ ! -e "$t/doc" ] || fail "the run went on after the cancel: the manuals were copied"
  grep -q 'Manuals' "$t/FileList.txt" && fail "FileList.txt lists the manuals that were never copied"
  grep -qx 'End of log' "$t/FileList.txt" || fail "FileList.txt is incomplete"
  # Every file listed is there (an applied update file is removed, as in every run).
  while IFS= read -r f; do
    [[ -e "$f" || "$f" == *.upd ]] || fail "FileList.txt lists $f, which is not there"
  done < <(sed -n 's/^ \(Unp\|Cpy\|Dir\) //p' "$t/FileList.txt")
  key M-x
  expect '__EXIT=3' 20
}

# The wizard's answers recorded with --record when the installation starts, then replayed
# with --answers into the same place after the first installation is gone: the same
# FileList.txt. A custom selection on install; drive and name case on install32.
scenario_record() {
  local d="$WORK/product" t="$WORK/orvane21"
  sample_product "$d" "$t"
  cp "$PROG" "$PROG32" "$(dirname "$PROG")/../../tools/lnkhelp/lnkhelp.dll" "$d/"
  $T new-session -d -s t -x 80 -y 25 \
    "cd '$d' && LANG=C.UTF-8 TERMINFO='$TI' TERM=tmux-mono ./install --record '$WORK/rec.ini' 2>'$WORK/stderr'; echo __EXIT=\$?; sleep 600"
  expect 'licence\.txt'
  to_type_page
  key Down
  expect 'Lets you tick each component'
  key Enter
  expect '►\[\?\] Runtime library◄'
  key Space
  expect '►\[X\] Runtime library◄'
  key Down
  key Space
  expect '►\[ \] Documentation◄'
  key M-n
  expect 'QX21 base directory \(from /\)'
  expect 'Directory with your runtime sources'
  absent 'Documentation sources'
  [ ! -e "$WORK/rec.ini" ] || fail "the answers were recorded before the installation started"
  key Enter
  expect "Directory $t does not exist\."
  key Enter
  expect 'Thank you for using Orvane!' 60
  quit
  grep -qx 'Type=custom' "$WORK/rec.ini" && grep -qx "BaseDir=$t" "$WORK/rec.ini" && grep -qx 'BC=yes' "$WORK/rec.ini" &&
    grep -qx 'CA=no' "$WORK/rec.ini" && grep -qx 'BC=sources/rtl' "$WORK/rec.ini" && grep -qx 'CreateDir=yes' "$WORK/rec.ini" ||
    fail "recorded: $(cat "$WORK/rec.ini")"
  grep -q 'return 211;' "$t/src/rtl/core.c" || fail "the update was not part of the selection"
  mv "$t/FileList.txt" "$WORK/FileList.first"
  rm -rf "$t"
  (cd "$d" && ./install --answers "$WORK/rec.ini" >"$WORK/replay.out" 2>&1) || fail "replay: $(cat "$WORK/replay.out")"
  diff "$WORK/FileList.first" "$t/FileList.txt" >&2 || fail "the replay's FileList.txt differs"

  # install32: D:, mixed case, the manuals' sources typed in. The same pane, the server kept.
  local c="$WORK/c"
  mkdir -p "$c"
  $T respawn-pane -k -t t \
    "cd '$d' && INSTALL32_DRIVES='C=$c;D=$d' INSTALL32_STARTMENU='C:\\Users\\tester\\Start Menu' LANG=C.UTF-8 TERMINFO='$TI' TERM=tmux-mono ./install32 --record '$WORK/rec32.ini' 2>'$WORK/stderr'; echo __EXIT=\$?; sleep 600"
  expect 'licence\.txt'
  to_type_page
  key Enter
  expect 'Select drive to install to'
  key Down
  expect '►D: '
  key Enter
  expect 'Create directories'
  key Down
  key Down
  expect '\(•\) Mixed case'
  key Enter
  expect 'QX21 base directory \(without driveletter\)'
  expect 'Documentation sources'
  key Tab
  typetext docsrc
  key Enter
  expect 'Directory D:\\ORVANE21 does not exist\.'
  key Enter
  expect 'Thank you for using Orvane!' 60
  quit
  # Written as install32 writes its text files, with CR LF.
  tr -d '\r' < "$WORK/rec32.ini" > "$WORK/rec32.txt"
  grep -qx 'Drive=D' "$WORK/rec32.txt" && grep -qx 'NameCase=mixed' "$WORK/rec32.txt" && grep -qx 'CA=docsrc' "$WORK/rec32.txt" ||
    fail "recorded for install32: $(cat "$WORK/rec32.txt")"
  [ -f "$d/Orvane21/Bin/Qx.cmd" ] || fail "install32: no D:\\Orvane21\\Bin\\Qx.cmd"
  mv "$d/Orvane21/FileList.txt" "$WORK/FileList32.first"
  rm -rf "$d/Orvane21" "$c/Users"
  (cd "$d" && INSTALL32_DRIVES="C=$c;D=$d" INSTALL32_STARTMENU='C:\Users\tester\Start Menu' \
     ./install32 --answers "$WORK/rec32.ini" >"$WORK/replay.out" 2>&1) || fail "install32 replay: $(cat "$WORK/replay.out")"
  diff "$WORK/FileList32.first" "$d/Orvane21/FileList.txt" >&2 || fail "the install32 replay's FileList.txt differs"
}

case "$SCENARIO" in
  sample) scenario_sample ;;
  record) scenario_record ;;
  nested) scenario_nested ;;
  scrollbar) scenario_scrollbar ;;
  radio) scenario_radio ;;
  statusclick) scenario_statusclick ;;
  utf8) scenario_utf8 ;;
  winorder) scenario_winorder ;;
  freespace) scenario_freespace ;;
  progress) scenario_progress ;;
  cancel) scenario_cancel ;;
  nocolor) scenario_nocolor ;;
  texts) scenario_texts ;;
  startup24) scenario_startup 24 ;;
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
