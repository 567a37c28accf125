#!/bin/sh
# Starts the installed Kestrel from its program folder (../lib/kestrel beside this script), so that
# the program finds the files it keeps beside itself. With an argument (the database folder, or
# --help/--version) the program gets it as it is. Without one it opens the user's database,
# $XDG_DATA_HOME/Kestrel/DB (by default ~/.local/share/Kestrel/DB), and makes an empty one there
# first when there is none: the program itself never creates tables.
set -e
program=$(dirname "$(readlink -f "$0")")/../lib/kestrel
if [ $# -gt 0 ]; then
    exec "$program/kestrel" "$@"
fi
case ${XDG_DATA_HOME:-} in
/*) data=$XDG_DATA_HOME ;;
*) data=$HOME/.local/share ;;
esac
db=$data/Kestrel/DB
if [ ! -e "$db/kestrel.sqlite" ]; then
    mkdir -p "$db"
    "$program/kestrel-cli" init "$db" >/dev/null
fi
exec "$program/kestrel" "$db"
