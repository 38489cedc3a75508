#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it. `setup.exe /S` installs for the machine
# (Wine's user is an administrator) under Program Files, with Start-menu shortcuts for Quorrel
# and its README and the uninstall entry that Apps & features reads. quorrel.exe is a GUI program
# (its resources: icon, version, manifest); started from its shortcut with `start`, it shows its
# window and no console, draws, and ends on Escape with status 0, keeping its settings in the
# user's folder since the program's folder is not writable. quorrel-bench.exe runs from there
# and its report names the machine as the Linux build does, with the caches and the system
# device's driver. `uninstall.exe /S` takes the files, shortcuts and entry away again; /CurrentUser
# installs and uninstalls for the user alone under %LOCALAPPDATA%\Programs.
# Usage: windows_installer.sh SETUP XPROBE [LINUX_BENCH]
#   SETUP: quorrel-<version>-setup.exe; XPROBE: the X probe; LINUX_BENCH: the Linux build's
#   quorrel-bench, whose report's processor and caches the Windows one must match (the Linux
#   comparison is left out without it).
# The display must be 800 x 600 at 16 bits: the program starts full screen on the system's
# DirectDraw, which Wine cannot switch Xvfb's mode for. WINEPREFIX must name a prefix; Wine's
# launcher is $WINE (default /usr/lib/wine/wine64).
set -u
setup=$(realpath "$1")
xprobe=$(realpath "$2")
linux_bench=${3:+$(realpath "$3")}
wine=${WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d)
failures=0

. "$(dirname "$0")/lib.sh"

drive=$WINEPREFIX/drive_c
user_folder=$drive/users/$(id -un)
# The user's settings file would be read by every later run in this prefix: it goes at the end.
settings="$user_folder/AppData/Roaming/quorrel/options.ini"
trap 'rm -rf "$work"; rm -f "$settings"' EXIT
entry='Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrel'
installed=(quorrel.exe quorrel-bench.exe t1.png font.tga README.txt uninstall.exe)
objdump=x86_64-w64-mingw32-objdump

# reg_value ROOT NAME: the uninstall entry's value NAME (empty when the entry or value is missing).
reg_value() {
  "$wine" reg query "$1\\$entry" /v "$2" 2> /dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+REG_[A-Z_]+[ \t]+/, ""); print }'
}

# expect_installed WHAT FOLDER ROOT MENU: the files, the entry under ROOT and the shortcuts.
expect_installed() {
  local what=$1 folder=$2 root=$3 menu=$4 file
  for file in "${installed[@]}"; do
    [ -f "$folder/$file" ] || fail "$what: $file is not in $folder"
  done
  cmp -s "$folder/quorrel.exe" "$work/zip/quorrel.exe" || fail "$what: the installed quorrel.exe is not the zip's"
  [ "$(reg_value "$root" DisplayName)" = Quorrel ] || fail "$what: no uninstall entry under $root"
  case "$(reg_value "$root" UninstallString)" in
    *'uninstall.exe"'*) ;;
    *) fail "$what: the entry's UninstallString is '$(reg_value "$root" UninstallString)'" ;;
  esac
  [ -n "$(reg_value "$root" DisplayVersion)" ] || fail "$what: the entry has no DisplayVersion"
  [ -f "$menu/Quorrel/Quorrel.lnk" ] && [ -f "$menu/Quorrel/Quorrel README.lnk" ] ||
    fail "$what: the Start-menu shortcuts are missing: $(ls "$menu/Quorrel" 2>&1)"
}

# uninstall WHAT FOLDER ROOT MENU: runs the uninstaller silently and expects everything gone.
# It works from a copy of itself in the temporary folder, so its own end is not the work's.
uninstall() {
  local what=$1 folder=$2 root=$3 menu=$4
  "$wine" "$folder/uninstall.exe" /S || fail "$what: the uninstaller failed"
  for _ in $(seq 100); do [ -e "$folder" ] || break; sleep 0.1; done
  [ -e "$folder" ] && fail "$what: $folder is still there: $(ls "$folder")"
  [ -e "$menu/Quorrel" ] && fail "$what: the Start-menu folder is still there"
  "$wine" reg query "$root\\$entry" > /dev/null 2>&1 && fail "$what: the uninstall entry is still under $root"
}

