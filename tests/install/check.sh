#!/usr/bin/env bash
# Installs the library built in build dir $1 into a temporary prefix, then
# builds and runs the C smoke program against the installed tree twice:
# through pkg-config and as a CMake project through find_package. The build
# must have been configured with a multiarch library folder (the prefix /usr
# on Debian), the layout where a wrong relative path first shows.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr

cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name qelcore.pc)
case "$pc" in
  "$prefix"/lib/*-*/pkgconfig/qelcore.pc) ;;
  *) echo "install check: qelcore.pc is not in a multiarch library folder: $pc" >&2; exit 1 ;;
esac
libdir=$(dirname "$(dirname "$pc")")

flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs qelcore)
cc -std=c99 -Wall -Wextra -Werror -o "$tmp/smoke_pkgconfig" "$src/tests/c_api_smoke.c" $flags
# The smoke program makes the library write one diagnostic line, expected.
LD_LIBRARY_PATH=$libdir "$tmp/smoke_pkgconfig" 2>/dev/null

cmake -S "$src/tests/install" -B "$tmp/host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/host" >/dev/null
"$tmp/host/qel_host_smoke" 2>/dev/null
echo "install check passed ($flags)"
