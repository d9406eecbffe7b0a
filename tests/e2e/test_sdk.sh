# The SDK as a module author outside the tree meets it: the install puts
# its headers, archives, CMake package, pkg-config files, the protocol and
# the examples under a prefix; the headers stand alone (the standard
# library and the SDK itself); the example module builds with
# find_package(dmsdk) and with pkg-config; installed into the user's
# modules directory, the installed DM starts it for its word.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$SYSTEM_SRC/.." && pwd)
[ -f "$BUILD/cmake_install.cmake" ] || { echo "FAIL: no cmake_install.cmake in $BUILD"; exit 1; }
type -P pkg-config >/dev/null || { echo "FAIL: pkg-config is missing (bash tools/deps.sh test)"; exit 1; }
unset DALMO_DRIVES XDG_DATA_HOME XDG_STATE_HOME CMAKE_PREFIX_PATH PKG_CONFIG_PATH CMAKE_GENERATOR

sdk_cleanup() {
    # DM runs under a wrapper here, so it is found as the child of its pane.
    local p
    for p in $(tmux -L "$SOCK" list-panes -a -F '#{pane_pid}' 2>/dev/null); do pkill -KILL -P "$p"; done
    cleanup
}
trap sdk_cleanup EXIT

# What cmake --install runs, with its manifest written here.
sed "s|file(WRITE \"$BUILD/\${CMAKE_INSTALL_MANIFEST}\"|file(WRITE \"$WORK/\${CMAKE_INSTALL_MANIFEST}\"|" \
    "$BUILD/cmake_install.cmake" > "$WORK/install.cmake"
grep -q "file(WRITE \"$WORK/" "$WORK/install.cmake" || fail "the install script writes its manifest elsewhere"
H=$WORK/home
PREFIX=$H/.local
(cd "$BUILD" && cmake -DCMAKE_INSTALL_PREFIX="$PREFIX" -P "$WORK/install.cmake") > "$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "the install failed"; }

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
PC=$(dirname "$(find "$PREFIX" -name dmsdk.pc | head -1)")
LIBDIR=$(dirname "$PC")
DOC=$PREFIX/share/doc/dalmo
for f in include/dalmo/modules/sdk/module.h include/dalmo/modules/sdk/module_terminal.h \
         include/dalmo/modules/sdk/dalmo_region.h include/dalmo/dalmo_version.h; do
    [ -s "$PREFIX/$f" ] || fail "the install has no $f"
done
for f in "$LIBDIR/libdmsdk.a" "$LIBDIR/libdmsdk_terminal.a" "$LIBDIR/cmake/dmsdk/dmsdkConfig.cmake" \
         "$PC/dmsdk.pc" "$PC/dmsdk-terminal.pc" "$DOC/PROTOCOL.md" "$DOC/examples/sdk_module/words.cpp" \
         "$DOC/examples/pydemo.py"; do
    [ -s "$f" ] || fail "the install has no $f"
done
# No header of the platform was installed, and none is needed: all the
# SDK's headers compile together with the installed include directory alone.
[ ! -e "$PREFIX/include/dalmo/platform" ] || fail "the platform's headers were installed"
for h in "$PREFIX"/include/dalmo/modules/sdk/*.h; do echo "#include \"modules/sdk/${h##*/}\""; done > "$WORK/all.cpp"
c++ -std=c++20 -fsyntax-only -I"$PREFIX/include/dalmo" "$WORK/all.cpp" > "$WORK/headers.log" 2>&1 ||
    { cat "$WORK/headers.log"; fail "the installed SDK headers do not compile on their own"; }

# The example with CMake, found through the prefix, and with pkg-config;
# a module that draws links the terminal part through pkg-config too.
cmake -S "$DOC/examples/sdk_module" -B "$WORK/words-build" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release > "$WORK/words.log" 2>&1 &&
    cmake --build "$WORK/words-build" >> "$WORK/words.log" 2>&1 ||
    { cat "$WORK/words.log"; fail "the example module did not build against the installed SDK"; }
[ "$(PKG_CONFIG_PATH=$PC pkg-config --modversion dmsdk)" = "$VERSION" ] || fail "pkg-config names another version"
c++ -o "$WORK/words-pc" "$DOC/examples/sdk_module/words.cpp" $(PKG_CONFIG_PATH=$PC pkg-config --cflags --libs dmsdk) \
    > "$WORK/pc.log" 2>&1 || { cat "$WORK/pc.log"; fail "the example did not build with pkg-config"; }
cat > "$WORK/draw.cpp" <<'CPP'
#include "modules/sdk/module_terminal.h"
int main(int argc, char** argv) {
    dalmo_sdk::Module m;
    if (!m.attach(argc, argv)) return 1;
    dalmo_sdk::Terminal t(m);
    const dalmo_sdk::PcKey k = t.read_key();
    return k.scan == dalmo_sdk::scan::F1;
}
CPP
c++ -o "$WORK/draw" "$WORK/draw.cpp" $(PKG_CONFIG_PATH=$PC pkg-config --cflags --libs dmsdk-terminal) \
    > "$WORK/draw.log" 2>&1 || { cat "$WORK/draw.log"; fail "a module that draws did not link with pkg-config"; }
"$WORK/words-build/words" 2> "$WORK/alone.log" && fail "the module ran without DM"
[ -s "$WORK/alone.log" ] || fail "the module started without DM said nothing"

# Installed as !WORDS (and the pkg-config build as !SDRAW) in the user's
# modules directory, the installed DM runs it.
mkdir -m 700 -p "$H" "$H/.local/share" "$H/.local/share/dalmo" "$H/.local/share/dalmo/modules"
cp "$WORK/words-build/words" "$H/.local/share/dalmo/modules/!WORDS"
cp "$WORK/words-pc" "$H/.local/share/dalmo/modules/!SDRAW"
mkdir -p "$WORK/run"
printf '#!/bin/sh\nexec env -i TERM=%q HOME=%q %q "$@"\n' "$TERM" "$H" "$PREFIX/bin/DM" > "$WORK/run/DM"
chmod +x "$WORK/run/DM"
SYS=$WORK/run
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
keys Home Home Home Home
command "WORDS one two three"
wait_for "three two one" || fail "the module WORDS did not write its line"
wait_for "WORDS (SDK $VERSION): 3 words turned round" || fail "the module WORDS did not say what it did"
command "SDRAW alpha beta"
wait_for "beta alpha" || fail "the module built with pkg-config did not run"
keys F8
wait_for "Exit from DALMO 62K (Y/N)?" || fail "F8 did not ask"
keys y
[ "$(wait_exit)" = 0 ] || fail "a confirmed exit did not end with status 0"
echo PASS
