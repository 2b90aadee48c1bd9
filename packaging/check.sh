#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks it the way a Debian system meets it:
# lintian, desktop-file-validate and appstreamcli on its files; then it installs the package with
# apt, starts the installed program on an X server of its own, checks the window and everything
# the program printed, and removes the package again.
#
#   packaging/check.sh <build folder> <results file>
#
# Each check appends "pass <name>" or "fail <name>" to the results file (scripts/summary.mjs
# counts them). The package is installed only as root or with passwordless sudo, and only when no
# nolvara package is installed already (a person's own install is never touched); otherwise it is
# unpacked into a throwaway root and the program is started from there.
set -uo pipefail

build=$(cd "$1" && pwd)
results=$2
: >"$results"
work=$(mktemp -d "${TMPDIR:-/tmp}/nolvara-package-check.XXXXXX")
xvfb_pid=""
installed_by_us=""
sudo=""

record() { # pass|fail name [details]
  echo "$1 $2" >>"$results"
  if [ "$1" = pass ]; then echo "  ok    $2"; else echo "  FAIL  $2"; fi
  if [ -n "${3:-}" ]; then printf '%s\n' "$3" | head -n 30 | sed 's/^/        /'; fi
}
check() { # name command...: passes when the command succeeds; shows its output when it fails
  local name=$1 output
  shift
  if output=$("$@" 2>&1); then record pass "$name"; else record fail "$name" "$output"; fi
}

