#!/usr/bin/env bash
# Writes a manual page from the program's own --help and sections of README.md, so that the page
# says what the program and the README say and cannot fall behind them.
#   make_manpage.sh OUTPUT quorrel-bench PROGRAM README VERSION
#   make_manpage.sh OUTPUT quorrel README VERSION
# OUTPUT ending in .gz is compressed as Debian installs manual pages (gzip -9n).
set -euo pipefail
shopt -s inherit_errexit
output=$1 page=$2
shift 2

# Markdown text of README section HEADING (the lines up to the next heading of that level or
# higher), without the heading itself.
section() { # README HEADING
  awk -v heading="$2" '
    function level(line) { match(line, /^#+/); return RLENGTH }
    /^```/ { fenced = !fenced }
    !fenced && /^#+ / { if (inside && level($0) <= depth) exit; if ($0 == heading) { inside = 1; depth = level($0); next } }
    inside { print }' "$1"
}

# Inline markdown and roff's special characters: `code` and **strong** in bold, *words* in italics,
# backslashes, minus signs and the few non-ASCII characters the README uses. Lines that start with
# the byte 0x01 are roff requests already and only lose that byte.
inline() {
  sed -e '/^\x01/{s/^\x01//;b}' \
      -e 's/\\/\\e/g' -e 's/-/\\-/g' -e 's/×/\\(mu/g' -e 's/–/\\(en/g' -e 's/√/\\(sr/g' \
      -e 's/`\([^`]*\)`/\\fB\1\\fR/g' -e 's/\*\*\([^*]*\)\*\*/\\fB\1\\fR/g' \
      -e 's/\*\([^* ][^*]*\)\*/\\fI\1\\fR/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

# Markdown blocks as roff: paragraphs (joined into one line, so that inline markup may span the
# README's line breaks), fenced code as unfilled examples, ### headings as subsections, tables as
# tagged paragraphs (the first column the tag) and list items as bullets.
markdown() {
  awk '
    function flush() { if (text != "") print text; text = "" }
    function request(r) { print "\001" r }
    /^```/ { flush(); if (fenced) { request(".fi"); request(".RE") } else { request(".PP"); request(".RS 2"); request(".nf") }
             fenced = !fenced; next }
    fenced { print; next }
    /^### / { flush(); sub(/^### /, ""); request(".SS " $0); next }
    /^\|/ {
      flush()
      if ($0 ~ /^\|[-| :]*\|$/ || !seen_header++) next
      split($0, cells, /[ ]*\|[ ]*/)
      request(".TP"); print "**" cells[2] "**"; print cells[3]; next
    }
    /^- / { flush(); sub(/^- /, ""); request(".IP \\(bu 2"); text = $0; next }
    /^$/ { flush(); seen_header = 0; para = 1; next }
    { if (para) { request(".PP"); para = 0 } text = text == "" ? $0 : text " " $0 }
    END { flush() }' | inline
}

header() { # NAME SUMMARY VERSION
  local upper
  upper=$(tr '[:lower:]-' '[:upper:]-' <<< "$1")
  printf '.TH %s 1 "" "Quorrel %s" "User Commands"\n' "$upper" "$3"
  printf '.SH NAME\n%s \\- %s\n' "$(inline <<< "$1")" "$2"
}

# The options of --help: a line "  --option ARG   text" starts an entry, deeper-indented lines
# continue it, "Heading:" lines start a subsection, other lines end the list. The descriptions
# start at one column, the first option line's; a longer option takes its whole line.
help_options() {
  awk '
    function flush() { if (tag != "") { print "\001.TP"; print "**" tag "**"; print text } tag = ""; text = "" }
    /^  [^ ]/ {
      flush(); line = substr($0, 3)
      if (!column && match(line, /  +[^ ]/)) column = RSTART + RLENGTH - 1
      if (column && substr(line, column - 1, 1) == " " && substr(line, column, 1) != " ") {
        tag = substr(line, 1, column - 1); text = substr(line, column)
      } else { tag = line; text = "" }
      sub(/ +$/, "", tag); next
    }
    /^      / && tag != "" { l = $0; sub(/^ +/, "", l); text = text == "" ? l : text "\n" l; next }
    /^[A-Z][^:]*:$/ { flush(); sub(/:$/, ""); print "\001.SS " $0; next }
    { flush() }
    END { flush() }' | inline
}

write_page() {
case "$page" in
quorrel-bench)
  program=$1 readme=$2 version=$3
  help=$("$program" --help)
  header quorrel-bench "run Quorrel's sprite scene from scripts and report its frame times" "$version"
  echo ".SH SYNOPSIS"
  sed -n 's/^usage: //p' <<< "$help" | inline | sed 's/^/.B /'
  grep -E '^  quorrel-bench ' <<< "$help" | sed 's/^ *//' | inline | sed 's/^/.br\n.B /'
  echo ".SH DESCRIPTION"
  # The lines between the usage line and the first option.
  awk 'NR > 1 && /^$/ { exit } NR > 1' <<< "$help" | inline
  section "$readme" "## quorrel-bench" | markdown
  echo ".SH OPTIONS"
  # From the first option to the exit status paragraph.
  awk '/^Exit status:/ { exit } started || /^  --/ { started = 1; print }' <<< "$help" | help_options
  echo ".SH EXIT STATUS"
  awk '/^Exit status:/ { started = 1 } started' <<< "$help" | inline
  echo ".SH COMPARING RUNS"
  section "$readme" "### Comparing runs: baselines, builds and machines" | markdown
  printf '.SH SEE ALSO\n.BR quorrel (1)\n'
  ;;
quorrel)
  readme=$1 version=$2
  header quorrel "draw thousands of alpha-blended sprites and show the frame rate" "$version"
  printf '.SH SYNOPSIS\n.B quorrel\n'
  echo ".SH DESCRIPTION"
  # The introduction: the paragraphs after the command list, up to the first section.
  awk '/^```/ { fenced = !fenced; next } fenced { next } /^Quorrel is/ { started = 1 } started && /^$/ { exit } started' \
    "$readme" | markdown
  echo ".SH KEYS"
  section "$readme" "## Keys" | markdown
  echo ".SH FILES"
  section "$readme" "## Settings" | markdown
  printf '.SH SEE ALSO\n.BR quorrel\\-bench (1)\n'
  ;;
*)
  echo "usage: make_manpage.sh OUTPUT quorrel-bench PROGRAM README VERSION | OUTPUT quorrel README VERSION" >&2
  exit 2
  ;;
esac
}

# Written beside the output and moved over it once complete, so a failure leaves no half page.
page_text=$(write_page "$@")
case "$output" in
*.gz) gzip -9n -c <<< "$page_text" > "$output.new" ;;
*) cat <<< "$page_text" > "$output.new" ;;
esac
mv "$output.new" "$output"
