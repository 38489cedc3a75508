#!/usr/bin/env bash
# quorrel-bench's bash completion (packaging/quorrel-bench.bash) as bash-completion runs it:
# options from the program's --help, back ends and other values, baseline names from the user's
# baselines folder, scene names from a quorrel-bench that lists them, nothing from one that does not.
# Usage: completion.sh QUORREL_BENCH SOURCE_DIR
bench=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -r /usr/share/bash-completion/bash_completion ] || { echo "FAIL: bash-completion is not installed"; exit 1; }

# bash-completion and the script, loaded once into this shell as into a user's.
set +u
. /usr/share/bash-completion/bash_completion
. "$source/packaging/quorrel-bench.bash"

# complete_line LINE: the candidates bash would offer at the end of LINE (the words as typed, the
# last one possibly empty), one a line, sorted; run in a subshell, so that nothing stays set.
complete_line() (
  read -r -a COMP_WORDS <<< "$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  _quorrel_bench
  [ ${#COMPREPLY[@]} -gt 0 ] && printf "%s\n" "${COMPREPLY[@]}" | sort
)

# expect LINE CANDIDATES...: exactly these candidates (none when no CANDIDATES are given).
expect() {
  local line=$1 actual expected
  shift
  actual=$(complete_line "$line")
  expected=$([ $# -gt 0 ] && printf '%s\n' "$@" | sort)
  [ "$actual" = "$expected" ] || fail "'$line': got [$(echo $actual)], expected [$*]"
}

# The data folder with two baselines and a file that is not one.
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME/quorrel/baselines"
touch "$XDG_DATA_HOME/quorrel/baselines/"{main,before-fix}.json "$XDG_DATA_HOME/quorrel/baselines/notes.txt"
mkdir "$work/results" && touch "$work/results/"{a.json,b.json,c.csv}
cd "$work/results" || exit 1

expect "$bench --back" --backend
expect "$bench --backend " gl dx both
expect "$bench --backend d" dx
expect "$bench --instruction-set avx" avx2 avx512
expect "$bench --device " software system
expect "$bench --baseline " before-fix main
expect "$bench --save-baseline m" main
expect "$bench --allow-different machine,s" machine,seed
expect "$bench --frames " # a number: nothing to offer
expect "$bench compare " a.json b.json
expect "$bench compare a.json --fail" --fail-on-regression
expect "$bench " compare

# Every option of --help is offered after "--".
offered=$(complete_line "$bench --")
for option in $("$bench" --help | grep -o -E -- '--[a-z0-9-]+' | sort -u); do
  grep -q -x -F -e "$option" <<< "$offered" || fail "'$bench --': $option is not offered"
done

# A relative XDG_DATA_HOME is not used: the baselines come from ~/.local/share then.
mkdir -p "$work/home/.local/share/quorrel/baselines" && touch "$work/home/.local/share/quorrel/baselines/home.json"
HOME="$work/home" XDG_DATA_HOME=relative expect "$bench --baseline " home

# Scenes: from --list-scenes when the program has it (the first word of each line)...
cat > "$work/scened-bench" << 'SCRIPT'
#!/bin/sh
case "$1" in
--help) echo "  --scene NAME   the scene to draw"; echo "  --list-scenes  the scenes" ;;
--list-scenes) printf 'sprites   bouncing sprites\nparticles  many small ones\n' ;;
*) exit 2 ;;
esac
SCRIPT
chmod +x "$work/scened-bench"
expect "$work/scened-bench --scene " particles sprites
expect "$work/scened-bench --sc" --scene
# ... and nothing, without an error shown, from one that has no such option.
if "$bench" --list-scenes > /dev/null 2>&1; then
  [ -n "$(complete_line "$bench --scene ")" ] || fail "'$bench --scene ': no scene offered although it lists them"
else
  expect "$bench --scene "
fi

if [ "$failures" -eq 0 ]; then echo "completion: no failure"; else echo "completion: $failures failures"; exit 1; fi