cleanup() {
  if [ -n "$installed_by_us" ] && dpkg-query -W -f='${Status}' nolvara 2>/dev/null | grep -q "ok installed"; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 purge -y -qq nolvara >"$work/remove.log" 2>&1 \
      || { echo "  the package could not be removed again:"; tail -n 20 "$work/remove.log"; }
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The package --------------------------------------------------------------------------
version=$(sed -n 's/^NOLVARA_VERSION:STRING=//p' "$build/CMakeCache.txt")
deb="$build/nolvara_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || [ ! -f "$deb" ]; then
  record fail "the Debian package is made" "$(tail -n 30 "$work/cpack.log")"
  exit 0
fi
record pass "the Debian package is made"

check "lintian finds no errors in the package" lintian --fail-on error "$deb"

unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
check "the desktop entry passes desktop-file-validate" desktop-file-validate "$unpacked/usr/share/applications/app.nolvara.desktop"
# The tree check also finds the desktop entry and the icon the metainfo names.
check "the AppStream metainfo passes appstreamcli validate" appstreamcli validate-tree --no-net "$unpacked"

# The archive made from the same install rules keeps its own layout: the program folder with the
# marker that lets it replace itself, and none of the package's /usr files.
archive_keeps_its_layout() {
  local top="nolvara-$version-linux-$(uname -m)" archive listing
  archive="$build/$top.tar.gz"
  rm -f "$archive"
  (cd "$build" && cpack -G TGZ) >"$work/cpack-tgz.log" 2>&1 || { tail -n 20 "$work/cpack-tgz.log"; return 1; }
  listing=$(tar -tzf "$archive" | sort)
  [ "$listing" = "$(printf '%s\n' "$top/nolvara" "$top/nolvara-archive-install")" ] || { echo "$listing"; return 1; }
  rm -f "$archive"
}
check "the archive keeps its program folder and its marker" archive_keeps_its_layout

# ---- Install --------------------------------------------------------------------------------
root=""
[ "$(id -u)" -eq 0 ] || sudo="sudo -n"
# One install of the package at a time on this machine (a lock file another user made is skipped).
{ exec 9>>"${TMPDIR:-/tmp}/nolvara-package-install.lock"; } 2>/dev/null && flock 9
if dpkg-query -W -f='${Status}' nolvara 2>/dev/null | grep -q "ok installed"; then
  echo "  (nolvara is installed on this machine already: the check runs from a throwaway root)"
  root="$unpacked"
elif [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
  echo "  (no root and no passwordless sudo: the check runs from a throwaway root)"
  root="$unpacked"
else
  installed_by_us=yes
  if DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "$deb" >"$work/install.log" 2>&1; then
    missing=""
    for f in /usr/bin/nolvara /usr/bin/nolvara-journal /usr/share/applications/app.nolvara.desktop \
      /usr/share/metainfo/app.nolvara.desktop.metainfo.xml /usr/share/man/man1/nolvara.1.gz \
      /usr/share/man/man1/nolvara-journal.1.gz /usr/share/doc/nolvara/copyright \
      /usr/share/icons/hicolor/scalable/apps/app.nolvara.svg; do
      [ -f "$f" ] || missing+=" $f"
    done
    for size in 16 22 24 32 48 64 128 256 512; do
      [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/app.nolvara.png" ] || missing+=" ${size}px icon"
    done
    if [ -z "$missing" ]; then record pass "the package installs with apt"; else record fail "the package installs with apt" "missing:$missing"; fi
  else
    record fail "the package installs with apt" "$(tail -n 30 "$work/install.log")"
  fi
fi
program="$root/usr/bin/nolvara"

# ---- The installed program ------------------------------------------------------------------
Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n 1 "$work/display")"

# A journal folder to resume: once the host watches it, the page has loaded and talked to the host.
mkdir -p "$work/journal" "$work/data/app.nolvara.desktop" "$work/run"
chmod 700 "$work/run"
printf '"%s"' "$work/journal" >"$work/data/app.nolvara.desktop/journal.json"
journal_inode=$(printf 'ino:%x' "$(stat -c %i "$work/journal")")

run_env=(env -u QT_LOGGING_RULES -u QT_QPA_PLATFORM DISPLAY="$display" XDG_DATA_HOME="$work/data"
  XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache")
# Root needs the web engine's sandbox off (a person never runs it as root); it says so once.
expected_notes='^$'
if [ "$(id -u)" -eq 0 ]; then
  run_env+=(QTWEBENGINE_DISABLE_SANDBOX=1)
  expected_notes='^Sandboxing disabled by user\.$'
fi

window_id=""
# Starts the program, waits for its window and for the journal to be open, checks the window
# with the given function, closes it as a person would and leaves its output in $work/stderr.
run_program() { # window-check extra-env...
  local inspect=$1 pid status=0
  shift
  window_id=""
  "${run_env[@]}" "$@" "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  for _ in $(seq 300); do
    grep -qs " $journal_inode " /proc/"$pid"/fdinfo/* && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # Looked up only now: the web view replaces the first native window while it sets itself up.
  for _ in $(seq 100); do
    window_id=$(xwininfo -display "$display" -root -children 2>/dev/null | awk '/"Nolvara": \("nolvara" "Nolvara"\)/ { print $1; exit }')
    [ -n "$window_id" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window_id" ] || ! grep -qs " $journal_inode " /proc/"$pid"/fdinfo/*; then
    echo "the program did not open its window and the journal (window: ${window_id:-none})"
    status=1
  elif ! "$inspect"; then
    status=1
  fi
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "the program did not end when its window was closed"
    status=1
  fi
  wait "$pid" || { echo "the program ended with status $?"; status=1; }
  return "$status"
}

window_is_nolvara_with_icon() {
  local props class
  props=$(xprop -display "$display" -id "$window_id" -f _NET_WM_ICON 32c ' = $0 by $1' _NET_WM_NAME WM_CLASS _NET_WM_ICON)
  class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/app.nolvara.desktop")
  printf '%s\n' "$props" | grep -qx '_NET_WM_NAME(UTF8_STRING) = "Nolvara"' || { echo "$props"; return 1; }
  printf '%s\n' "$props" | grep -qx '_NET_WM_ICON(CARDINAL) = 512 by 512' || { echo "no window icon: $props"; return 1; }
  # Docks group the window under the desktop entry whose StartupWMClass is the window's class.
  printf '%s\n' "$props" | grep -qx "WM_CLASS(STRING) = \"nolvara\", \"$class\"" || { echo "class is not $class: $props"; return 1; }
}
nothing_to_inspect() { :; }

quiet_start() {
  run_program window_is_nolvara_with_icon || return 1
  if grep -Ev "$expected_notes" "$work/stderr" | grep -q .; then
    echo "standard error held more than real problems:"
    cat "$work/stderr"
    return 1
  fi
}
check "the installed program opens the window \"Nolvara\" with its icon, quietly" quiet_start

# The person's own logging rules win over the program's: the web engine's report comes back.
persons_rules_win() {
  run_program nothing_to_inspect QT_LOGGING_RULES=qt.webenginecontext.info=true || return 1
  grep -q "Init Parameters" "$work/stderr" || { echo "no start-up report:"; cat "$work/stderr"; return 1; }
}
check "the person's QT_LOGGING_RULES bring the web engine's report back" persons_rules_win

# A real problem still reaches standard error: a window system that does not exist.
real_problems_reach_stderr() {
  if "${run_env[@]}" QT_QPA_PLATFORM=nowhere "$program" >"$work/stdout" 2>"$work/stderr"; then
    echo "the program started without a window system"
    return 1
  fi
  grep -q 'Could not find the Qt platform plugin "nowhere"' "$work/stderr" || { cat "$work/stderr"; return 1; }
}
check "real problems still reach standard error" real_problems_reach_stderr

if [ -n "$installed_by_us" ]; then
  removed() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 purge -y -qq nolvara >"$work/remove.log" 2>&1 \
      || { cat "$work/remove.log"; return 1; }
    if dpkg-query -W -f='${Status}' nolvara 2>/dev/null | grep -q "ok installed"; then echo "still installed"; return 1; fi
    local left
    left=$(ls /usr/bin/nolvara /usr/share/applications/app.nolvara.desktop /usr/share/doc/nolvara 2>/dev/null)
    [ -z "$left" ] || { echo "left behind: $left"; return 1; }
  }
  check "the package is removed cleanly" removed
fi
exit 0
