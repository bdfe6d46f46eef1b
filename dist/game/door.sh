#!/bin/sh
# Starts the game in the directory this script lives in, passing on the drop file (or the
# directory holding it) that the BBS names. zarn is looked up on PATH; edit the last line if
# it is installed elsewhere.
drop=$1
case $drop in
    "" | /*) ;;
    *) drop="$PWD/$drop" ;;
esac
cd "$(dirname "$0")" || exit 1
if [ -n "$drop" ]; then exec zarn "$drop"; else exec zarn; fi
