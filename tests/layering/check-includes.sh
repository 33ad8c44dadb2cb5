#!/usr/bin/env bash
# Checks that the sources keep the layers (app -> system folders -> engine) in their includes, and
# prints every offending include as file:line. Usage: check-includes.sh [SOURCE_ROOT]
#   - the engine includes nothing of the system, the program, the tests
#   - the system (toolkit/ game/ flow/ integration/ network/ settings/) includes no backend
#     (engine/backend/), no engine module's internals (engine/<module>/detail/), not the program
#   - only the backends and app/ include a backend; a module's detail/ headers are included only
#     inside that module (tests, benchmarks and fuzz targets may see what they test), never from
#     one of its public headers
#   - the engine, the system and app/ include from the source root; no file reaches another
#     folder with ../
set -euo pipefail
root="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" && pwd)"
cd "$root"

find . \( -path ./build -o -path './build-*' -o -name .git -o -name node_modules \) -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
  -o -name '*.inl' \) -print | sed 's|^\./||' | LC_ALL=C sort |
  tr '\n' '\0' | xargs -0 -r awk -v system_folders="toolkit game flow integration network settings" '
  BEGIN {
    n = split(system_folders, list, " ")
    for (i = 1; i <= n; i++) sys[list[i]] = 1
    bad = 0
  }
  function top(path) { return substr(path, 1, index(path "/", "/") - 1) }
  # The engine module of an engine path ("" outside the engine, "backend" for every backend).
  function module(path,   parts) {
    if (split(path, parts, "/") < 3 || parts[1] != "engine") return ""
    return parts[2]
  }
  function is_folder(name) {
    if (!(name in folder)) folder[name] = system("test -d \"" name "\"") == 0
    return folder[name]
  }
  function is_detail(path) { return path ~ /^engine\/[^\/]+\/(.*\/)?detail\// }
  function report(why) {
    printf "%s:%d: %s: %s\n", FILENAME, FNR, why, $0
    bad = 1
  }
  FNR == 1 {
    from = FILENAME
    from_top = top(from)
    from_module = module(from)
    layer = from_top == "engine" ? "engine" : (from_top in sys) ? "system" : from_top
    public_header = layer == "engine" && from_module != "backend" && !is_detail(from) &&
                    from ~ /\.(h|hpp|inl)$/
  }
  /^[ \t]*#[ \t]*include[ \t]*["<]/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quoted = substr(line, 1, 1) == "\""
    path = substr(line, 2)
    sub(/[">].*$/, "", path)
    if (path ~ /(^|\/)\.\.\//) { report("reaches another folder with ../"); next }
    to_top = top(path)
    to_ours = to_top == "engine" || to_top in sys || to_top == "app" || to_top == "tests" ||
              to_top == "bench" || to_top == "fuzz"
    if (quoted && (layer == "engine" || layer == "system" || layer == "app") && !is_folder(to_top)) {
      report("not from the source root"); next
    }
    if (!to_ours) next
    to_module = module(path)
    if (layer == "engine" && to_top in sys) { report("the engine includes the system"); next }
    if (layer == "engine" && to_top != "engine") {
      report("the engine includes the program or the tests"); next
    }
    if (layer == "system" && to_module == "backend") { report("the system includes a backend"); next }
    if (layer == "system" && is_detail(path)) {
      report("the system includes an engine module'"'"'s internals"); next
    }
    if (layer == "system" && to_top != "engine" && !(to_top in sys)) {
      report("the system includes the program or the tests"); next
    }
    if (layer == "engine" && to_module == "backend" && from_module != "backend") {
      report("only app/ and the backends include a backend"); next
    }
    if (layer == "app" && (to_top == "tests" || to_top == "bench" || to_top == "fuzz")) {
      report("the program includes the tests"); next
    }
    if ((layer == "engine" || layer == "app") && is_detail(path) && to_module != from_module) {
      report("internals of engine/" to_module " used outside it"); next
    }
    if (public_header && is_detail(path)) { report("a public header includes internals"); next }
  }
  END { exit bad }
' || { echo "layering: the includes above break the layers (tests/layering/check-includes.sh)" >&2; exit 1; }
echo "layering: every include keeps the layers"
