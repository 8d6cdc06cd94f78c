#!/usr/bin/env bash
# Builds a static Qt for Windows from Debian's own qt6-base source, of the same version as the
# host's Qt (whose moc, rcc and uic the cross build uses), once per machine: the result is kept
# in a cache outside the clone under a key made of everything that goes into it, and reused
# while that key is unchanged. Prints the installed Qt's folder.
#   packaging/windows/build-qt.sh [jobs]
set -euo pipefail
# What the build says goes to standard error; standard output carries only the folder.
exec 3>&1 1>&2
here=$(cd "$(dirname "$0")" && pwd)
jobs=${1:-$(nproc)}

# Widgets only, as the program needs. Besides: Debian's source lacks the tablet header that
# MinGW has not either (tabletevent); DirectWrite 3 without Direct2D does not link in Qt 6.4, and
# the GDI font database is the default there anyway (directwrite3); Debian's cross-build patch
# asks for androiddeployqt on every cross build.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
options=(-release -static -static-runtime -xplatform win32-g++ -nomake tests -nomake examples
    -no-opengl -no-dbus -no-icu -no-pkg-config -no-freetype -qt-harfbuzz -qt-pcre -qt-zlib
    -qt-libpng -qt-libjpeg -no-gif)
# Qt 6.8 (Debian 13) compiles its Windows font code only with DirectWrite and Direct2D both on:
# without Direct2D its DirectWrite code does not compile, and without DirectWrite its GDI font
# database does not either. MinGW's headers serve for both; the GDI font database stays the
# default, as DirectWrite 3 is still off.
if dpkg --compare-versions "$version" lt 6.8; then
    options+=(-no-direct2d)
fi
options+=(-no-feature-directwrite3 -no-feature-vulkan -no-feature-sql -no-feature-network
    -no-feature-xml -no-feature-testlib -no-feature-printsupport -no-feature-concurrent
    -no-feature-tabletevent -no-feature-androiddeployqt)
compilers=$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
key=$version-$(printf '%s\n' "${options[*]}" "$compilers" "$(cat "$here/toolchain.cmake")" |
    sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/phystest-qt-windows
prefix=$cache/$key/qt
mkdir -p "$cache/$key"
exec 9>"$cache/$key/lock"
flock 9
if [ -e "$cache/$key/done" ]; then
    echo "$prefix" >&3
    exit 0
fi
work=$cache/$key/work
rm -rf "$work" "$prefix"
mkdir -p "$work"
# Qt's own toolchain file, which the program's build uses, names this one: it is kept beside
# the Qt, not taken from a clone that may go.
cp "$here/toolchain.cmake" "$cache/$key/toolchain.cmake"

# The source comes through a private apt set-up, so the machine's own stays as it is: its
# binary entries, read from the machine's sources, turned into source entries.
apt=$cache/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
: >"$apt/sources.list"
rm -f "$apt"/sources.list.d/*
for f in /etc/apt/sources.list.d/*.sources; do
    if [ -e "$f" ]; then
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
    fi
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -e "$f" ]; then
        sed -nE 's/^deb([[:space:]])/deb-src\1/p' "$f" >>"$apt/sources.list"
    fi
done
aptopts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
apt-get "${aptopts[@]}" update -q
(cd "$work" && apt-get "${aptopts[@]}" source --download-only "qt6-base=$version")
dpkg-source -x "$work"/qt6-base_*.dsc "$work/src" >/dev/null

host=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
mkdir -p "$work/build"
cd "$work/build"
start=$(date +%s)
"$work/src/configure" -prefix "$prefix" "${options[@]}" -qt-host-path /usr -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$cache/$key/toolchain.cmake" -DQT_HOST_PATH_CMAKE_DIR="$host"
configured=$(date +%s)
cmake --build . --parallel "$jobs"
cmake --install .
echo "Qt for Windows: configure $((configured - start)) s, build and install $(($(date +%s) - configured)) s"
cd "$cache/$key"
rm -rf "$work"
touch done
echo "$prefix" >&3
