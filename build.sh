#!/usr/bin/env bash
# Sets a Debian 12 or 13 machine up for phystest, builds it, then starts it or runs every test.
#   ./build.sh run    install what is missing, build, start phystest
#   ./build.sh test   install what is missing, build, run every test headless, then again in
#                     a build with the address and undefined-behaviour sanitizers
#   ./build.sh package  install what is missing, build the Debian source and binary packages
#                     from debian/ into build/package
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
# by dpkg-buildpackage, with the build dependencies debian/control names (the test builds one).
packages=(cmake g++ make qt6-base-dev qt6-translations-l10n libgl-dev libxcb1-dev)
if [ "$mode" = package ]; then
    packages+=(dpkg-dev)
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
if [ "$mode" = package ] || [ "$mode" = test ]; then
    if ! dpkg-checkbuilddeps 2>/dev/null; then
        sudo=
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -q
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q --no-install-recommends ./
    fi
fi

jobs=$(nproc)
if [ "$mode" = package ]; then
    # A source package of the tree as it stands, and its binary packages, built by
    # dpkg-buildpackage as a maintainer builds them. Made under any umask, every file and folder
    # is as readable as under 022, so the same tree gives the same bytes.
    umask 022
    version=$(dpkg-parsechangelog -S Version)
    upstream=${version%-*}
    out=build/package
    src=$out/phystest-$upstream
    rm -rf "$out"
    mkdir -p "$src"
    # Every timestamp is the commit's, or SOURCE_DATE_EPOCH's where there is no Git history.
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    # The upstream tarball holds the tree's own files: those Git knows of, or, without Git, all
    # but the build folder.
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard
    else
        find . \( -path ./build -o -path ./.git \) -prune -o -type f -printf '%P\0'
    fi | tar -c --null -T - --sort=name --mtime=@"$SOURCE_DATE_EPOCH" --clamp-mtime \
        --owner=0 --group=0 --numeric-owner --mode=u+rw,go=rX,a-s \
        --transform="s,^,phystest-$upstream/," | xz -6 -T1 >"$out/phystest_$upstream.orig.tar.xz"
    tar -xf "$out/phystest_$upstream.orig.tar.xz" -C "$out"
    # Numbered for the Debian release it is built on, as Debian numbers a stable release's
    # updates: one built on 13 needs libraries that 12 does not have.
    . /etc/os-release
    if [ "$ID" = debian ] && [ -n "${VERSION_ID:-}" ]; then
        entry=$(printf '%s (%s~deb%su1) %s; urgency=medium\n\n  * Built for Debian %s.\n\n -- %s  %s\n' \
            phystest "$version" "$VERSION_ID" "$VERSION_CODENAME" "$VERSION_ID" \
            "$(dpkg-parsechangelog -S Maintainer)" "$(date -u -R -d @"$SOURCE_DATE_EPOCH")")
        printf '%s\n\n' "$entry" | cat - debian/changelog >"$src/debian/changelog"
    fi
    cd "$src"
    exec dpkg-buildpackage -us -uc -sa -J"$jobs"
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
