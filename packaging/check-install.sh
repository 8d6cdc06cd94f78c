#!/usr/bin/env bash
# Installs the build tree into a scratch root and validates the desktop metadata; builds the
# source and binary packages by the README's command twice, in two copies of the source in
# different folders, under different umasks, once with the unit suites and once without, and
# compares the bytes; has lintian check them and inspects the .deb; and compiles the Windows
# resource script with MinGW's windres.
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
    dpkg-buildpackage:dpkg-dev lintian:lintian git:git x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64; do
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
)
# What dh installs of the documents, compressed as Debian Policy asks, and what CMake does.
deb_docs=(usr/share/doc/phystest/changelog.Debian.gz usr/share/doc/phystest/fonts-OFL.txt.gz)
cmake_docs=(usr/share/doc/phystest/changelog.gz usr/share/doc/phystest/fonts-OFL.txt)
version=$(sed -n 's/^project(phystest VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

echo "== cmake --install"
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
for f in "${files[@]}" "${cmake_docs[@]}"; do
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

# The licences the metadata declares are the repository's and the copyright file's: the
# sources', the embedded faces' and the embedded Qt translation's (lintian holds the metadata's
# own to the copyright file's).
grep -q "<project_license>MIT AND OFL-1.1 AND GPL-3.0-only WITH Qt-GPL-exception-1.0</project_license>" \
    "$work/stage/$metainfo" || fail "metainfo declares other licences than the copyright file"
[ "$(head -n 1 "$src/LICENSE")" = "MIT License" ] || fail "LICENSE is not the MIT licence"
for licence in MIT OFL-1.1 "GPL-3 with Qt-1.0 exception"; do
    grep -qx "License: $licence" "$work/stage/usr/share/doc/phystest/copyright" ||
        fail "copyright file has no $licence licence"
done

echo "== the packages, built twice"
# Two copies of the source as it stands, in folders of different names and depths, each
# packaged by the README's command as of the same commit time, under umasks that take away
# others' and add the group's rights, the first with the unit suites, the second without.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct)}
copies=("$work/one/phystest" "$work/another/folder/phystest-copy")
umasks=(077 002)
build_options=("${DEB_BUILD_OPTIONS:-}" "nocheck ${DEB_BUILD_OPTIONS:-}")
for i in 0 1; do
    copy=${copies[i]}
    mkdir -p "$copy"
    git -C "$src" ls-files -z --cached --others --exclude-standard |
        (cd "$src" && tar -cf - --null -T -) | tar -xf - -C "$copy"
    (cd "$copy" && umask "${umasks[i]}" && DEB_BUILD_OPTIONS=${build_options[i]} ./build.sh package) \
        >"$copy.log" 2>&1 || { tail -n 30 "$copy.log" >&2; fail "./build.sh package failed in $copy"; }
done
grep -q '^100% tests passed' "${copies[0]}.log" || fail "the package build ran no unit suites"
out=${copies[0]}/build/package
release=$(. /etc/os-release && echo "$VERSION_ID")
arch=$(dpkg --print-architecture)
debian_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "${debian_version%-*}" = "$version" ] ||
    fail "debian/changelog's upstream version ${debian_version%-*} is not $version"
# The release the package is built for is in its version, as Debian numbers a stable
# release's updates, and so in its file names.
full=$debian_version~deb${release}u1
built=(phystest_$version.orig.tar.xz "phystest_$full.debian.tar.xz" "phystest_$full.dsc"
    "phystest_${full}_$arch.deb" "phystest-dbgsym_${full}_$arch.deb")
for f in "${built[@]}"; do
    [ -f "$out/$f" ] || fail "no $f among: $(ls "$out")"
    cmp "$out/$f" "${copies[1]}/build/package/$f" || fail "the two builds of one commit differ in $f"
    echo "identical: $f, $(stat -c %s "$out/$f") bytes"
done
deb=$out/phystest_${full}_$arch.deb
[ "$(dpkg-deb -f "$deb" Version)" = "$full" ] || fail "package version $(dpkg-deb -f "$deb" Version) is not $full"

echo "== lintian"
# The binary packages give no tag at all, information too, which is where the hardening and
# stripping ones are; the source package no error or warning, where only an upload could
# close the bug an initial one is to close.
lintian --display-info --pedantic --fail-on error,warning,info "$deb" "$out/phystest-dbgsym_${full}_$arch.deb" ||
    fail "lintian found faults in the binary packages"
lintian --display-info --pedantic --display-experimental --fail-on error,warning \
    --suppress-tags initial-upload-closes-no-bugs "$out/phystest_${full}_$arch.changes" ||
    fail "lintian found faults in the upload"

dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = phystest ] || fail "package name is not phystest"
[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section is not education"
[ "$(ar t "$deb" | tail -n 1)" = data.tar.xz ] || fail "the package's data is not xz-compressed: $(ar t "$deb")"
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
# Qt's Wayland plugin comes with the package, or with Qt's own GUI library where it recommends it.
recommends="$(dpkg-deb -f "$deb" Recommends), $(dpkg-query -W -f='${Recommends}, ' 'libqt6gui6*')"
grep -q qt6-wayland <<<"$recommends" || fail "neither phystest nor Qt's GUI library recommends qt6-wayland"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/contents"
for f in "${files[@]}" "${deb_docs[@]}"; do
    grep -qx "$f" "$work/contents" || fail "package lacks $f"
done
! grep -q 'tst_\|assetgen' "$work/contents" || fail "package ships test or tool binaries"
debug_files=$(dpkg-deb -c "$out/phystest-dbgsym_${full}_$arch.deb")
grep -q '/usr/lib/debug/.build-id/.*\.debug$' <<<"$debug_files" || fail "the -dbgsym package holds no debug symbols"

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
