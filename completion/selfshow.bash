# bash completion for selfshow. The commands and their options are read from
# `selfshow --help` and `selfshow COMMAND --help` as the words are completed,
# so that they are always the installed command's own.

# The commands listed under "Subcommands:" in the help on standard input.
_selfshow_commands() {
    sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

# The option words (-o, --target) opening the lines of the help on standard input.
_selfshow_options() {
    sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n'
}

_selfshow() {
    local program=${COMP_WORDS[0]} current=${COMP_WORDS[COMP_CWORD]} command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -*) ;;
            *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    local IFS=$'\n'
    if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "$("$program" $command --help 2>/dev/null | _selfshow_options)" -- "$current"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$("$program" --help 2>/dev/null | _selfshow_commands)" -- "$current"))
    else
        COMPREPLY=($(compgen -f -- "$current"))
    fi
}
complete -o filenames -o bashdefault -F _selfshow selfshow
