#!/usr/bin/env bash
# The bash completion of posterak-cli, driven as bash drives it (COMP_WORDS, COMP_CWORD, the completion
# function) against the real program: it offers every command and option that `posterak-cli --help` lists,
# and account names exactly as stored, quoted so that the shell reads them back unchanged and runs nothing
# that a name holds.
#   cli-completion.sh COMPLETION-FILE POSTERAK-CLI
set -euo pipefail

completion_file=$1
cli=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/posterak-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
export POSTERAK_DATA_DIR=$work/data LC_ALL=C.UTF-8
mkdir -p "$POSTERAK_DATA_DIR"
cd "$work" # where a * in a name wrongly read back would expand

# shellcheck source=/dev/null
source "$completion_file"
completion=$(complete -p posterak-cli | sed -n 's/.*-F \([^ ]*\) .*/\1/p')

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# offered WORD...: the candidates for the last WORD (the one being typed) after posterak-cli WORD..., one a line.
offered() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    # bash ignores the function's status: so does this test.
    "$completion" "$cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" || true
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}"
}

# expect "BEFORE" CURRENT EXPECTED...: after posterak-cli and the words of BEFORE, with CURRENT being typed,
# exactly EXPECTED is offered, in any order.
expect() {
    local -a words
    read -r -a words <<<"$1"
    local typed=$2 got want
    shift 2
    got=$(offered "${words[@]}" "$typed" | sort)
    want=$( ([ $# -eq 0 ] || printf '%s\n' "$@") | sort)
    [ "$got" = "$want" ] ||
        fail "after 'posterak-cli ${words[*]} $typed' offered [${got//$'\n'/ }], expected [${want//$'\n'/ }]"
}

# --- Commands and options, one row a case: the words before, the word being typed, what is offered.
expect "" "" accounts count list status delete header login trust --help --version
expect "" "acc" accounts
expect "" "--v" --version
expect "accounts" "" list add remove
expect "accounts" "re" remove
expect "accounts list" "--" --json
expect "accounts add" "--" --name --server --user --interval --inactive
expect "accounts add" "--in" --inactive --interval
expect "accounts add --name" "" # a new name is typed freely
expect "count" "--" --account --timeout --ca-file --help
expect "list" "--j" --json
expect "list" "--n" --new
expect "status" "--" --account --timeout --ca-file --help --json
expect "header --account x" "--" --account --timeout --ca-file --help
expect "count --timeout" "" # a number
expect "trust" "--" --account --timeout --ca-file --help --yes --list --remove
expect "trust --remove" "" # a server, typed freely
expect "login" "--" --account --method --no-browser
expect "login --account x --method" "" google microsoft klicenka heslo
expect "login --method" "m" microsoft
expect "unknown" "--" # nothing for a command the program does not know
expect "--help" "" # nor after the program's own options

# --ca-file offers files.
touch "$work/authority.pem"
expect "count --ca-file" "$work/auth" "$work/authority.pem"

# --- Every command and long option of posterak-cli --help is offered where it belongs: a new command or option
# in the program fails here until the completion knows it.
help=$("$cli" --help)
# grep reads every candidate (no -q): under pipefail, a grep that stopped early would fail the printf feeding it.
while read -r line; do
    read -r -a words <<<"$line"
    command=("${words[0]}")
    [ "${words[0]}" = accounts ] && command+=("${words[1]}")
    if [ ${#command[@]} -eq 1 ]; then
        grep -qx "${command[0]}" <<<"$(offered "${command[0]}")" || fail "command ${command[0]} is not offered"
    else
        grep -qx "${command[1]}" <<<"$(offered accounts "${command[1]}")" ||
            fail "command ${command[*]} is not offered"
    fi
    options=$(offered "${command[@]}" --)
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$line"); do
        grep -qx -- "$option" <<<"$options" || fail "${command[*]} does not offer $option"
    done
done < <(grep -E '^  [a-z]' <<<"$help")
# The options that --help lists under the mail commands belong to each of them.
for option in $(awk '/Options of these five/ { on = 1 } on && /^  [^ ]/ { exit } on' <<<"$help" |
    grep -o -- '--[a-z][a-z-]*' | sort -u); do
    for command in count list status delete header; do
        # Not through a pipe: grep -q leaves at the first match, and the writer's SIGPIPE would fail the pipeline.
        grep -qx -- "$option" <<<"$(offered "$command" --)" || fail "$command does not offer $option"
    done
done

# --- Account names, as the program stores them; each is read back by the shell the way readline inserts it:
# unquoted, or after an opening double or single quote that readline then closes.
marker=$work/ran
names=(
    "Pošta"
    "Moje  pošta"
    " mezera na začátku"
    "Práce \"it's\" \$(touch $marker) \`touch $marker\` \$HOME \\ & ; | *"
    $'tab\there'
)
for name in "${names[@]}"; do
    printf 'heslo\n' | "$cli" accounts add --name "$name" --server pop3.example.cz --user jan --interval 5 >/dev/null
done

# expect_names "BEFORE" KEPT TYPED CLOSE NAME...: with KEPT TYPED being typed after the words of BEFORE, the
# shell reads back exactly the NAMEs from what readline makes of each candidate: KEPT (the word up to an open
# quote, which readline keeps), the candidate in place of TYPED, then CLOSE (readline closes an open quote).
expect_names() {
    local -a words got=()
    read -r -a words <<<"$1"
    local kept=$2 typed=$3 close=$4 candidate word
    shift 4
    while IFS= read -r candidate; do
        # A candidate quoted wrongly may run part of a name here: the marker below tells.
        eval "word=$kept$candidate$close" || word="<not a word: $candidate>"
        got+=("$word")
    done < <(offered "${words[@]}" "$kept$typed")
    [ "$(printf '%s\n' "${got[@]}" | sort)" = "$(printf '%s\n' "$@" | sort)" ] ||
        fail "after 'posterak-cli ${words[*]} $kept$typed' the names read back as [$(printf '<%s>' "${got[@]}")]"
}

expect_names "count --account" "" "" "" "${names[@]}"
expect_names "count --account" '"' "" '"' "${names[@]}"
expect_names "count --account" "'" "" "'" "${names[@]}"
expect_names "count --account" "" "Mo" "" "Moje  pošta"
expect_names "count --account" "" 'Moje\ \ p' "" "Moje  pošta"
expect_names "delete --account" "'" "Moje  p" "'" "Moje  pošta"
expect_names "header --account" '"' 'Práce \"it' '"' "${names[3]}"
expect_names "count --account" 'Moje\ \ "' "p" '"' "Moje  pošta"
expect_names "count --account" "" "'x" "" # no name starts so
expect_names "count --account" '"' 'Moje\ ' '"' # inside double quotes a backslash stays: no name starts so
expect_names "accounts remove" "" "P" "" "Pošta" "${names[3]}"
expect_names "count --account =" "" "Poš" "" "Pošta"
expect_names "trust --account" "" "Poš" "" "Pošta"
expect_names "login --account" "" "Poš" "" "Pošta"
[ ! -e "$marker" ] || fail "a command inside an account name was run"

[ "$failures" -eq 0 ] && echo "== the completion offers every command, option and account name"
exit $((failures > 0))
