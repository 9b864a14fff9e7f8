#!/usr/bin/env bash
# Static analysis of the product code (Platform, DeviceLibrary, Application;
# not tests/ or tools/) with clang-tidy, the checks in .clang-tidy. Reads the
# compile commands of a configured build tree (default build-check; a unity
# build gives far fewer translation units to parse), keeps the product's and
# drops what clang does not know, then runs one clang-tidy per translation
# unit, in parallel. Prints each finding once and exits non-zero on any.
#
#   scripts/analyse.sh [build-dir] [regex]    (regex: only matching units)
#   KV_ANALYSE_JOBS=n                          (parallel runs; default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-check}
filter=${2:-}
jobs=${KV_ANALYSE_JOBS:-$(nproc)}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "analyse: clang-tidy not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "analyse: $build/compile_commands.json missing; configure $build first" >&2
  exit 2
fi
db="$build/analyse"
mkdir -p "$db"
# The product's translation units: its own sources, and the unity batches
# that include only product sources. Generated sources (Qt's moc output and
# resources) are not ours. GCC-only options are dropped; a GCC precompiled
# header (only the test suites use them) cannot be read by clang.
python3 - "$root" "$build" "$db" "$filter" <<'EOF'
import json, re, shlex, sys
root, build, db, only = sys.argv[1:5]
product = re.compile(re.escape(root) + r'/(Platform|DeviceLibrary|Application)/')
gcc_only = {'-Wno-subobject-linkage', '-Winvalid-pch', '-fno-semantic-interposition'}
units = []
for entry in json.load(open(f'{build}/compile_commands.json')):
    source = entry['file']
    if source.endswith('.cxx') and '/Unity/' in source:
        included = re.findall(r'#include "([^"]+)"', open(source).read())
        if not included or not all(product.match(i) for i in included):
            continue
    elif not product.match(source):
        continue
    if only and not re.search(only, source):
        continue
    args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
    kept, skip = [], False
    for i, a in enumerate(args):
        if skip:
            skip = False
        elif a == '-include' and i + 1 < len(args) and args[i + 1].endswith('cmake_pch.hxx'):
            skip = True
        elif a not in gcc_only:
            kept.append(a)
    units.append({'directory': entry['directory'], 'file': source, 'arguments': kept})
json.dump(units, open(f'{db}/compile_commands.json', 'w'), indent=1)
with open(f'{db}/units.txt', 'w') as out:
    out.writelines(u['file'] + '\n' for u in units)
EOF
count=$(wc -l <"$db/units.txt")
if [ "$count" -eq 0 ]; then
  echo "analyse: no product translation units in $build" >&2
  exit 2
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "== clang-tidy: $count translation units, $jobs at a time"
start=$SECONDS
# One log per unit; a unit's run fails on any finding (WarningsAsErrors) or
# when clang cannot parse it.
nl -ba -w1 -s' ' "$db/units.txt" |
  xargs -P "$jobs" -L1 sh -c '"$0" -p "$1" --quiet --header-filter="^$2/(Platform|DeviceLibrary|Application)/" \
      --extra-arg=-Wno-unknown-warning-option "$5" >"$3/$4.log" 2>&1 || echo "$5" >"$3/$4.failed"' \
      "$tidy" "$db" "$root" "$logs" || true
failed=$(find "$logs" -name '*.failed' | wc -l)
# A header's finding shows in every unit that includes it: print it once.
cat "$logs"/*.log | { grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' || true; } |
  sed "s|^$root/||" | sort -u >"$logs/findings"
echo "== clang-tidy: $((SECONDS - start)) s"
if [ "$failed" -eq 0 ]; then
  echo "== clang-tidy: no findings"
  exit 0
fi
cat "$logs/findings"
echo "== clang-tidy: $(wc -l <"$logs/findings") findings in $failed translation units; details with"
echo "   $tidy -p $db <unit>   (units listed in $db/units.txt)"
cat "$logs"/*.failed | sed 's/^/   /'
exit 1
