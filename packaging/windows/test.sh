#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's tests under Wine (./dev windows-test), on the build that
# packaging/windows/build.sh left in build-windows/:
#   1. every test program of tests/windows.cmake, run by wine64, with their
#      Python servers on the Linux side (tests/support/scriptgate.py);
#   2. the real programs on a virtual screen with a window manager and a tray:
#      the first start shows the window and writes the settings into Wine's
#      registry, "homeflagc publish" uploads the page to a local FTP server,
#      /AUTOSTART starts hidden with an icon in the tray, the end of the
#      session ends both with their settings saved;
#   3. the setup program installed silently, the uninstaller removing the
#      programs and the log-on start.
# Everything runs in a Wine prefix, an X server and servers of its own on
# 127.0.0.1, all gone at the end. Needs xvfb, openbox, trayer, xdotool,
# x11-utils and python3-pyftpdlib besides the tools of build-deps.sh.
#   packaging/windows/test.sh [--screenshot FILE]   (a PNG of the window)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_WINDOWS_DIR:-$ROOT/build-windows}
SUPPORT=$ROOT/tests/support
SCREENSHOT=
if [ "${1:-}" = --screenshot ]; then
  SCREENSHOT=$(realpath -m "${2:?--screenshot needs a file name}")
fi

FAILED=0
PASSED=0
pass() { PASSED=$((PASSED + 1)); printf 'PASS   : %s\n' "$*"; }
fail() { FAILED=$((FAILED + 1)); printf 'FAIL!  : %s\n' "$*"; }
die() { echo "windows-test: $*" >&2; exit 1; }

for tool in wine Xvfb openbox trayer xdotool xwininfo makensis; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done
[ -f "$BUILD/app/homeflag.exe" ] || die "no Windows build in $BUILD (packaging/windows/build.sh)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/homeflag-wine.XXXXXX")
PIDS=()
cleanup() {
  # Wine's own processes first (they hold the X server), then ours.
  WINEPREFIX=$WORK/prefix wineserver -k 2>/dev/null || true
  local pid
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap "exit 1" INT TERM

# The machine's proxies must not divert loopback traffic; Wine stays quiet
# and asks for no Mono or Gecko.
unset http_proxy https_proxy ftp_proxy all_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY
# A crash ends the program instead of waiting in Wine's debugger.
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export LANG=${HOMEFLAG_TEST_LANG:-C.UTF-8}

# A screen with a window manager and an XEmbed tray, where Wine docks the
# notification area's icons.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || die "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"
openbox >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
trayer --edge top --align right --widthtype request --height 24 >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)

# The prefix needs the display when it is made, else no window can be
# created in it later.
echo "== Making a Wine prefix"
wine wineboot -i >"$WORK/wineboot.log" 2>&1 || die "wineboot failed: $(tail "$WORK/wineboot.log")"
wineserver -w

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 5; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

# One Python fixture server of tests/support; its port into the variable
# named first.
start_server() {
  local var=$1 name=$2 out=$WORK/$2.port
  shift 2
  /usr/bin/python3 "$SUPPORT/$name.py" "$@" >"$out" 2>"$WORK/$name.log" &
  PIDS+=($!)
  wait_for 15 grep -q '^PORT ' "$out" || die "$name did not start: $(cat "$WORK/$name.log")"
  printf -v "$var" '%s' "$(sed -n 's/^PORT //p' "$out")"
}

