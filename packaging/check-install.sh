#!/usr/bin/env bash
# Installs the build tree into a scratch root, validates the desktop metadata, builds the .deb
# and inspects it, and compiles the Windows resource script with MinGW's windres.
#   check-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream \
    dpkg-shlibdeps:dpkg-dev x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} missing: apt-get install ${tool#*:}"
done

files=(
    usr/bin/phystest
    usr/share/applications/phystest.desktop
    usr/share/icons/hicolor/32x32/apps/phystest.png
    usr/share/metainfo/phystest.metainfo.xml
    usr/share/doc/phystest/fonts-OFL.txt
)

echo "== cmake --install"
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
for f in "${files[@]}"; do
    [ -f "$work/stage/$f" ] || fail "not installed: $f"
done
[ -x "$work/stage/usr/bin/phystest" ] || fail "usr/bin/phystest is not executable"
cmp -s "$src/assets/phystest.png" "$work/stage/usr/share/icons/hicolor/32x32/apps/phystest.png" ||
    fail "installed icon differs from assets/phystest.png"

echo "== desktop-file-validate"
desktop-file-validate "$work/stage/usr/share/applications/phystest.desktop"
desktop=$work/stage/usr/share/applications/phystest.desktop
grep -qx 'Exec=phystest' "$desktop" || fail "desktop entry does not start phystest"
grep -qx 'Icon=phystest' "$desktop" || fail "desktop entry does not name the installed icon"

echo "== appstreamcli validate"
# The project owns no domain, so its component id stays the plain name the desktop file,
# binary and icon share; everything else the validator warns about still fails.
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$work/stage/usr/share/metainfo/phystest.metainfo.xml"
grep -q '<launchable type="desktop-id">phystest.desktop</launchable>' \
    "$work/stage/usr/share/metainfo/phystest.metainfo.xml" || fail "metainfo launchable is not phystest.desktop"

echo "== cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$work"/pkg/phystest_*_"$(dpkg --print-architecture)".deb)
((${#debs[@]} == 1)) || fail "expected one phystest_<version>_<arch>.deb, got: $(ls "$work/pkg")"
deb=${debs[0]}
version=$(sed -n 's/^project(phystest VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ "$(basename "$deb")" = "phystest_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "package file $(basename "$deb") does not carry the project version $version"

dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = phystest ] || fail "package name is not phystest"
[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section is not education"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks Qt 6 Widgets: shlibdeps did not run"
IFS=',' read -ra deps <<<"$depends"
for d in "${deps[@]}"; do
    name=$(sed -E 's/^ *([^ (]+).*/\1/' <<<"$d")
    # Debian 13 renamed some libraries for the 64-bit time_t change (libqt6core6t64). The X
    # client library, which Qt's X11 platform loads anyway, is called for a box's caption.
    [[ $name =~ ^(libqt6[a-z0-9]+6(t64)?|libc6|libstdc\+\+6|libgcc-s1|libxcb1)$ ]] ||
        fail "Depends names $name, not a Qt 6, X client or C/C++ runtime package"
    # The runtime of the release the package is built on, which is installed here.
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
        fail "Depends names $name, which is not installed on this release"
done

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/contents"
for f in "${files[@]}"; do
    grep -qx "$f" "$work/contents" || fail "package lacks $f"
done
! grep -q 'tst_\|assetgen' "$work/contents" || fail "package ships test or tool binaries"

echo "== windres"
# The resource script is compiled by MinGW on Windows; the host preprocessor stands in for its gcc.
x86_64-w64-mingw32-windres --preprocessor=cpp -I "$src/assets" "$src/assets/phystest.rc" \
    -O res -o "$work/phystest.res"
x86_64-w64-mingw32-windres --preprocessor=cpp -I "$src/assets" "$src/assets/phystest.rc" \
    -O coff -o "$work/phystest.o"
x86_64-w64-mingw32-windres -i "$work/phystest.res" -O rc | grep -q '"MAINICON" 14 /\* RT_GROUP_ICON \*/' ||
    fail "resource has no MAINICON group icon"
x86_64-w64-mingw32-objdump -h "$work/phystest.o" | grep -q '\.rsrc' || fail "object has no .rsrc section"

echo "packaging: all checks passed"
