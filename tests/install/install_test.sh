#!/usr/bin/env bash
# install_test.sh BUILD_DIR PREFIX: installs the build into PREFIX and starts it from there.
set -euo pipefail
build=$1 prefix=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/kestrel bin/kestrel-cli lib/kestrel/kestrel lib/kestrel/kestrel-cli lib/kestrel/Numb.ini \
    lib/kestrel/modules/libkestrel_js.so lib/kestrel/modules/libkestrel_print.so \
    lib/kestrel/modules/libkestrel_scan.so lib/kestrel/Forms/Plat.frf share/man/man1/kestrel-cli.1.gz share/doc/kestrel/Readme.txt \
    share/doc/kestrel/copyright share/doc/kestrel/changelog.Debian.gz \
    share/applications/ru.kestrel.kestrel.desktop share/icons/hicolor/scalable/apps/ru.kestrel.kestrel.svg \
    share/metainfo/ru.kestrel.kestrel.metainfo.xml; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -d "$prefix/lib/kestrel/plugins" ] || fail "the plugins folder is not installed"
[ ! -e "$prefix/lib/kestrel/Readme.txt" ] || fail "the read-me is installed outside share/doc"
gzip -dc "$prefix/share/doc/kestrel/changelog.Debian.gz" | head -n 1 | grep -q "^kestrel ([0-9.]*-[0-9]*) " ||
    fail "changelog.Debian.gz does not begin with the package's version"
[ "$(readlink "$prefix/bin/kestrel-cli")" = ../lib/kestrel/kestrel-cli ] || fail "bin/kestrel-cli is no link"

# The print and invoice modules run on the program's own code: every symbol of ours they lack is one
# the installed program exports.
for module in print scan; do
    missing=$(comm -23 \
        <(nm -D --undefined-only "$prefix/lib/kestrel/modules/libkestrel_$module.so" | awk '{print $2}' |
            grep 7kestrel | sort -u) \
        <(nm -D --defined-only "$prefix/lib/kestrel/kestrel" | awk '{print $3}' | sort -u))
    [ -z "$missing" ] || fail "libkestrel_$module.so needs what the program does not export: $missing"
done

"$prefix/bin/kestrel-cli" --version | grep -qx "kestrel-cli [0-9.]*" || fail "kestrel-cli --version"
"$prefix/bin/kestrel" --version | grep -qx "Kestrel [0-9.]*" || fail "kestrel --version"

# A first start from another folder: the launcher makes the database, the program reads its
# spelling rules from the program folder and paints its window.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(cd / && HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=offscreen \
    KESTREL_FIRST_PAINT_PROBE=1 timeout 60 "$prefix/bin/kestrel")
[[ $out == first-paint* ]] || fail "the program did not paint its window: $out"
[ -f "$home/data/Kestrel/DB/kestrel.sqlite" ] || fail "the launcher made no database"
"$prefix/bin/kestrel-cli" check "$home/data/Kestrel/DB" >/dev/null || fail "the new database does not check"
# The second start opens the same database.
out=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=offscreen \
    KESTREL_FIRST_PAINT_PROBE=1 timeout 60 "$prefix/bin/kestrel")
[[ $out == first-paint* ]] || fail "the second start did not paint: $out"

# The spelling rules are the program folder's, and the user's copy wins over them.
export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
"$prefix/bin/kestrel-cli" spell 1000 | grep -q "тысяча" || fail "no words from the installed rules"
mkdir -p "$home/data/Kestrel"
sed 's/^тысяча$/ТЫСЯЧА/' "$prefix/lib/kestrel/Numb.ini" >"$home/data/Kestrel/Numb.ini"
"$prefix/bin/kestrel-cli" spell 1000 | grep -q "ТЫСЯЧА" || fail "the user's Numb.ini is not read first"

if command -v appstreamcli >/dev/null; then
    # Pedantic: even the notes (an upper-case letter in the component ID) count.
    notes=$(appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/ru.kestrel.kestrel.metainfo.xml" 2>&1) ||
        fail "the AppStream metainfo does not validate: $notes"
    ! grep -q '^[EWIP]:' <<<"$notes" || fail "the AppStream metainfo has notes: $notes"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/ru.kestrel.kestrel.desktop" || fail "the desktop entry"
fi
echo "install layout ok"
