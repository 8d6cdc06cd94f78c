#!/usr/bin/env bash
# Sets a Debian 12 or 13 machine up for phystest, builds it, then starts it or runs every test.
#   ./build.sh run    install what is missing, build, start phystest
#   ./build.sh test   install what is missing, build, run every test headless, then again in
#                     a build with the address and undefined-behaviour sanitizers
#   ./build.sh package  install what is missing, build the Debian package into build/package
#   ./build.sh windows  install what is missing, build a static Qt for Windows once per machine,
#                     cross-build phystest.exe, its zip, its installer and its .msi into
#                     build/windows, and run them under Wine
#   ./build.sh unit   install what is missing, build, run only the Qt Test suites (CI runs them
#                     so on a second Debian release)
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
run | test | unit | package | windows) ;;
*)
    echo "usage: $0 run|test|unit|package|windows" >&2
    exit 2
    ;;
esac

# Build tools, Qt 6 and the X client library; the Qt Test suites also need Qt's private headers
# and fonts of other scripts; the whole test an X server and its client library for the
# end-to-end runs, a screen reader with its speech and window managers, Wayland compositors with
# XWayland and Qt's Wayland platform, and the validators and packaging tools. A package is made
# by CPack, which needs dpkg-dev's tools and file.
packages=(cmake g++ make qt6-base-dev qt6-translations-l10n libgl-dev libxcb1-dev)
if [ "$mode" = package ]; then
    packages+=(dpkg-dev file)
fi
if [ "$mode" = test ] || [ "$mode" = unit ]; then
    packages+=(qt6-base-private-dev fonts-dejavu-core fonts-wqy-microhei fonts-lohit-deva)
fi
if [ "$mode" = test ]; then
    packages+=(xvfb xauth python3 python3-xlib strace at-spi2-core dbus-daemon python3-pyatspi
        desktop-file-utils appstream dpkg-dev file lintian git clang-format
        binutils-mingw-w64-x86-64 orca speech-dispatcher speech-dispatcher-espeak-ng openbox muffin
        cinnamon-settings-daemon dbus-x11 valgrind weston sway xwayland qt6-wayland brltty
        python3-brlapi)
elif [ "$mode" = windows ]; then
    # Debian's Qt source to build from (dpkg-source unpacks it) and its own Qt as the host Qt,
    # the cross compilers, NSIS, wixl and msibuild for the Windows Installer package; Wine with
    # its own fonts ("MS Sans Serif" among them), an X server and a window manager for the
    # end-to-end run, which compares with the program built for Linux and so needs the test
    # build's headers and the face its configuration names.
    packages+=(qt6-base-private-dev fonts-lohit-deva dpkg-dev ninja-build
        g++-mingw-w64-x86-64-posix nsis wixl msitools wine wine64 fonts-wine xvfb xauth python3
        python3-xlib openbox)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
if [ "$mode" = package ]; then
    # Built as Debian builds its packages, with the hardening flags dpkg-buildflags gives and
    # the commit's time for every timestamp; the flags map this folder to ".", so that the same
    # commit gives the same bytes wherever it is built.
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    cmake -S . -B build/package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHYSTEST_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
    cmake --build build/package --parallel "$jobs"
    cd build/package
    exec cpack
fi
if [ "$mode" = windows ]; then
    exec packaging/windows/build.sh "$jobs"
fi
# Running needs only the program: the tests' extra packages are not installed for it.
tests=ON
[ "$mode" != run ] || tests=OFF
cmake -S . -B build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHYSTEST_TESTS=$tests
cmake --build build/default --parallel "$jobs"

if [ "$mode" = run ]; then
    exec build/default/app/phystest
fi
if [ "$mode" = unit ]; then
    exec ctest --test-dir build/default --output-on-failure --parallel "$jobs" -L unit --no-tests=error
fi
ctest --test-dir build/default --output-on-failure --parallel "$jobs"

# Then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DPHYSTEST_SANITIZE=ON
cmake --build build/asan --parallel "$jobs"
ctest --test-dir build/asan --output-on-failure --parallel "$jobs"
