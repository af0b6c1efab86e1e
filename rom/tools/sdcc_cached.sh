#!/bin/sh
# sdcc_cached.sh cache=CACHE_DIR NAME SOURCE HEADER -- SDCC ARGS...
#
# Runs one sdcc compile that writes NAME.rel, NAME.asm, NAME.lst and
# NAME.sym in the current folder, or copies them from CACHE_DIR when the
# same compiler already compiled the same source and header with the same
# arguments. Some of the ROM's files take half a minute with the register
# allocator's effort, and the suite builds the ROM in two build folders.
# An empty CACHE_DIR compiles every time.
set -eu
cache=${1#cache=} name=$2 source=$3 header=$4
shift 4
[ "$1" = "--" ] && shift
if [ -z "$cache" ]; then
  exec "$@"
fi
key=$( { "$1" --version 2>&1; printf '%s\n' "$@"; cat "$source" "$header"; } | sha256sum | cut -c1-64)
entry=$cache/$name-$key
if [ -f "$entry/$name.rel" ]; then
  for ext in rel asm lst sym; do
    cp "$entry/$name.$ext" "$name.$ext"
  done
  exit 0
fi
"$@"
# Filled beside, then renamed: an entry is there whole or not at all.
mkdir -p "$cache"
tmp=$(mktemp -d "$cache/.$name.XXXXXX")
for ext in rel asm lst sym; do
  cp "$name.$ext" "$tmp/"
done
mv -T "$tmp" "$entry" 2>/dev/null || rm -rf "$tmp"
