# bash completion for veltrane
_veltrane() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    case "$prev" in
        -s|--series) mapfile -t COMPREPLY < <(compgen -W "E3 E6 E12 E24 E48 E96 E192" -- "$cur"); return ;;
        -f|--format) mapfile -t COMPREPLY < <(compgen -W "text csv json" -- "$cur"); return ;;
        --connect) mapfile -t COMPREPLY < <(compgen -W "parallel series" -- "$cur"); return ;;
        --batch) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
        --stock)
            if [[ "$cur" == @* ]]; then
                mapfile -t COMPREPLY < <(compgen -f -P @ -- "${cur#@}")
            fi
            return ;;
        -n|--candidates|--tolerance|--known-tolerance|--exclude|--min-partner|--max-partner) return ;;
    esac
    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help --version --plain --series --candidates --connect --tolerance
            --known-tolerance --stock --exclude --min-partner --max-partner --format --batch" -- "$cur")
    fi
}
complete -F _veltrane veltrane
