#!/usr/bin/env bash
# The Windows program under Wine, as a user runs it: quorrel.exe unpacked from the Windows zip
# into an empty folder and started from elsewhere. In every mode the "Quorrel" window shows an
# 800 x 600 client area with moving sprites, Right five times and S show the count 2500, F shows
# the frame rate, Escape ends the run with status 0 and options.ini is left as a Windows program
# writes it in text mode (CR LF line ends). A missing t1.png brings up its box and, once the box is
# closed, ends the run with status 1.
# Usage: windows_program.sh PACKAGE XPROBE MODE...
#   PACKAGE: the Windows zip (or a folder holding its files); XPROBE: the X probe;
#   MODE: opengl | directx | fullscreen | software | missing-picture
#   (fullscreen needs an 800 x 600 screen: the run starts without options.ini, so full screen on
#   the system's DirectDraw, and Xvfb cannot switch modes).
# Wine's launcher is $WINE (default /usr/lib/wine/wine64); WINEPREFIX must name a prefix.
# Wine's windows are X windows named by their titles: with no window manager, the X window of a
# top-level window is its client area (the frame is left to a manager), and a message box is a
# window titled by its caption, which the X probe finds and closes like any other.
set -u
package=$(realpath "$1")
xprobe=$(realpath "$2")
shift 2
wine=${WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/lib.sh"

# The folder a user unpacks the zip into: nothing in it but what the zip holds.
unpack_windows_package "$package" || exit 1
font="$game/font.tga"
# Started from another folder: the program finds its files through its own path.
cd "$work"
as_user=("$wine")

# wait_for TITLE: the window's geometry, waited for up to 60 s (a Windows program's first start
# under Wine is slow).
wait_for() { wait_for_window "$1" 60; }

# read_number Y LOOKS: the number the overlay at (10, Y) of the window shows (empty if none).
read_number() { "$xprobe" digits Quorrel 10 "$1" "$font" "$2"; }

# run_mode WHAT FULLSCREEN OPENGL: one run from start to Escape; options.ini is absent at the
# start when FULLSCREEN is "-" (the program's default: full screen, DirectX).
run_mode() {
  local what=$1 fullscreen=$2 opengl=$3 expected_fullscreen=$2 expected_opengl=$3
  local geometry x y width height count fps colourful
  rm -f "$game/options.ini"
  if [ "$fullscreen" = - ]; then
    expected_fullscreen=1 expected_opengl=0
  else
    windows_settings "$fullscreen" "$opengl" > "$game/options.ini"
  fi
  launch
  if geometry=$(wait_for Quorrel); then
    read -r x y width height <<< "$geometry"
    # Wine may show the window at its framed size first and shrink it to the client area a moment
    # later, when it finds no window manager: the size is read again until it settles (5 s).
    for _ in $(seq 50); do
      [ "${width}x$height" = 800x600 ] && break
      sleep 0.1
      geometry=$("$xprobe" geometry Quorrel 2>/dev/null) && read -r x y width height <<< "$geometry"
    done
    [ "${width}x$height" = 800x600 ] || fail "$what: client area is ${width}x$height"
    if [ "$expected_fullscreen" = 1 ]; then
      read_screen
      [ "$x $y $screen" = "0 0 800x600" ] || fail "$what: window at $x $y on a $screen screen, not covering it"
    fi
    # Sprites: colours over a black background, moving between two looks.
    colourful=$(colourful_pixels Quorrel)
    read -r sum1 colourful1 black1 _ <<< "$("$xprobe" colours Quorrel 0 0 800 600)"
    sleep 0.5
    read -r sum2 colourful2 _ _ <<< "$("$xprobe" colours Quorrel 0 0 800 600)"
    [ "$colourful" -gt 0 ] && [ "${colourful1:-0}" -gt 5000 ] && [ "${colourful2:-0}" -gt 5000 ] ||
      fail "$what: few sprite colours ($colourful, ${colourful1:-none}, ${colourful2:-none})"
    [ "${black1:-0}" -gt 50000 ] || fail "$what: no black background (${black1:-none} black pixels)"
    [ "${sum1:-x}" != "${sum2:-x}" ] || fail "$what: the frame did not change"

    # No overlay at first; Right five times and S: the count, 2500; F: the frame rate.
    [ -z "$(read_number 30 5)$(read_number 10 5)" ] || fail "$what: an overlay shows before S or F"
    "$xprobe" focus Quorrel
    for _ in 1 2 3 4 5; do xdotool key Right; sleep 0.1; done
    xdotool key s
    for _ in $(seq 20); do
      count=$(read_number 30 5)
      [ "$count" = 2500 ] && break
      sleep 0.2
    done
    [ "$count" = 2500 ] || fail "$what: the count overlay shows '$count', not 2500"
    xdotool key f
    for _ in $(seq 20); do
      fps=$(read_number 10 1)
      [ -n "$fps" ] && [ "$fps" -gt 0 ] && break
      sleep 0.2
    done
    [ -n "$fps" ] && [ "$fps" -gt 0 ] || fail "$what: no frame rate shown after F ('$fps')"
    echo "$what: count $count, $fps frames per second"
    xdotool key Escape
  else
    fail "$what: no window titled Quorrel appeared ($(head -c 500 "$work/stderr"))"
  fi
  finish
  [ "$status" = 0 ] || fail "$what: Escape ended the run with status $status ($(head -c 500 "$work/stderr"))"
  cmp -s "$game/options.ini" <(windows_settings "$expected_fullscreen" "$expected_opengl") ||
    fail "$what: options.ini is $(od -An -c "$game/options.ini" 2>/dev/null | tr -s ' \n' ' ' | head -c 300)"
}

# missing_picture: t1.png gone, its box comes, its text goes to standard error; closing the box
# ends the run with status 1 and the settings file stays as it was.
missing_picture() {
  local what="missing t1.png" before
  mv "$game/t1.png" "$work/t1.png"
  windows_settings 0 0 > "$game/options.ini"
  before=$(listing)
  launch
  if wait_for "Couldn't load t1.png" > /dev/null; then
    "$xprobe" close "Couldn't load t1.png"
  else
    fail "$what: no box titled \"Couldn't load t1.png\" appeared ($(head -c 500 "$work/stderr"))"
  fi
  finish
  [ "$status" = 1 ] || fail "$what: ended with status $status, expected 1"
  grep -q "Couldn't load t1.png: Error" "$work/stderr" ||
    fail "$what: standard error lacks the box's text: $(head -c 300 "$work/stderr")"
  cmp -s "$game/options.ini" <(windows_settings 0 0) || fail "$what: options.ini was written"
  [ "$(listing)" = "$before" ] || fail "$what: the folder changed: $(diff <(echo "$before") <(listing))"
  mv "$work/t1.png" "$game/t1.png"
}

for mode in "$@"; do
  before=$failures
  case $mode in
    opengl) run_mode "OpenGL windowed" 0 1 ;;
    directx) run_mode "DirectX windowed, system DirectDraw" 0 0 ;;
    fullscreen) run_mode "DirectX full screen, no options.ini" - - ;;
    software) QUORREL_DIRECTX_DEVICE=software run_mode "DirectX windowed, software device" 0 0 ;;
    missing-picture) missing_picture ;;
    *) fail "unknown mode $mode" ;;
  esac
  [ "$failures" = "$before" ] && echo "passed: $mode" || echo "FAILED: $mode"
done

if [ "$failures" -eq 0 ]; then echo "$started runs, no failure"; else echo "$started runs, $failures failures"; exit 1; fi
