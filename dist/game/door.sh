#!/bin/sh
# Starts the game in the directory this script lives in, passing on the drop file (or the
# directory holding it) that the BBS names, and --shared when it comes first. zarn is looked up
# on PATH; edit the last line if it is installed elsewhere.
shared=
if [ "$1" = --shared ]; then
    shared=--shared
    shift
fi
drop=$1
case $drop in
    "" | /*) ;;
    *) drop="$PWD/$drop" ;;
esac
cd "$(dirname "$0")" || exit 1
if [ -n "$drop" ]; then exec zarn $shared "$drop"; else exec zarn $shared; fi
