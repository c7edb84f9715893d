#!/usr/bin/env bash
# Keeps the manual page and the bash completion of the command-line tool in
# step with its --help: the same commands, each with the same options and
# arguments; then completes a few command lines the way bash does.
#   man_and_completion_test.sh TOOL MAN_PAGE COMPLETION SCRATCH_FOLDER
set -uo pipefail
tool=$1 man_page=$2 completion=$3 scratch=$4

# Documented before the tool has them: tolerated only while --help lacks them entirely.
announced=()

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
is_announced() { local item; for item in "${announced[@]+"${announced[@]}"}"; do [ "$item" = "$1" ] && return 0; done; return 1; }
# Words of the first list missing from the second (both as whitespace-separated words).
missing() { comm -23 <(printf '%s\n' $1 | sort -u) <(printf '%s\n' $2 | sort -u); }

# --help as CLI11 prints it: "Subcommands:", "Options:" and "Positionals:" sections
# of lines indented by two spaces, continuation lines indented further.
help_commands() { "$tool" ${1:-} --help | sed -n '/^Subcommands:/,/^$/ s/^  \([a-z][a-z0-9-]*\) .*/\1/p'; }
help_options() { "$tool" $1 --help | sed -n '/^Options:/,/^$/ s/^  \(-[A-Za-z0-9],\)\{0,1\}\(--[a-z0-9-]*\).*/\2/p'; }
help_arguments() { "$tool" $1 --help | sed -n '/^Positionals:/,/^$/ s/^  \([A-Z][A-Z_]*\) .*/\1/p'; }

