; The Windows installer: phystest.exe and the embedded faces' licence in Program Files, a
; Start-menu entry and an uninstaller listed among the installed programs.
;   makensis -DVERSION=x.y.z -DEXE=<phystest.exe> -DLICENCE=<fonts-OFL.txt> -DOUTFILE=<installer> phystest.nsi
Target amd64-unicode

Name "Тест по физике"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\phystest"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\phystest"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetRegView 64
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${EXE}"
    File "${LICENCE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Тест по физике.lnk" "$INSTDIR\phystest.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Тест по физике"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "phystest developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\phystest.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    Delete "$SMPROGRAMS\Тест по физике.lnk"
    Delete "$INSTDIR\phystest.exe"
    Delete "$INSTDIR\fonts-OFL.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
