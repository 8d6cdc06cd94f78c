#!/usr/bin/env bash
# Packs an installed folder (build.sh's stage) as a Windows Installer package with wixl. Run by
# build.sh, and by the Wine test for a newer version that is to replace the first.
#   packaging/windows/msi.sh VERSION FOLDER OUTFILE
set -euo pipefail
version=$1 stage=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# wixl finds the files only by paths relative to where it runs.
cd "$work"
ln -s "$stage" stage
ln -s "$here/../../assets/phystest.ico" phystest.ico
find -L stage -type f | sort |
    wixl-heat -p stage/ --directory-ref INSTALLDIR --component-group Files --var var.Stage \
        --win64 >files.wxs
# wixl writes the database's strings in the code page its library guesses from
# WINDOWS_LANGUAGE, and marks the database with none; the Russian names need 1251, which
# msibuild then records, or Windows Installer would read them in the machine's own.
export WINDOWS_LANGUAGE=ru
wixl -a x64 -D Win64=yes -D Version="$version" -D Stage=stage -D Icon=phystest.ico -o out.msi \
    "$here/phystest.wxs" files.wxs
printf '\r\n1251\t_ForceCodepage\r\n\r\n' >_ForceCodepage.idt
msibuild out.msi -i _ForceCodepage.idt
mv out.msi "$out"
