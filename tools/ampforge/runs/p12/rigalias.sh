#!/usr/bin/env bash
# The rig's alias figures (profile 9) with stage files in place of the installed ones, put back after.
# Usage: rigalias.sh OUT.json FILE.nam...   (OUT.md beside it; the test build configured)
set -euo pipefail
out=$(realpath -m "$1")
shift
files=()
for f in "$@"; do files+=("$(realpath "$f")"); done
cd "$(dirname "$0")/../../../.."
legacy=resources/assets/main/legacy
# The files it replaces are kept aside and put back as they were (an install not yet committed included).
kept=$(mktemp -d)
trap 'cp "$kept"/*.nam "$legacy/"; rm -rf "$kept"' EXIT
for f in "${files[@]}"; do cp "$legacy/$(basename "$f")" "$kept/"; cp "$f" "$legacy/"; done
/usr/bin/python3 tools/rigcheck/rigcheck.py --jobs 8 --only alias --json "$out" --work build/rigalias > "${out%.json}.md"
