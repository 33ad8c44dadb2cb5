#!/bin/bash
# Builds the program and its content pack as they were at a pinned commit, for run.sh to measure
# beside the current build in the same run: a git worktree of that commit in DIR/source (made
# once, moved to the commit when it changes), built in DIR/build without tests or benchmarks.
# Usage: build-baseline.sh REPOSITORY COMMIT DIR. Prints the program's path and its content
# folder on the last line.
set -eu
repo=$1
commit=$2
dir=$3
source=$dir/source
build=$dir/build

wanted=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
mkdir -p "$dir"
if [ ! -e "$source/.git" ]; then
  git -C "$repo" worktree add --detach "$source" "$wanted"
elif [ "$(git -C "$source" rev-parse HEAD)" != "$wanted" ]; then
  git -C "$source" checkout --detach "$wanted"
fi
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAIRS_TESTS=OFF -DPAIRS_BENCH=OFF >/dev/null
cmake --build "$build" -j4 --target pairs content_pack
echo "$build/pairs $build/content"
