#!/usr/bin/env bash
# The nodiscard check: every source of src/ compiled for syntax only, with
# both class templates of std::expected marked [[nodiscard]] and a dropped
# result an error. A result of std::expected dropped anywhere fails it: a
# declaration that lacks [[nodiscard]], a lambda, a std::function, a member
# of a library type.
#
# The marked <expected> is made in the build folder from the compiler's own
# header (the two class heads get the attribute, nothing else changes); the
# repository keeps none of it. It takes the build's compile commands, so the
# build must have been configured first.
#   scripts/nodiscard_check.sh [BUILD]     (JOBS=n for the parallel runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
jobs="${JOBS:-$(nproc)}"
commands="$build/compile_commands.json"
[ -f "$commands" ] || { echo "nodiscard check: no $commands (configure the build first)" >&2; exit 1; }

compiler="$(python3 -c 'import json,shlex,sys; print(shlex.split(json.load(open(sys.argv[1]))[0]["command"])[0])' "$commands")"
system_header="$(echo '#include <expected>' | "$compiler" -std=gnu++23 -x c++ -E -H -o /dev/null - 2>&1 |
                 awk '$1 == "." && $2 ~ /\/expected$/ { print $2; exit }')"
[ -n "$system_header" ] || { echo "nodiscard check: the compiler has no <expected>" >&2; exit 1; }

marked="$build/nodiscard-check"
mkdir -p "$marked"
sed -E 's/^([[:space:]]*class) expected(<_Tp, _Er>)?$/\1 [[nodiscard]] expected\2/' "$system_header" >"$marked/expected.new"
changed="$(diff "$system_header" "$marked/expected.new" | grep -c '^>' || true)"
if [ "$changed" != 2 ]; then
  echo "nodiscard check: $system_header does not have the two class heads this check marks ($changed found)" >&2
  exit 1
fi
mv "$marked/expected.new" "$marked/expected"

# One syntax-only command per source of src/, the marked header first.
python3 - "$commands" "$root/src/" "$marked" >"$marked/commands.txt" <<'EOF'
import json, shlex, sys
entries, src, marked = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
seen = set()
for e in entries:
    if not e["file"].startswith(src) or e["file"] in seen:
        continue
    seen.add(e["file"])
    args = shlex.split(e["command"])
    out = [args[0], "-isystem", marked]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c"):
            skip = a == "-o"
            continue
        out.append(a)
    out += ["-fsyntax-only", "-Werror=unused-result"]
    print(shlex.quote(e["directory"]) + "\t" + " ".join(shlex.quote(a) for a in out))
EOF

count="$(wc -l <"$marked/commands.txt")"
echo "nodiscard check: $count sources of src/"
failed=0
tr '\n' '\0' <"$marked/commands.txt" |
  xargs -0 -P "$jobs" -I{} bash -c 'dir="${1%%	*}"; cmd="${1#*	}"; cd "$dir" && eval "$cmd"' _ {} || failed=1
if [ "$failed" -ne 0 ]; then
  echo "nodiscard check: a result of std::expected is dropped (see above)" >&2
  exit 1
fi
echo "nodiscard check: no result of std::expected is dropped"