# ---- 1. the test programs --------------------------------------------------
echo "== Test programs"
# The test servers are Python scripts of Linux: the gate starts them for the
# Windows programs, which cannot start Linux programs themselves.
start_server gate_port scriptgate
export HOMEFLAG_TEST_GATE=$gate_port
# The functions of a program that runs only some of them under Wine: in
# test_net the rows with names in the Windows code page do not come through
# Wine's file names, and a later function waits without end.
test_selection() {
  case $1 in
  test_net)
    printf '%s\n' excluded firstPublic chooseIPv6 adapterIPv6Look serverNames remoteModes \
      uploadMethod remotePaths remoteUrls sftpArguments 'upload:active, login folder' \
      'upload:passive, login folder' 'upload:active, sub-directory' \
      'upload:passive, absolute directory' 'upload:name with path' ;;
  esac
}
for test in "$BUILD"/tests/test_*.exe; do
  name=$(basename "$test" .exe)
  mapfile -t selection < <(test_selection "$name")
  # Qt Test writes to a file: a console program's output under Wine may not
  # reach a pipe.
  if (cd "$BUILD/tests" && wine "$test" "${selection[@]}" -o "Z:$WORK/$name.txt,txt" >"$WORK/$name.log" 2>&1); then
    pass "$name ($(grep -o 'Totals: [0-9]* passed, [0-9]* failed' "$WORK/$name.txt" | tail -1))"
  else
    fail "$name"
    cat "$WORK/$name.txt" "$WORK/$name.log" 2>/dev/null || true
  fi
done