# What the zip holds, to compare with what was installed.
mkdir -p "$work/zip"
package=$(dirname "$setup")/$(basename "$setup" -setup.exe)-windows-x86_64.zip
(cd "$work/zip" && cmake -E tar xf "$package" && mv ./*/* .) ||
  { echo "FAIL: cannot unpack $package beside the installer"; exit 1; }

# 1. For the machine, under Program Files.
what="for the machine"
folder="$drive/Program Files/Quorrel"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
rm -f "$settings"
"$wine" "$setup" /S || fail "$what: the installer ended with status $?"
expect_installed "$what" "$folder" HKLM "$menu"

# The program's resources: a GUI program with an icon, version information and a manifest;
# the benchmark a console program.
headers=$("$objdump" -p "$folder/quorrel.exe")
grep -q 'Subsystem.*(Windows GUI)' <<< "$headers" || fail "quorrel.exe is not a GUI program: $(grep Subsystem <<< "$headers")"
# objdump lists the resource types as the first level of the resource directory.
types=$(grep -E '^[0-9a-f]+   Entry: ID: ' <<< "$headers")
for type in "3 icon" "14 icon group" "16 version" "24 manifest"; do
  grep -q "ID: 0x$(printf '%06x' "${type%% *}")," <<< "$types" || fail "quorrel.exe has no ${type#* } resource"
done
"$objdump" -p "$folder/quorrel-bench.exe" | grep -q 'Subsystem.*(Windows CUI)' || fail "quorrel-bench.exe is not a console program"

# Started with `start` (as Explorer starts programs) from the path its Start-menu shortcut holds
# (`start` of the shortcut itself cannot wait for the program's end). The folder is Program
# Files', which users cannot write: it is made read-only, and Wine's server, which opens the
# files for the programs, runs without the power to override file permissions meanwhile.
target=$(strings -a "$menu/Quorrel/Quorrel.lnk" | grep -m 1 -i '^C:.*\\quorrel\.exe$')
[ "$target" = 'C:\Program Files\Quorrel\quorrel.exe' ] || fail "$what: the shortcut leads to '$target'"
chmod a-w "$folder"
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -k 2> /dev/null; "$wineserver" -w
setpriv --bounding-set -dac_override,-dac_read_search --inh-caps -dac_override,-dac_read_search "$wineserver" -p
(cd "$work" && exec "$wine" start /wait "$target" > "$work/stdout" 2> "$work/stderr") &
pid=$!
started=$((started + 1))
if wait_for_window Quorrel 60 > /dev/null; then
  colourful=$(colourful_pixels Quorrel)
  read -r sum1 _ <<< "$("$xprobe" colours Quorrel 0 0 800 600)"
  sleep 0.5
  read -r sum2 _ <<< "$("$xprobe" colours Quorrel 0 0 800 600)"
  [ "$colourful" -gt 0 ] && [ "$sum1" != "$sum2" ] || fail "$what: the installed program does not draw"
  # Nothing but the game's window on the screen: no console beside it.
  others=$(xdotool search --onlyvisible --name . 2> /dev/null | while read -r id; do xdotool getwindowname "$id"; done |
    grep -v '^Quorrel$' | sort -u)
  [ -z "$others" ] || fail "$what: other windows beside the game: $others"
  import -window root "$work/screen.png" 2> /dev/null && [ -n "${QUORREL_SCREENSHOT:-}" ] && cp "$work/screen.png" "$QUORREL_SCREENSHOT"
  "$xprobe" focus Quorrel
  xdotool key Escape
else
  fail "$what: the installed program showed no window ($(head -c 500 "$work/stderr"))"
fi
finish
[ "$status" = 0 ] || fail "$what: Escape ended the installed program with status $status"
cmp -s "$settings" <(windows_settings 1 0) ||
  fail "$what: the user's settings file is '$(od -An -c "$settings" 2> /dev/null | head -c 200)'"
[ -e "$folder/options.ini" ] && fail "$what: a settings file was written into the program's folder"
chmod u+w "$folder"
"$wineserver" -k 2> /dev/null; "$wineserver" -w
"$wineserver" -p

# The benchmark from the install, and its report against the Linux build's on this machine.
machine_value() { grep -o "\"$1\": *\"[^\"]*\"" "$2" | head -n 1 | sed 's/.*: *"//; s/"$//'; }
if (cd "$work" && "$wine" "$folder/quorrel-bench.exe" --backend dx --window --frames 3 --warmup 1 --sprites 50 \
      --quiet --json windows.json > /dev/null 2> "$work/bench.err"); then
  caches=$(machine_value caches "$work/windows.json")
  [ -n "$caches" ] || fail "quorrel-bench.exe: the report has no caches"
  grep -q '"device": *"the system'"'"'s DirectDraw' "$work/windows.json" || fail "quorrel-bench.exe: no run on the system's device"
  grep -q '"driver": *"[^"]' "$work/windows.json" || fail "quorrel-bench.exe: the system device's run has no driver"
  echo "quorrel-bench.exe: $(machine_value cpu "$work/windows.json"); $caches; driver $(machine_value driver "$work/windows.json")"
  if [ -n "$linux_bench" ]; then
    mkdir -p "$work/linux"
    cp "$linux_bench" "$folder/t1.png" "$folder/font.tga" "$work/linux/"
    if SDL_VIDEODRIVER=x11 "$work/linux/$(basename "$linux_bench")" --backend dx --window --frames 1 --warmup 0 \
        --sprites 10 --quiet --json "$work/linux.json" > /dev/null 2>&1; then
      for key in cpu caches; do
        [ "$(machine_value $key "$work/windows.json")" = "$(machine_value $key "$work/linux.json")" ] ||
          fail "quorrel-bench.exe: $key '$(machine_value $key "$work/windows.json")', the Linux build's '$(machine_value $key "$work/linux.json")'"
      done
    else
      fail "the Linux quorrel-bench did not run for the comparison"
    fi
  fi
else
  fail "quorrel-bench.exe from the install failed: $(head -c 500 "$work/bench.err")"
fi

uninstall "$what" "$folder" HKLM "$menu"

# 2. For the user alone.
what="for the user"
folder="$user_folder/AppData/Local/Programs/Quorrel"
menu="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
"$wine" "$setup" /S /CurrentUser || fail "$what: the installer ended with status $?"
expect_installed "$what" "$folder" HKCU "$menu"
"$wine" reg query "HKLM\\$entry" > /dev/null 2>&1 && fail "$what: an entry for the machine was written"
uninstall "$what" "$folder" HKCU "$menu"

if [ "$failures" -eq 0 ]; then echo "installer: no failure"; else echo "installer: $failures failures"; exit 1; fi
