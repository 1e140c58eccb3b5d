; The Windows installer: the program, its Qt and MinGW libraries, the
; Firebird client, a Start-menu entry and an uninstaller, in Brazilian
; Portuguese. Silent with /S. tools/package-windows makes FILES and UNFILES,
; the lists of what is installed and so of what the uninstaller removes.
; Exit codes: 0 done; 1 cancelled; 2 uninstall: a file in use, nothing
; removed; 3 Gôndola is open, nothing changed; 4 the earlier install could
; not be removed; 5 the folder holds files of another program that the
; install would overwrite, nothing changed; 6 the MSI installed Gôndola
; here, nothing changed; 7 installed, but the machine's settings folder
; could not be left to administrators only.
; makensis -DVERSION=... -DFILES=... -DUNFILES=... -DSIZE_KB=... -DICON=... -DOUTFILE=setup.exe
;          -DACTIONS=gondola-msi.dll -DMSI_UPGRADE_CODE={...} [-DSIGN=...] gondola.nsi
; A 64-bit installer, which wine64 and 64-bit Windows run as they are.
Target amd64-unicode

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

Name "Gôndola"
OutFile "${OUTFILE}"
; With -DSIGN=tools/sign-windows: the uninstaller is signed as it goes into
; the setup, and the setup once it is written.
!ifdef SIGN
!uninstfinalize '"${SIGN}" "%1"' = 0
!finalize '"${SIGN}" "%1"' = 0
!endif
InstallDir "$PROGRAMFILES64\Gondola"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation; it is never skipped.
AllowSkipFiles off
BrandingText "Gôndola ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gondola"
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\Gôndola"
; An existing installation is upgraded where it is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Executar o Gôndola"
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsTheUser
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE RefuseForeignFolder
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

!include "${UNFILES}"
; Each file this installer writes, as the Uninstall key's subkey lists them:
; a file listed there is an earlier Gôndola install's, one not listed is
; another program's and is never overwritten (or later removed).
!define FILES_KEY "${UNINSTALL_KEY}\Files"

; $R3 gets the files in $INSTDIR that the install would overwrite and that
; no earlier Gôndola install there wrote, one per line; "" when none.
!macro AddIfForeign index rel
    ${If} ${FileExists} "$INSTDIR\${rel}"
        StrCpy $2 ""
        ${If} $R1 == "listed"
            ClearErrors
            ReadRegDWORD $2 HKLM "${FILES_KEY}" "${rel}"
        ${ElseIf} $R1 == "unlisted"
            ; Installed here by a setup that kept no list: its files had
            ; these names.
            StrCpy $2 1
        ${EndIf}
        ${If} $2 != 1
            StrCpy $R3 "$R3$\r$\n    ${rel}"
        ${EndIf}
    ${EndIf}
!macroend
Function FindForeignFiles
    StrCpy $R3 ""
    StrCpy $R1 ""
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        StrCpy $R1 "unlisted"
        EnumRegValue $1 HKLM "${FILES_KEY}" 0
        ${If} $1 != ""
            StrCpy $R1 "listed"
        ${EndIf}
    ${EndIf}
    !insertmacro ForEachInstalledFile AddIfForeign
    !insertmacro AddIfForeign 0 "uninstall.exe"
FunctionEnd

Function RefuseForeignFolder
    Call FindForeignFiles
    ${If} $R3 != ""
        MessageBox MB_OK|MB_ICONEXCLAMATION "A pasta $INSTDIR já tem arquivos de outro programa que a instalação substituiria:$R3$\r$\nEscolha outra pasta para o Gôndola; nada foi alterado."
        Abort
    ${EndIf}
FunctionEnd

; The window and gondola-config hold these mutexes while they run
; (db/settings/ProgramPresence.cpp). Their files are in use then: asked to
; close them, or, when silent, the installer or uninstaller ends with exit
; code 3 and changes nothing. A mutex that exists but may not be opened
; (ERROR_ACCESS_DENIED: a clerk's, seen from an administrator's elevated
; install) is as open as one that may.
!macro WaitWhileGondolaRunsFunction prefix
Function ${prefix}WaitWhileGondolaRuns
    retry:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Gondola.Aberto") p .r0 ?e'
    Pop $2
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\Gondola.Aberto") p .r1 ?e'
    Pop $3
    ${If} $0 P<> 0
    ${OrIf} $1 P<> 0
    ${OrIf} $2 = 5
    ${OrIf} $3 = 5
        System::Call 'kernel32::CloseHandle(p r0)'
        System::Call 'kernel32::CloseHandle(p r1)'
        IfSilent 0 +3
            SetErrorLevel 3
            Quit
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "O Gôndola (a janela ou o gondola-config) está aberto nesta máquina. Feche-o e clique em Repetir; Cancelar sai sem alterar nada." IDRETRY retry
        SetErrorLevel 3
        Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro WaitWhileGondolaRunsFunction ""
