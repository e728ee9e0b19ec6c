#!/bin/sh
# Link launcher for the stub: links with the -win32 thread model driver of the
# same MinGW-w64 compiler. The stub starts no threads and its code uses no
# std::mutex, so the winpthread library that the -posix runtime pulls in is
# dead weight there; everything else (tests, tools) keeps the -posix driver.
# Usage: link-win32-threads.sh <compiler> <arguments...>
compiler=$1
shift
case "$compiler" in
*-posix) exec "${compiler%-posix}-win32" "$@" ;;
*) exec "$compiler" "$@" ;;
esac
