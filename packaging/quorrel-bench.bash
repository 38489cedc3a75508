# bash completion for quorrel-bench: its options (read from its own --help, so that new options
# complete without an edit here), their values, the scenes it lists when it has --list-scenes,
# and the names of the baselines saved in the user's baselines folder.

# The baselines folder as quorrel-bench finds it: $XDG_DATA_HOME/quorrel/baselines when that is
# an absolute path, else ~/.local/share/quorrel/baselines.
_quorrel_bench_baselines() {
    local data=${XDG_DATA_HOME:-}
    [[ $data == /* ]] || data=$HOME/.local/share
    local file names=()
    for file in "$data"/quorrel/baselines/*.json; do
        [[ -f $file ]] || continue
        file=${file##*/}
        names+=("${file%.json}")
    done
    printf '%s\n' "${names[@]}"
}

_quorrel_bench() {
    local cur prev words cword
    _init_completion || return
    local program=${words[0]}

    case $prev in
    --backend) mapfile -t COMPREPLY < <(compgen -W 'gl dx both' -- "$cur"); return ;;
    --device) mapfile -t COMPREPLY < <(compgen -W 'software system' -- "$cur"); return ;;
    --instruction-set) mapfile -t COMPREPLY < <(compgen -W 'auto sse2 avx2 avx512' -- "$cur"); return ;;
    --baseline | --save-baseline)
        mapfile -t COMPREPLY < <(compgen -W "$(_quorrel_bench_baselines)" -- "$cur")
        return
        ;;
    --scene)
        # Only a quorrel-bench with scenes lists them; one name first on each line.
        mapfile -t COMPREPLY < <(compgen -W "$("$program" --list-scenes 2> /dev/null | awk '{ print $1 }')" -- "$cur")
        return
        ;;
    --allow-different)
        # A comma-separated list: complete the item after the last comma.
        local done=${cur%"${cur##*,}"}
        mapfile -t COMPREPLY < <(compgen -P "$done" -W 'machine device seed warmup' -- "${cur##*,}")
        compopt -o nospace 2> /dev/null # outside a completion (a test) there is no option to set
        return
        ;;
    --json | --csv | --screenshot) _filedir; return ;;
    --chart | --frame-chart) _filedir png; return ;;
    --sprites | --frames | --warmup | --seed | --target-fps | --lose-device-every | --device-threads | \
        --device-cache-kib | --device-queue | --threshold)
        return
        ;;
    esac

    # compare A.json B.json: result files and the comparison's options.
    if [[ ${words[1]} == compare && $cword -gt 1 ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--threshold --allow-different --fail-on-regression' -- "$cur")
        else
            _filedir json
        fi
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$("$program" --help 2> /dev/null | grep -o -E -- '--[a-z0-9-]+' | sort -u)" -- "$cur")
    elif [[ $cword -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'compare' -- "$cur")
    fi
} &&
    complete -F _quorrel_bench quorrel-bench
