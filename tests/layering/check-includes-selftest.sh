#!/usr/bin/env bash
# The include checker on a small tree with one break of each rule beside includes that are
# allowed: it must name exactly the breaks, by file and line, and fail.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

put() {  # put FILE LINE... : writes the file with these lines
  local file="$tree/$1"
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

put engine/core/Thing.h '#pragma once' '#include <vector>' '#include "engine/core/Other.h"' \
  '#include "toolkit/fx/Fx.h"' '#include "engine/core/detail/Impl.h"'
put engine/core/Thing.cpp '#include "engine/core/Thing.h"' '#include "engine/core/detail/Impl.h"' \
  '#include "app/Options.h"' '#include "detail/Impl.h"'
put engine/core/Other.h '#pragma once'
put engine/core/detail/Impl.h '#pragma once' '#include "engine/core/Other.h"'
put engine/draw/Draw.cpp '#include "engine/core/Thing.h"' '#include "engine/core/detail/Impl.h"' \
  '#include "engine/backend/desktop/Window.h"'
put engine/backend/desktop/Window.h '#pragma once' '#include "engine/core/Thing.h"' \
  '#include "engine/backend/desktop/Gl.h"' '#include "engine/draw/detail/Shaders.h"'
put toolkit/fx/Fx.h '#pragma once' '#include "engine/core/Thing.h"' '#include "game/Card.h"'
put toolkit/fx/Fx.cpp '#include "toolkit/fx/Fx.h"' '  #  include <engine/backend/desktop/Window.h>' \
  '#include "engine/core/detail/Impl.h"' '#include "app/Options.h"' '#include "../../game/Card.h"'
put game/Card.h '#pragma once' '#include "Card.h"' '#include "tests/support/Harness.h"'
put app/Main.cpp '#include "engine/backend/desktop/Window.h"' '#include "toolkit/fx/Fx.h"' \
  '#include "engine/core/detail/Impl.h"' '#include "tests/support/Harness.h"'
put tests/core/ThingTest.cpp '#include "engine/core/detail/Impl.h"' \
  '#include "engine/backend/desktop/Window.h"' '#include "Local.h"' '#include "../support/Harness.h"'
put build/engine/core/Generated.h '#include "toolkit/fx/Fx.h"'
put third_party/lib/lib.c '#include "lib.h"'

expected="engine/backend/desktop/Window.h:4: internals of engine/draw used outside it
engine/core/Thing.cpp:3: the engine includes the program or the tests
engine/core/Thing.cpp:4: not from the source root
engine/core/Thing.h:4: the engine includes the system
engine/core/Thing.h:5: a public header includes internals
engine/draw/Draw.cpp:2: internals of engine/core used outside it
engine/draw/Draw.cpp:3: only app/ and the backends include a backend
app/Main.cpp:3: internals of engine/core used outside it
app/Main.cpp:4: the program includes the tests
game/Card.h:2: not from the source root
game/Card.h:3: the system includes the program or the tests
tests/core/ThingTest.cpp:4: reaches another folder with ../
toolkit/fx/Fx.cpp:2: the system includes a backend
toolkit/fx/Fx.cpp:3: the system includes an engine module's internals
toolkit/fx/Fx.cpp:4: the system includes the program or the tests
toolkit/fx/Fx.cpp:5: reaches another folder with ../"

status=0
output="$("$here/check-includes.sh" "$tree" 2>/dev/null)" || status=$?
found="$(printf '%s\n' "$output" | sed -n 's/^\([^:]*:[0-9]*: [^:]*\): .*/\1/p' | LC_ALL=C sort)"
if [ "$status" -eq 0 ]; then
  echo "the checker passed a tree with broken layers" >&2
  exit 1
fi
if [ "$found" != "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ]; then
  echo "the checker's findings differ from the expected ones:" >&2
  diff <(printf '%s\n' "$expected" | LC_ALL=C sort) <(printf '%s\n' "$found") >&2 || true
  exit 1
fi
echo "layering self-test: every break found, nothing else"