# ---- 2. the programs on the screen ------------------------------------------
echo "== The programs"
APP=$BUILD/app
REG_KEY='HKCU\Software\Quillsoft Software\Homeflag'
reg_value() { wine reg query "$REG_KEY" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
homeflag_window() { xdotool search --onlyvisible --name '^Homeflag$'; }
# Wine's processes of this prefix only.
homeflag_running() {
  local pid
  for pid in $(pgrep -f 'homeflag\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
# The program's icon in the notification area: Wine gives every window an X
# window, the hidden ones unmapped, and Qt's icon has a window of its own.
# (trayer's own child window is there without any icon.)
tray_icon() { xwininfo -root -tree | grep -q '"QTrayIconMessageWindow": ("homeflag.exe"'; }
# The end of the session, as Windows ends it: every top-level window is asked
# (WM_QUERYENDSESSION) and told (WM_ENDSESSION), the hidden ones too. With
# --shutdown, since "wineboot --end-session" alone goes on as a new log-on:
# it runs the Run key's entries, and Homeflag's own log-on start would bring
# up a new hidden copy right after the old one ended.
end_session() {
  wine wineboot --end-session --shutdown >/dev/null 2>&1 || true
  local i
  for ((i = 0; i < 150; i++)); do
    homeflag_running || return 0
    sleep 0.2
  done
  return 1
}

(cd "$APP" && wine homeflag.exe >"$WORK/first.log" 2>&1 &)
if wait_for 60 homeflag_window; then
  pass "first start: the window shows"
  if [ -n "$SCREENSHOT" ]; then
    sleep 2 # the first paint
    window=$(homeflag_window | head -1)
    if command -v import >/dev/null && import -window "$window" "$SCREENSHOT"; then
      echo "Screenshot: $SCREENSHOT"
    else
      echo "No screenshot: ImageMagick's import is missing"
    fi
  fi
else
  fail "first start: no window"
  cat "$WORK/first.log"
fi
if end_session; then
  pass "end of session: the window program ended"
else
  fail "end of session: the window program still runs"
fi
if [ -n "$(reg_value UpdateType)" ]; then
  pass "settings in Wine's registry under $REG_KEY"
else
  fail "no settings under $REG_KEY"
  wine reg query "$REG_KEY" || true
fi

# One publication from the console program: the address from a local
# IP-report service, the page to a local FTP server.
mkdir -p "$WORK/ftp" "$WORK/page"
printf '<p>Heim: %%IP%%</p>\n' >"$WORK/page/wrapper.html"
start_server ftp_port ftpserver --home "$WORK/ftp" --log "$WORK/ftp.commands"
printf '{"status": 200, "body": "%s"}' "$(printf '84.1.2.3\n' | base64)" >"$WORK/report.json"
start_server http_port httpserver --reply "$WORK/report.json" --log "$WORK/http.requests"
config() { (cd "$APP" && wine homeflagc.exe config set "$1" "$2" >>"$WORK/config.log" 2>&1); }
config server "127.0.0.1:$ftp_port" && config user tester && config wrapper "Z:$WORK/page/wrapper.html" &&
  config remote-name ip.html && config access lan && config update timer &&
  printf 'secret\n' | (cd "$APP" && wine homeflagc.exe config set password - >>"$WORK/config.log" 2>&1) ||
  fail "config set: $(cat "$WORK/config.log")"
wine reg add "$REG_KEY" /v IpReportUrl /d "http://127.0.0.1:$http_port/" /f >/dev/null 2>&1
if (cd "$APP" && wine homeflagc.exe publish >"$WORK/publish.log" 2>&1) &&
   grep -q 'Heim: 84.1.2.3' "$WORK/ftp/ip.html" 2>/dev/null; then
  pass "homeflagc publish: the page is on the FTP server"
else
  fail "homeflagc publish: $(tr -d '\r' <"$WORK/publish.log")"
fi
# The history and the status, from the state folder in the local profile.
(cd "$APP" && wine homeflagc.exe history >"$WORK/history.log" 2>&1) || true
(cd "$APP" && wine homeflagc.exe status >"$WORK/status.log" 2>&1) || true
if [ -n "$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Homeflag/history.jsonl')" ] &&
   grep -q '84\.1\.2\.3' "$WORK/history.log" && grep -q '84\.1\.2\.3' "$WORK/status.log"; then
  pass "homeflagc history and status: the publication, kept in %LOCALAPPDATA%\\Homeflag"
else
  fail "homeflagc history and status: $(tr -d '\r' <"$WORK/history.log") $(tr -d '\r' <"$WORK/status.log")"
fi

# The log-on start: hidden, with its icon in the tray; only then can the end
# of the session find the program's windows.
(cd "$APP" && wine homeflag.exe /AUTOSTART >"$WORK/autostart.log" 2>&1 &)
if wait_for 60 homeflag_running && wait_for 60 tray_icon; then
  if homeflag_window >/dev/null; then
    fail "/AUTOSTART: the window shows"
  else
    pass "/AUTOSTART: in the tray, no window"
  fi
else
  fail "/AUTOSTART: no icon in the tray"
  cat "$WORK/autostart.log"
fi
if end_session; then
  pass "end of session: the hidden program ended"
else
  fail "end of session: the hidden program still runs"
  # Ended by force, or the setup program's wait below would wait for it.
  wine taskkill /f /im homeflag.exe >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
fi

# ---- 3. the setup program ---------------------------------------------------
echo "== The setup program"
setup=$(ls -t "$BUILD"/Homeflag-*-setup.exe 2>/dev/null | head -1)
if [ -z "$setup" ]; then
  fail "no setup program in $BUILD"
else
  installed=$WINEPREFIX/drive_c/Program\ Files/Homeflag
  run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
  if wine "$setup" /S >"$WORK/setup.log" 2>&1 && wineserver -w &&
     [ -f "$installed/homeflag.exe" ] && [ -f "$installed/homeflagc.exe" ] &&
     [ -f "$installed/platforms/qwindows.dll" ]; then
    pass "setup /S: installed into Program Files"
    if (cd /tmp && wine "$installed/homeflagc.exe" --version 2>&1 | tr -d '\r' | grep -q '^Homeflag '); then
      pass "the installed homeflagc starts"
    else
      fail "the installed homeflagc does not start"
    fi
    wine reg add "$run_key" /v Homeflag /d "\"C:\\Program Files\\Homeflag\\homeflag.exe\" /AUTOSTART" /f >/dev/null 2>&1
    # The uninstaller runs from a copy of itself, so that it can remove its
    # own file: wineserver -w waits for that copy.
    wine "$installed/uninstall.exe" /S >"$WORK/uninstall.log" 2>&1 || true
    wineserver -w
    if [ ! -e "$installed/homeflag.exe" ] && ! wine reg query "$run_key" /v Homeflag >/dev/null 2>&1; then
      pass "uninstall /S: programs and log-on start gone"
    else
      fail "uninstall /S left $(ls "$installed" 2>/dev/null | tr '\n' ' ')"
    fi
  else
    fail "setup /S did not install: $(cat "$WORK/setup.log")"
  fi
fi

echo "Windows tests: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