!insertmacro WaitWhileGondolaRunsFunction "un."

; Installed by the MSI (a managed rollout, found by its UpgradeCode): that
; install is the MSI's to upgrade or remove; a copy of the setup's beside
; it would be a second entry, and its uninstaller would take the MSI's
; event source with it.
Function RefuseOverTheMsi
    System::Call 'msi::MsiEnumRelatedProductsW(w "${MSI_UPGRADE_CODE}", i 0, i 0, w .r1) i .r0'
    ${If} $0 = 0
        MessageBox MB_OK|MB_ICONSTOP "O Gôndola já está instalado nesta máquina pelo pacote MSI (produto $1). Atualize-o com o MSI da versão nova (msiexec /i gondola-${VERSION}.msi) ou remova-o antes (msiexec /x $1); nada foi alterado." /SD IDOK
        SetErrorLevel 6
        Quit
    ${EndIf}
FunctionEnd

Function .onInit
    SetRegView 64
    Call WaitWhileGondolaRuns
    Call RefuseOverTheMsi
FunctionEnd

; The machine's settings folder (%ProgramData%\gondola), which any user
; could otherwise create first: only administrators may change it. The
; MSI's own actions do it, loaded from the setup's temporary folder.
Function ProtectMachineFolder
    InitPluginsDir
    File "/oname=$PLUGINSDIR\gondola-msi.dll" "${ACTIONS}"
    System::Call 'kernel32::LoadLibraryW(w "$PLUGINSDIR\gondola-msi.dll") p .r2'
    StrCpy $1 "não foi possível carregar $PLUGINSDIR\gondola-msi.dll"
    StrCpy $0 1
    ${If} $2 P<> 0
        System::Call 'kernel32::GetProcAddress(p r2, m "ProtectMachineFolder") p .r3'
        ${If} $3 P<> 0
            System::Call '::$3(w .r1, i ${NSIS_MAX_STRLEN}) i .r0'
        ${EndIf}
        System::Call 'kernel32::FreeLibrary(p r2)'
    ${EndIf}
    ${If} $0 <> 0
        MessageBox MB_OK|MB_ICONEXCLAMATION "O Gôndola foi instalado, mas a pasta das configurações da máquina não ficou só para administradores: $1" /SD IDOK
        SetErrorLevel 7
    ${EndIf}
FunctionEnd

!macro ListFile index rel
    WriteRegDWORD HKLM "${FILES_KEY}" "${rel}" 1
!macroend

; The installer runs with an administrator's rights; the window must not.
Function StartAsTheUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\gondola.exe"'
FunctionEnd

Section "Gôndola"
    SetShellVarContext all
    ; Opened while the pages were shown?
    Call WaitWhileGondolaRuns
    ; Checked before anything changes, the earlier install included.
    Call FindForeignFiles
    ${If} $R3 != ""
        MessageBox MB_OK|MB_ICONSTOP "A pasta $INSTDIR já tem arquivos de outro programa que a instalação substituiria:$R3$\r$\nNada foi alterado." /SD IDOK
        SetErrorLevel 5
        Quit
    ${EndIf}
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
    DeleteRegKey HKLM "${FILES_KEY}"
    !insertmacro ForEachInstalledFile ListFile
    !insertmacro ListFile 0 "uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Gôndola.lnk" "$INSTDIR\gondola.exe" "" "$INSTDIR\gondola.exe" 0
    Call ProtectMachineFolder
    ; The window's failures go to the Application event log under its own
    ; source, whose message table gondola-events.dll carries.
    WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\gondola-events.dll"
    WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Gôndola"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Equipe do Gôndola"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\gondola.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    ; Run in place (_?=), so that a deployment tool that runs this string
    ; waits for the whole uninstall and gets its real exit code.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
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

; An uninstall is all or nothing: every installed file is first opened for
; deletion with no sharing (so nothing can start from it meanwhile) and
; marked to go; a file in use refuses the mark. Only when every mark took
; are the files let go, and so deleted; otherwise every mark is taken back.
; $R0 names the first file that could not go, "" while all could.
!macro DeclareHeldFile index rel
    Var held${index}
!macroend
!insertmacro ForEachInstalledFile DeclareHeldFile

