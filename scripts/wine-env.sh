# Sourced by the scripts: gives the Windows build a Wine prefix of its own
# inside its build folder, a virtual display, and Wine services that are
# already up, so that CTest does not wait for them after each test.
#   source scripts/wine-env.sh <build-dir>
wine_build=$(cd "$1" && pwd)
export WINEPREFIX=$wine_build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

if [[ -z ${DISPLAY:-} ]]; then
  exec {xvfb_fd}<> <(:)
  Xvfb -displayfd "$xvfb_fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -u "$xvfb_fd" xvfb_display
  export DISPLAY=:$xvfb_display
  trap 'wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
else
  trap 'wineserver -k 2>/dev/null || true' EXIT
fi

if [[ ! -f $WINEPREFIX/.orvalen-ready ]]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  # A crash ends the process at once instead of waiting in the debugger.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
  # Without a window manager the X11 driver waits 2 s for each closing window.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.orvalen-ready"
fi
wineserver -p
setsid wine cmd /c exit </dev/null >/dev/null 2>&1
