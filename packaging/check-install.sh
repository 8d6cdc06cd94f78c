#!/usr/bin/env bash
# Installs the build tree into a scratch root and validates the desktop metadata; builds the
# .deb by the README's command twice, in two copies of the source in different folders, and
# compares the bytes; has lintian check it and inspects it; and compiles the Windows resource
# script with MinGW's windres.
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
    dpkg-shlibdeps:dpkg-dev lintian:lintian git:git x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} missing: apt-get install ${tool#*:}"
done

id=invalid.phystest.phystest
desktop=usr/share/applications/$id.desktop
metainfo=usr/share/metainfo/$id.metainfo.xml
files=(
    usr/bin/phystest
    "$desktop"
    usr/share/icons/hicolor/32x32/apps/phystest.png
    usr/share/icons/hicolor/64x64/apps/phystest.png
    usr/share/icons/hicolor/128x128/apps/phystest.png
    "$metainfo"
    usr/share/man/man1/phystest.1.gz
    usr/share/doc/phystest/copyright
    usr/share/doc/phystest/changelog.gz
    usr/share/doc/phystest/fonts-OFL.txt
)
version=$(sed -n 's/^project(phystest VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

echo "== cmake --install"
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
for f in "${files[@]}"; do
    [ -f "$work/stage/$f" ] || fail "not installed: $f"
done
[ -x "$work/stage/usr/bin/phystest" ] || fail "usr/bin/phystest is not executable"
for size in 32 64 128; do
    asset=phystest-$size.png
    [ $size != 32 ] || asset=phystest.png
    cmp -s "$src/assets/$asset" "$work/stage/usr/share/icons/hicolor/${size}x$size/apps/phystest.png" ||
        fail "installed $size x $size icon differs from assets/$asset"
done

echo "== desktop-file-validate"
desktop-file-validate "$work/stage/$desktop"
grep -qx 'Exec=phystest' "$work/stage/$desktop" || fail "desktop entry does not start phystest"
grep -qx 'Icon=phystest' "$work/stage/$desktop" || fail "desktop entry does not name the installed icon"
grep -q "setDesktopFileName(QStringLiteral(\"$id\"))" "$src/toolkit/application.cpp" ||
    fail "the program does not call its desktop entry $id"
grep -q "^DESKTOP_ID = \"$id\"" "$src/tests/e2e/phystestwindow.py" ||
    fail "the end-to-end tests look for another desktop entry than $id"

echo "== appstreamcli validate"
appstreamcli validate --no-net "$work/stage/$metainfo"
grep -q "<id>$id</id>" "$work/stage/$metainfo" || fail "metainfo component id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$work/stage/$metainfo" ||
    fail "metainfo launchable is not $id.desktop"
# The newest release is this version, of the day of the changelog's entry for it.
zcat "$work/stage/usr/share/doc/phystest/changelog.gz" >"$work/changelog"
released=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)
grep -q "<release version=\"$version\" date=\"$released\"/>" "$work/stage/$metainfo" ||
    fail "metainfo's first release is not $version of $released"

# The licences the metadata declares are the repository's and the copyright file's.
grep -q "<project_license>MIT AND OFL-1.1</project_license>" "$work/stage/$metainfo" ||
    fail "metainfo declares other licences than MIT AND OFL-1.1"
[ "$(head -n 1 "$src/LICENSE")" = "MIT License" ] || fail "LICENSE is not the MIT licence"
for licence in MIT OFL-1.1; do
    grep -qx "License: $licence" "$work/stage/usr/share/doc/phystest/copyright" ||
        fail "copyright file has no $licence licence"
done

echo "== the package, built twice"
# Two copies of the source as it stands, in folders of different names and depths, each
# packaged by the README's command as of the same commit time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct)}
copies=("$work/one/phystest" "$work/another/folder/phystest-copy")
for copy in "${copies[@]}"; do
    mkdir -p "$copy"
    git -C "$src" ls-files -z --cached --others --exclude-standard |
        (cd "$src" && tar -cf - --null -T -) | tar -xf - -C "$copy"
    (cd "$copy" && ./build.sh package) >"$copy.log" 2>&1 ||
        { tail -n 30 "$copy.log" >&2; fail "./build.sh package failed in $copy"; }
done
shopt -s nullglob
arch=$(dpkg --print-architecture)
debs=("${copies[0]}"/build/package/phystest_*_"$arch".deb)
((${#debs[@]} == 1)) || fail "expected one phystest_<version>_$arch.deb, got: $(ls "${copies[0]}/build/package")"
deb=${debs[0]}
cmp "$deb" "${copies[1]}/build/package/$(basename "$deb")" ||
    fail "the two builds of one commit differ"
echo "identical: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# The release the package is built for is in its version and file name.
release=$(. /etc/os-release && echo "$VERSION_ID")
[ "$(dpkg-deb -f "$deb" Version)" = "$version~deb$release" ] ||
    fail "package version $(dpkg-deb -f "$deb" Version) is not $version~deb$release"
[ "$(basename "$deb")" = "phystest_${version}~deb${release}_$arch.deb" ] ||
    fail "package file $(basename "$deb") does not carry the version $version~deb$release"

echo "== lintian"
# Every tag fails, information too, which is where the hardening and stripping ones are.
lintian --display-info --pedantic --fail-on error,warning,info "$deb" || fail "lintian found faults"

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
# The build gives it the version's parts.
rcopts=(--preprocessor=cpp -I "$src/assets" -DPHYSTEST_VERSION_MAJOR=1 -DPHYSTEST_VERSION_MINOR=2
    -DPHYSTEST_VERSION_PATCH=3)
x86_64-w64-mingw32-windres "${rcopts[@]}" "$src/assets/phystest.rc" -O res -o "$work/phystest.res"
x86_64-w64-mingw32-windres "${rcopts[@]}" "$src/assets/phystest.rc" -O coff -o "$work/phystest.o"
x86_64-w64-mingw32-windres -i "$work/phystest.res" -O rc | grep -q '"MAINICON" 14 /\* RT_GROUP_ICON \*/' ||
    fail "resource has no MAINICON group icon"
x86_64-w64-mingw32-windres -i "$work/phystest.res" -O rc | grep -q 'VALUE "FileVersion", "1.2.3"' ||
    fail "resource has no version 1.2.3"
x86_64-w64-mingw32-windres -i "$work/phystest.res" -O rc | grep -q '^1 24 /\* RT_MANIFEST \*/' ||
    fail "resource has no manifest"
x86_64-w64-mingw32-objdump -h "$work/phystest.o" | grep -q '\.rsrc' || fail "object has no .rsrc section"

echo "packaging: all checks passed"
