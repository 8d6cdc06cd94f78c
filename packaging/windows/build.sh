#!/usr/bin/env bash
# Cross-builds phystest for 64-bit Windows against a static Qt, packs it as a zip, an installer
# and a Windows Installer package, and runs them under Wine; everything lands in build/windows.
# Run by './build.sh windows', which installs what it needs first.
#   packaging/windows/build.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${1:-$(nproc)}
out=build/windows

qt=$(packaging/windows/build-qt.sh "$jobs")
version=$(sed -nE 's/^project\(phystest VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
host=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake

# A static Qt's plugins are linked in only where Qt's CMake reads their packages, which Debian's
# Qt (6.6 and later, so 6.8 on Debian 13) skips unless told: without them the program has no
# platform plugin and, on Windows, only shows Qt's box saying so.
cmake -S . -B "$out/exe" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHYSTEST_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="$host" -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF
cmake --build "$out/exe" --parallel "$jobs"
rm -rf "$out/stage"
cmake --install "$out/exe" --prefix "$PWD/$out/stage" --strip
(cd "$out/exe" && cpack -G ZIP -B "$PWD/.." >/dev/null)
rm -rf "$out/_CPack_Packages"
# The installer installs and removes the installed folder's files, each by name.
{
    echo '!macro InstallFiles'
    for f in "$out"/stage/*; do echo "    File \"$PWD/$f\""; done
    echo '!macroend'
    echo '!macro UninstallFiles'
    for f in "$out"/stage/*; do echo "    Delete \"\$INSTDIR\\$(basename "$f")\""; done
    echo '!macroend'
} >"$out/files.nsh"
makensis -V2 -DVERSION="$version" -DFILES="$PWD/$out/files.nsh" -DICON="$PWD/assets/phystest.ico" \
    -DOUTFILE="$PWD/$out/phystest-$version-setup.exe" packaging/windows/phystest.nsi
packaging/windows/msi.sh "$version" "$out/stage" "$out/phystest-$version.msi"

# The same program built for Linux draws the reference the Windows build is compared with,
# and the test-support tool tells where the window's controls are.
cmake -S . -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DPHYSTEST_TESTS=ON
cmake --build "$out/linux" --parallel "$jobs" --target phystest windowtable

ls -l "$out/stage/phystest.exe" "$out"/phystest-*.zip "$out"/phystest-*-setup.exe \
    "$out"/phystest-*.msi
# The pictures compared are left in build/windows/shots to look at.
PHYSTEST_WINDOW_TABLE=$out/linux/tests/support/windowtable \
    PHYSTEST_LINUX=$out/linux/app/phystest PHYSTEST_SHOTS=$out/shots \
    PHYSTEST_INSTALLER=$out/phystest-$version-setup.exe PHYSTEST_MSI=$out/phystest-$version.msi \
    PHYSTEST_ZIP=$out/phystest-$version-win64.zip \
    /usr/bin/python3 tests/e2e/test_wine.py "$out/stage/phystest.exe"
