; The Windows installer, in Russian: the installed folder's files (phystest.exe and the licence
; texts) in Program Files, a Start-menu entry, a desktop shortcut that a page lets one decline,
; and an uninstaller listed among the installed programs. Silent with /S, which takes both
; shortcuts.
;   makensis -DVERSION=x.y.z -DFILES=<files.nsh> -DICON=<phystest.ico> -DOUTFILE=<installer> \
;       phystest.nsi
; FILES defines the macros InstallFiles and UninstallFiles, a File and a Delete for each of the
; installed folder's files, which build.sh writes from that folder.
Target amd64-unicode
!include MUI2.nsh
!include "${FILES}"

; In quotes, the name reads right in the pages' sentences ("мастер установки «Тест по физике»").
Name "«Тест по физике»"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\phystest"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText "Тест по физике ${VERSION}"
; Sharp text: the manifest says the installer draws at the system's scale itself (the modern
; interface's pages already ask it for the common controls 6, which theme them).
ManifestSupportedOS all
ManifestDPIAware true

; The installer and the uninstaller both carry the program's icon and this version resource, which
; the uninstaller takes from the installer.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "Тест по физике"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка и удаление программы «Тест по физике»"
VIAddVersionKey /LANG=1049 "CompanyName" "phystest developers"
VIAddVersionKey /LANG=1049 "LegalCopyright" "phystest developers, лицензия MIT"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\phystest"
!define SHORTCUT "Тест по физике.lnk"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Тест по физике" program
    SectionIn RO
    SetRegView 64
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\phystest.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Тест по физике"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "phystest developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\phystest.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as the list of installed programs reads it.
    SectionGetSize ${program} $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Ярлык на рабочем столе" desktop
    SetShellVarContext all
    CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\phystest.exe"
SectionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    Delete "$SMPROGRAMS\${SHORTCUT}"
    Delete "$DESKTOP\${SHORTCUT}"
    !insertmacro UninstallFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
