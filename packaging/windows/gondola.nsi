; The Windows installer: the program, its Qt and MinGW libraries, the
; Firebird client, a Start-menu entry and an uninstaller, in Brazilian
; Portuguese. Silent with /S. tools/package-windows makes FILES and UNFILES,
; the lists of what is installed and so of what the uninstaller removes.
; makensis -DVERSION=... -DFILES=... -DUNFILES=... -DSIZE_KB=... -DICON=... -DOUTFILE=setup.exe gondola.nsi
; A 64-bit installer, which wine64 and 64-bit Windows run as they are.
Target amd64-unicode

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

Name "Gôndola"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Gondola"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation; it is never skipped.
AllowSkipFiles off
BrandingText "Gôndola ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gondola"
; An existing installation is upgraded where it is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Executar o Gôndola"
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsTheUser
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductName" "Gôndola"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileDescription" "Instalador do Gôndola"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "CompanyName" "Gôndola"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "LegalCopyright" "© 2026 os desenvolvedores do Gôndola"

; The window holds these mutexes while it runs (ui/ProgramPresence.cpp).
; Its files are in use then: asked to close it, or, when silent, the
; installer or uninstaller ends with exit code 3 and changes nothing.
!macro WaitWhileGondolaRunsFunction prefix
Function ${prefix}WaitWhileGondolaRuns
    retry:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Gondola.Aberto") p .r0'
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\Gondola.Aberto") p .r1'
    ${If} $0 P<> 0
    ${OrIf} $1 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        System::Call 'kernel32::CloseHandle(p r1)'
        IfSilent 0 +3
            SetErrorLevel 3
            Quit
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "O Gôndola está aberto nesta máquina. Feche-o e clique em Repetir; Cancelar sai sem alterar nada." IDRETRY retry
        SetErrorLevel 3
        Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro WaitWhileGondolaRunsFunction ""
!insertmacro WaitWhileGondolaRunsFunction "un."

Function .onInit
    SetRegView 64
    Call WaitWhileGondolaRuns
FunctionEnd

; The installer runs with an administrator's rights; the window must not.
Function StartAsTheUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\gondola.exe"'
FunctionEnd

Section "Gôndola"
    SetShellVarContext all
    ; Opened while the pages were shown?
    Call WaitWhileGondolaRuns
    ; Installed elsewhere before: that one goes first, so none is orphaned.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $0 != $INSTDIR
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        ExecWait '"$0\uninstall.exe" /S _?=$0' $1
        ${If} $1 != 0
            MessageBox MB_OK|MB_ICONSTOP "Não foi possível remover a instalação anterior em $0." /SD IDOK
            SetErrorLevel 4
            Quit
        ${EndIf}
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Gôndola.lnk" "$INSTDIR\gondola.exe" "" "$INSTDIR\gondola.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Gôndola"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Gôndola"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\gondola.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; Gôndola's own files and the uninstaller, never the store's beside them.
    ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0K /G=0" $0 $1 $2
    IntOp $0 $0 + ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    SetRegView 64
    Call un.WaitWhileGondolaRuns
FunctionEnd

; Exactly what was installed goes, and the folder only if nothing else is
; left in it: the store's own files beside ours stay.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Gôndola.lnk"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
