#!/usr/bin/env bash
# The repository's own documents hang together: every file in docs/ is linked
# from README.md, every relative link of README.md, CONTRIBUTING.md and
# docs/*.md leads to a file that exists and, with #anchor, to one of its
# headings, and every file they name in backticks is there.
#   tests/docs/links_test.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"
failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# The markdown link targets of a file, one a line: ](target)
targets() { grep -oE '\]\([^) ]+\)' "$1" | sed -E 's/^\]\(//; s/\)$//' || true; }

# The anchors a markdown file's headings get, as GitHub makes them.
anchors() {
  grep -E '^#{1,6} ' "$1" | sed -E 's/^#+ +//' | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}

for file in docs/*; do
  targets README.md | grep -qxF "$file" || fail "README.md does not link $file"
done

for page in README.md CONTRIBUTING.md docs/*.md; do
  folder="$(dirname "$page")"
  while IFS= read -r target; do
    case "$target" in http://* | https://* | mailto:*) continue ;; esac
    path="${target%%#*}"
    anchor=""
    [[ $target == *"#"* ]] && anchor="${target#*#}"
    if [ -z "$path" ]; then
      resolved="$page"
    else
      resolved="$folder/$path"
    fi
    if [ ! -e "$resolved" ]; then
      fail "$page links $target: there is no $resolved"
      continue
    fi
    if [ -n "$anchor" ] && ! anchors "$resolved" | grep -qxF "$anchor"; then
      fail "$page links $target: $resolved has no heading for #$anchor"
    fi
  done < <(targets "$page")
done

# A file of the repository the documents name in `backticks` is there (not
# patterns, placeholders or folders, which may name what is still to come).
for page in README.md CONTRIBUTING.md docs/*.md; do
  while IFS= read -r path; do
    [ -e "$path" ] || fail "$page names $path, which is not there"
  done < <(grep -oE '`(src|tests|scripts|bench|fuzz|packaging|cmake|docs)/[a-z0-9_./-]+`' "$page" | tr -d '`' |
             grep -E '\.[a-z0-9]+$|^(scripts|bench)/[a-z-]+$' | sort -u || true)
done

if [ $failures -ne 0 ]; then
  echo "docs: $failures broken or missing link(s)" >&2
  exit 1
fi
echo "docs: every file in docs/ is linked from README.md, and every link leads somewhere"