# The manual page with \- read as -: a ".SS command" section per command under
# COMMANDS, a synopsis block (.SY ... .YS) per command, and an OPTIONS section.
man_text="$(sed 's/\\-/-/g' "$man_page")"
man_section() {  # the lines from "$1" up to the next .SH or .SS
  awk -v head="$1" '$0 == head { inside = 1; next } /^\.S[HS] / { inside = 0 } inside' <<<"$man_text"
}
man_commands() { awk '/^\.SH / { inside = ($2 == "COMMANDS") } inside && /^\.SS / { print $2 }' <<<"$man_text"; }
man_synopsis() {  # the synopsis block whose first bold word is $1
  awk -v command="$1" '/^\.SY / { block = ""; first = "" } { block = block "\n" $0 }
    /^\.B / && first == "" { first = $2 } /^\.YS/ && first == command { print block }' <<<"$man_text"
}
options_in() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }
# Options a section describes: those on the tag line of a .TP item (prose may name others).
described_in() { awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' | options_in; }

# The completion's lists: commands="..." and one "command) options=..." line per command.
completion_commands() { sed -n 's/^ *local commands="\([^"]*\)".*/\1/p' "$completion"; }
completion_options() { sed -n "s/^ *$1) options=\"\\([^\"]*\\)\".*/\\1/p" "$completion"; }

commands="$(help_commands)"
[ -n "$commands" ] || fail "no command found in: $tool --help"
man_global="$(man_section '.SH OPTIONS' | described_in)"

for command in $(printf '%s\n' $commands $(man_commands) $(completion_commands) | sort -u); do
  if ! grep -qx -- "$command" <<<"$commands"; then
    is_announced "$command" || fail "'$command' is documented or completed but is no command of the tool"
    continue
  fi
  grep -qx -- "$command" <<<"$(man_commands)" || fail "the manual page has no section '.SS $command'"
  grep -qw -- "$command" <<<"$(completion_commands)" || fail "the completion does not offer the command '$command'"

  # A command's own commands (history show) are described in its section, completed as "command-sub".
  nested="$(help_commands "$command")"
  options="$(help_options "$command")"
  every="$(printf '%s\n' $options $(for sub in $nested; do help_options "$command $sub"; done) | sort -u)"
  section="$(man_section ".SS $command")"
  synopsis="$(man_synopsis "$command")"
  [ -n "$synopsis" ] || fail "the manual page has no synopsis of '$command'"
  # --help is described once, under OPTIONS; an option every command takes may be too.
  for option in $(missing "$every" "--help $man_global"); do
    described_in <<<"$section" | grep -qx -- "$option" || fail "the manual page does not describe '$command $option'"
  done
  for option in $(missing "$every" --help); do
    options_in <<<"$synopsis" | grep -qx -- "$option" || fail "the synopsis of '$command' lacks $option"
  done
  for argument in $(help_arguments "$command") $(for sub in $nested; do help_arguments "$command $sub"; done); do
    grep -qw -- "$argument" <<<"$section" || fail "the manual page does not describe the argument $argument of '$command'"
    grep -qw -- "$argument" <<<"$synopsis" || fail "the synopsis of '$command' lacks $argument"
  done
  for option in $(missing "$( (described_in <<<"$section"; options_in <<<"$synopsis") | sort -u)" "$every"); do
    is_announced "$command $option" || fail "the manual page gives '$command' the option $option, which --help does not list"
  done

  for sub in "" $nested; do
    key="$command${sub:+-$sub}" own="$(help_options "$command $sub")"
    completed="$(completion_options "$key")"
    for option in $(missing "$own" "$completed"); do fail "the completion lacks '$command $sub $option'"; done
    for option in $(missing "$completed" "$own"); do
      is_announced "$command $option" || fail "the completion offers '$command $sub $option', which --help does not list"
    done
  done
done

top_options="$("$tool" --help | sed -n '/^Options:/,/^$/ s/^  \(-[A-Za-z0-9],\)\{0,1\}\(--[a-z0-9-]*\).*/\2/p')"
every_option="$top_options $(for command in $commands; do help_options "$command"; done)"
for option in $(missing "$top_options" "$man_global"); do fail "the manual page's OPTIONS lack $option"; done
for option in $(missing "$man_global" "$every_option"); do fail "the manual page's OPTIONS describe $option, which no --help lists"; done
for option in $(missing "$top_options" "$(completion_options '""')"); do fail "the completion lacks $option before a command"; done

if command -v groff >/dev/null; then
  warnings="$(groff -man -ww -z -Tutf8 "$man_page" 2>&1)"
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
fi

# Completion as bash does it: the line split into words, the last one being completed.
# shellcheck source=/dev/null
source "$completion"
complete_line() {
  read -r -a COMP_WORDS <<<"${1//=/ = }"
  [[ $1 == *" " || -z $1 ]] && COMP_WORDS+=("")
  COMP_WORDS=("$tool" "${COMP_WORDS[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vardeck_delete_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd " " -
}

rm -rf "$scratch" && mkdir -p "$scratch"
"$tool" make-sample "$scratch/site" --units 12 >/dev/null || fail "make-sample failed"
db="$scratch/site/data"
codes="$("$tool" list --db "$db" | sort | paste -sd " " -)"
first_digit="$(cut -c1 <<<"$codes")"
codes_with_digit="$(tr ' ' '\n' <<<"$codes" | grep "^$first_digit" | paste -sd " " -)"

# line typed | what the completion offers
cases=(
  "pl|plan"
  "m|make-sample"
  "--v|--version"
  "plan --f|--files"
  "make-sample --u|--units --upper-case"
  "delete --db $db |$codes"
  "plan --db=$db --files $first_digit|$codes_with_digit"
  "list --db $scratch/site/d|$scratch/site/data $scratch/site/divr"
  "delete --db $scratch/nowhere |"
  "make-sample --units |"
  "frobnicate --|"
  "--db $db pl|plan"
  "help d|delete"
  "history s|show"
  "history show --f|--files"
  "history --l|--limit"
  "delete --d|--db --dry-run"
)
for case in "${cases[@]}"; do
  line=${case%%|*} expected=${case#*|}
  got="$(complete_line "$line")"
  [ "$got" = "$expected" ] || fail "completing '$line' offers '$got', not '$expected'"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures differences between --help, $man_page and $completion" >&2
  exit 1
fi
echo "The manual page and the completion agree with --help of: $(xargs <<<"$commands")"