!define DELETE_ACCESS 0x00010000
!define OPEN_EXISTING 3
!define FILE_DISPOSITION_INFO 4
; The event log's message DLL is not among them: it is data that an open
; Event Viewer holds, and it never keeps the rest from going (below).
!macro HoldFile index rel
    StrCpy $held${index} 0
    !if "${rel}" != "gondola-events.dll"
    ${If} $R0 == ""
        System::Call 'kernel32::CreateFileW(w "$INSTDIR\${rel}", i ${DELETE_ACCESS}, i 0, p 0, i ${OPEN_EXISTING}, i 0, p 0) p .r0 ?e'
        Pop $1
        ${If} $0 P<> -1
            StrCpy $held${index} $0
        ; Gone already (file or folder not found): nothing to remove.
        ${ElseIf} $1 <> 2
        ${AndIf} $1 <> 3
            StrCpy $R0 "$INSTDIR\${rel}"
        ${EndIf}
    ${EndIf}
    !endif
!macroend
!macro MarkFile index rel
    ${If} $R0 == ""
    ${AndIf} $held${index} P<> 0
        System::Call 'kernel32::SetFileInformationByHandle(p $held${index}, i ${FILE_DISPOSITION_INFO}, *i 1, i 4) i .r0'
        ${If} $0 = 0
            StrCpy $R0 "$INSTDIR\${rel}"
        ${EndIf}
    ${EndIf}
!macroend
!macro LetGoOfFile index rel
    ${If} $held${index} P<> 0
        ${If} $R0 != ""
            System::Call 'kernel32::SetFileInformationByHandle(p $held${index}, i ${FILE_DISPOSITION_INFO}, *i 0, i 4)'
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p $held${index})'
    ${EndIf}
!macroend
!macro RemoveFolder path
    RMDir "${path}"
!macroend

; Exactly what was installed goes, and the folder only if nothing else is
; left in it: the store's own files beside ours stay.
Section "Uninstall"
    SetShellVarContext all
    ; Opened while the confirmation page was shown?
    Call un.WaitWhileGondolaRuns
    StrCpy $R0 ""
    !insertmacro ForEachInstalledFile HoldFile
    !insertmacro ForEachInstalledFile MarkFile
    !insertmacro ForEachInstalledFile LetGoOfFile
    ${If} $R0 != ""
        MessageBox MB_OK|MB_ICONSTOP "Não foi possível remover $R0: está em uso. Nada foi removido; feche o programa que o usa e desinstale de novo." /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    ; The message DLL goes now, or at the next restart if an Event Viewer
    ; holds it (with the folder, once it is empty then).
    Delete "$INSTDIR\gondola-events.dll"
    ${If} ${FileExists} "$INSTDIR\gondola-events.dll"
        Delete /REBOOTOK "$INSTDIR\gondola-events.dll"
        RMDir /REBOOTOK "$INSTDIR"
    ${EndIf}
    Delete "$SMPROGRAMS\Gôndola.lnk"
    !insertmacro ForEachInstalledFolder RemoveFolder
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
    ${If} $EXEDIR == $INSTDIR
        ; Run in place (the key's QuietUninstallString): this file is in use
        ; until the uninstaller ends, so a hidden command removes it, and then
        ; the folder if nothing else is in it, once it can. Started with no
        ; console (CREATE_NO_WINDOW) and not waited for, so it redirects
        ; nothing: Wine's cmd took a redirect before ")" for a file "nul)".
        SetOutPath "$TEMP"
        System::Call '*(&i104) p .r1'
        System::Call '*$1(i 104)'
        System::Call '*(&i24) p .r2'
        StrCpy $5 '"$SYSDIR\cmd.exe" /c for /l %i in (1,1,30) do @if exist "$INSTDIR\uninstall.exe" (ping -n 2 127.0.0.1 & del /f /q "$INSTDIR\uninstall.exe" ) & rmdir "$INSTDIR"'
        System::Call 'kernel32::CreateProcessW(p 0, w r5, p 0, p 0, i 0, i 0x08000000, p 0, w "$TEMP", p r1, p r2) i .r0'
        ${If} $0 <> 0
            System::Call '*$2(p .r3, p .r4)'
            System::Call 'kernel32::CloseHandle(p r3)'
            System::Call 'kernel32::CloseHandle(p r4)'
        ${EndIf}
        System::Free $1
        System::Free $2
    ${Else}
        Delete "$INSTDIR\uninstall.exe"
        RMDir "$INSTDIR"
    ${EndIf}
SectionEnd
