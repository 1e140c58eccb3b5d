; The Windows installer: the program, its Qt and MinGW libraries, the
; Firebird client, a Start-menu entry and an uninstaller. Silent with /S.
; makensis -DVERSION=... -DSTAGE=folder -DOUTFILE=setup.exe gondola.nsi
; A 64-bit installer, which wine64 and 64-bit Windows run as they are.
Target amd64-unicode

Name "Gôndola ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Gondola"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gondola"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
FunctionEnd

Section "Gôndola"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Gôndola.lnk" "$INSTDIR\gondola.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Gôndola"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
SectionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Gôndola.lnk"
    RMDir /r "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
