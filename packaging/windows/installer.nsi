; The Windows installer of W_KX4860, built by cmake/WindowsPackage.cmake:
;   makensis -DVERSION=1.02 -DVIVERSION=1.2.0.0 -DARCH=win64|win32
;            -DSTAGE=<staged files> -DICON=<kx4860.ico> -DOUTFILE=<setup.exe>
; One file list (the Files macro) serves the install and the uninstall, so
; the uninstaller removes what was installed and nothing else; the user's
; settings in %APPDATA%\W_KX4860 are never touched.
; Switches: /S silent, /D=<folder> (last), /ADDTOPATH adds the folder to the
; user's PATH (an upgrade keeps the earlier choice and the Start menu's).
; The uninstaller waits only when run in place: uninstall.exe /S _?=<folder>.
; Exit codes (README.md, Installer and zip): 0 done, 1 cancelled, 2 stopped,
; and ours below; each of ours also leaves a line in %TEMP%\W_KX4860-setup.log.

Unicode true
!if ${ARCH} == win64
  ; A 64-bit installer: $PROGRAMFILES and the registry are the 64-bit ones.
  Target amd64-unicode
!endif
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define PRODUCT W_KX4860
!define PUBLISHER "the W_KX4860 developers"
; The program reads InstallLocation from here to know it is installed.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define STARTMENU "$SMPROGRAMS\${PRODUCT}"
; Both languages' names, so that the uninstaller finds either.
!define TRY_LINK_CS "${STARTMENU}\${PRODUCT} - vyzkoušet bez modulu.lnk"
!define TRY_LINK_EN "${STARTMENU}\${PRODUCT} - try without a module.lnk"
; One installer or uninstaller at a time, on the whole machine.
!define MUTEX "Global\${PRODUCT}-setup"
!define LOG "$TEMP\${PRODUCT}-setup.log"

!define EXIT_FOLDER 3  ; the folder cannot be installed into
!define EXIT_FILES 4   ; a file could not be written: nothing registered
!define EXIT_RUNNING 5 ; a program of the folder runs
!define EXIT_BUSY 6    ; another installer or uninstaller runs
!define EXIT_OLD 7     ; the earlier copy could not be removed
!define EXIT_PATH 8    ; installed, but PATH too long to add the folder
!define EXIT_REBOOT 3010 ; uninstalled, files in use go at the restart

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
; An upgrade goes where the last install went; /D= still wins.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VIVERSION}"
VIFileVersion "${VIVERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} (${ARCH})"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
; Asked before any language is chosen: both.
!define MUI_LANGDLL_WINDOWTITLE "Jazyk instalace / Installer language"
!define MUI_LANGDLL_INFO "Vyberte jazyk. / Please select a language."
; The uninstaller speaks the language the install was made in.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
; Not checked: the installer runs elevated, and so would the program.
!define MUI_FINISHPAGE_RUN "$INSTDIR\W_KX4860.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunProgram)"
!define MUI_FINISHPAGE_RUN_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE directoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the default.
!insertmacro MUI_LANGUAGE "Czech"
!insertmacro MUI_LANGUAGE "English"

LangString SecProgram ${LANG_CZECH} "Program W_KX4860 a nástroje"
LangString SecProgram ${LANG_ENGLISH} "W_KX4860 and its tools"
LangString SecStartMenu ${LANG_CZECH} "Zástupci v nabídce Start"
LangString SecStartMenu ${LANG_ENGLISH} "Start menu shortcuts"
LangString SecPath ${LANG_CZECH} "Přidat složku do proměnné PATH (příkaz kx4860)"
LangString SecPath ${LANG_ENGLISH} "Add the folder to PATH (the kx4860 command)"
LangString PathTooLong ${LANG_CZECH} "Proměnná PATH je příliš dlouhá, aby ji instalační program mohl bezpečně změnit. Přidejte do ní složku $INSTDIR ručně."
LangString PathTooLong ${LANG_ENGLISH} "PATH is too long for the installer to change safely. Add the folder $INSTDIR to it by hand."
LangString PathLeft ${LANG_CZECH} "Proměnná PATH je příliš dlouhá, aby ji odinstalační program mohl bezpečně změnit. Odeberte z ní složku $INSTDIR ručně."
LangString PathLeft ${LANG_ENGLISH} "PATH is too long for the uninstaller to change safely. Remove the folder $INSTDIR from it by hand."

LangString TryLink ${LANG_CZECH} "${PRODUCT} - vyzkoušet bez modulu"
LangString TryLink ${LANG_ENGLISH} "${PRODUCT} - try without a module"
LangString RunProgram ${LANG_CZECH} "Spustit W_KX4860"
LangString RunProgram ${LANG_ENGLISH} "Run W_KX4860"
LangString BadFolder ${LANG_CZECH} "Do složky $R9 nelze instalovat. Zadejte úplnou cestu ke složce (ne k souboru, ne kořen disku) bez znaků < > : $\" / | ? *."
LangString BadFolder ${LANG_ENGLISH} "Cannot install into $R9. Give the full path of a folder (not a file, not a drive's root) without the characters < > : $\" / | ? *."
LangString Running ${LANG_CZECH} "Program W_KX4860, kx4860 nebo kx4860-sim ze složky $R9 právě běží. Zavřete jej a klikněte na Opakovat."
LangString Running ${LANG_ENGLISH} "W_KX4860, kx4860 or kx4860-sim is running from the folder $R9. Close it and click Retry."
LangString NotWritten ${LANG_CZECH} "Soubor $R9 nelze zapsat (chybí oprávnění ke složce, nebo je soubor používán). Instalace se nezdařila."
LangString NotWritten ${LANG_ENGLISH} "The file $R9 could not be written (no rights to the folder, or the file is in use). The installation failed."
LangString OldLeft ${LANG_CZECH} "Dřívější instalaci ve složce $R9 se nepodařilo odebrat (kód $R8)."
LangString OldLeft ${LANG_ENGLISH} "The earlier installation in $R9 could not be removed (exit code $R8)."

LangString InUse ${LANG_CZECH} "Některé soubory se právě používají (běží program W_KX4860, kx4860 nebo kx4860-sim). Odstraní se po restartu počítače."
LangString InUse ${LANG_ENGLISH} "Some files are in use (W_KX4860, kx4860 or kx4860-sim is running). They will be removed when the computer restarts."

; Every file of the install, in one place.
!macro Files OP
  !insertmacro ${OP} "W_KX4860.exe"
  !insertmacro ${OP} "W_KX4860-try.exe"
  !insertmacro ${OP} "QLAN.DLL"
  !insertmacro ${OP} "kx4860.exe"
  !insertmacro ${OP} "kx4860-sim.exe"
  !insertmacro ${OP} "kx4860.lua"
  !insertmacro ${OP} "README.txt"
  !insertmacro ${OP} "LICENSE.txt"
!macroend
; A file not written (no rights, in use; silent, or "Ignorovat") fails the
; install before anything is registered.
!macro Install NAME
  ClearErrors
  File "${STAGE}\${NAME}"
  ${If} ${Errors}
    StrCpy $R9 "$INSTDIR\${NAME}"
    Call filesFailed
  ${EndIf}
!macroend
; A file in use (a program still running) goes at the next restart.
!macro Remove NAME
  Delete /REBOOTOK "$INSTDIR\${NAME}"
!macroend
; What a failed install wrote goes at once.
!macro Discard NAME
  Delete "$INSTDIR\${NAME}"
!macroend

; PATH of the current user ($0 out), read whole. Error flag: it exists but
; could not be read whole (longer than NSIS's strings), and must not be
; written back, which would cut it.
!macro ReadUserPath UN
Function ${UN}readUserPath
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${IfNot} ${Errors}
    StrLen $1 $0
    ${If} $1 >= ${NSIS_MAX_STRLEN_LESS}
      SetErrors
    ${EndIf}
    Return
  ${EndIf}
  ; Not read: absent (fine, an empty PATH) or too long (an error).
  ClearErrors
  StrCpy $2 0
  ${Do}
    EnumRegValue $1 HKCU "Environment" $2
    ${If} $1 == ""
      ClearErrors
      StrCpy $0 ""
      Return
    ${EndIf}
    ${If} $1 == "Path"
      SetErrors
      Return
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
FunctionEnd

; $0 the PATH, $3 a folder: $4 the PATH without the folder (case and a
; trailing backslash aside), every other element as it was; $5 1 when the
; folder was in it.
Function ${UN}pathWithout
  StrCpy $4 ""
  StrCpy $5 0
  StrCpy $6 $0 ; what is left
  StrCpy $9 1  ; the next element is the first
  ${Do}
    ; $7 the next element, $6 what follows its ';'
    StrCpy $8 0
    ${Do}
      StrCpy $1 $6 1 $8
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $1 == ";" ${|} ${ExitDo} ${|}
      IntOp $8 $8 + 1
    ${Loop}
    StrCpy $7 $6 $8
    StrCpy $2 $1 ; the separator, or "" at the end
    IntOp $8 $8 + 1
    StrCpy $6 $6 "" $8
    ${If} $7 == $3
    ${OrIf} $7 == "$3\"
      StrCpy $5 1
    ${ElseIf} $9 == 1
      StrCpy $4 $7
      StrCpy $9 0
    ${Else}
      StrCpy $4 "$4;$7"
    ${EndIf}
    ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
  ${Loop}
FunctionEnd
!macroend
!define /math NSIS_MAX_STRLEN_LESS ${NSIS_MAX_STRLEN} - 1
!insertmacro ReadUserPath ""
!insertmacro ReadUserPath "un."

!macro PathChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=1000
!macroend

; The user's PATH without our folder ($4): an empty one goes, as the user had
; none before us.
!macro WritePathWithout
  ${If} $4 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $4
  ${EndIf}
  !insertmacro PathChanged
!macroend

; $1 1 when the program NAME of the folder $R9 runs, which Windows tells by
; refusing to open its file for writing (shared with everyone else).
!macro IfRunning NAME
  ${If} ${FileExists} "$R9\${NAME}"
    System::Call 'kernel32::CreateFile(t "$R9\${NAME}", i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) p .r2 ?e'
    Pop $3
    ${If} $2 P<> -1
      System::Call 'kernel32::CloseHandle(p r2)'
    ${ElseIf} $3 = 32 ; ERROR_SHARING_VIOLATION
      StrCpy $1 1
    ${EndIf}
  ${EndIf}
!macroend
!macro Shared UN WHO
; A line for the administrator ($R7), in the log of the user who ran us.
Function ${UN}logLine
  ClearErrors
  FileOpen $R6 "${LOG}" a
  ${IfNot} ${Errors}
    FileSeek $R6 0 END
    FileWrite $R6 "${PRODUCT} ${VERSION} ${WHO}: $R7$\r$\n"
    FileClose $R6
  ${EndIf}
FunctionEnd

; Ends with exit code $R8 and the log line $R7.
Function ${UN}stop
  StrCpy $R7 "exit $R8: $R7"
  Call ${UN}logLine
  SetErrorLevel $R8
  Abort
FunctionEnd

; The error flag when a program of the folder $R9 runs.
Function ${UN}programRunning
  StrCpy $1 0
  !insertmacro IfRunning "W_KX4860.exe"
  !insertmacro IfRunning "W_KX4860-try.exe"
  !insertmacro IfRunning "kx4860.exe"
  !insertmacro IfRunning "kx4860-sim.exe"
  ClearErrors
  ${IfThen} $1 == 1 ${|} SetErrors ${|}
FunctionEnd

; Asks until the programs of $R9 are closed; stops (silent: at once) when not.
Function ${UN}closePrograms
  ${Do}
    Call ${UN}programRunning
    ${IfNot} ${Errors}
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY again
    DetailPrint "$(Running)"
    StrCpy $R8 ${EXIT_RUNNING}
    StrCpy $R7 "a program of $R9 runs (W_KX4860.exe, W_KX4860-try.exe, kx4860.exe or kx4860-sim.exe)"
    Call ${UN}stop
    again:
  ${Loop}
FunctionEnd

; One installer or uninstaller at a time; the handle lives as long as we do.
Function ${UN}takeMutex
  System::Call 'kernel32::CreateMutex(p 0, i 0, t "${MUTEX}") p .r0 ?e'
  Pop $1
  ${If} $1 = 183 ; ERROR_ALREADY_EXISTS
    ; Not held while the message waits for the user.
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_OK|MB_ICONSTOP "Instalační nebo odinstalační program W_KX4860 už běží.$\r$\nAn installer or uninstaller of W_KX4860 is running already." /SD IDOK
    StrCpy $R8 ${EXIT_BUSY}
    StrCpy $R7 "another installer or uninstaller of ${PRODUCT} runs"
    Call ${UN}stop
  ${EndIf}
FunctionEnd
!macroend
!insertmacro Shared "" setup
!insertmacro Shared "un." uninstall

; The error flag when $R9 is no folder to install into: a full path (a
; drive's X:\ or \\server\share\), not a drive's or share's root, none of
; the characters Windows refuses in a name, not a file.
Function checkFolder
  Push $0
  Push $1
  Push $2
  ; $0 the path without trailing backslashes
  StrCpy $0 $R9
  ${Do}
    StrCpy $1 $0 1 -1
    ${IfThen} $1 != "\" ${|} ${ExitDo} ${|}
    StrCpy $0 $0 -1
  ${Loop}
  StrCpy $1 $0 2
  ${If} $1 == "\\"
    ; the root's end: the backslash after the share's name
    StrCpy $2 2
    StrCpy $R5 0 ; backslashes seen
    ${Do}
      StrCpy $1 $0 1 $2
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      ${If} $1 == "\"
        IntOp $R5 $R5 + 1
        ${IfThen} $R5 == 2 ${|} ${ExitDo} ${|}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    ${IfThen} $R5 < 2 ${|} Goto bad ${|}
    StrCpy $2 2
  ${Else}
    StrCpy $1 $0 1
    StrCpy $2 "ABCDEFGHIJKLMNOPQRSTUVWXYZ" ; compared regardless of case
    ${Do}
      StrCpy $R5 $2 1
      ${IfThen} $R5 == "" ${|} Goto bad ${|}
      ${IfThen} $R5 == $1 ${|} ${ExitDo} ${|}
      StrCpy $2 $2 "" 1
    ${Loop}
    StrCpy $1 $0 2 1
    ${IfThen} $1 != ":\" ${|} Goto bad ${|}
    StrLen $1 $0
    ${IfThen} $1 <= 3 ${|} Goto bad ${|}
    StrCpy $2 3
  ${EndIf}
  ${Do}
    StrCpy $1 $0 1 $2
    ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
    ${If} $1 == "<"
    ${OrIf} $1 == ">"
    ${OrIf} $1 == ":"
    ${OrIf} $1 == '"'
    ${OrIf} $1 == "/"
    ${OrIf} $1 == "|"
    ${OrIf} $1 == "?"
    ${OrIf} $1 == "*"
      Goto bad
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ${If} ${FileExists} "$0"
  ${AndIfNot} ${FileExists} "$0\*.*"
    Goto bad
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
  ClearErrors
  Return
bad:
  Pop $2
  Pop $1
  Pop $0
  SetErrors
FunctionEnd

; The folder a /D= asked for, as typed ($R9; "" without one): the installer
; puts its default in place of an invalid one before .onInit sees it, and
; ignores a quoted "/D=...", whose quote then makes it invalid here.
Function requestedFolder
  System::Call 'kernel32::GetCommandLine() t .r0'
  StrCpy $R9 ""
  StrCpy $1 0
  ${Do}
    StrCpy $2 $0 4 $1
    ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
    ${If} $2 S== " /D="
    ${OrIf} $2 S== '"/D='
      IntOp $1 $1 + 4
      StrCpy $R9 $0 "" $1
      ${ExitDo}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
FunctionEnd

Function refuseFolder
  MessageBox MB_OK|MB_ICONEXCLAMATION "$(BadFolder)" /SD IDOK
  DetailPrint "$(BadFolder)"
  StrCpy $R8 ${EXIT_FOLDER}
  StrCpy $R7 "cannot install into $R9"
  Call stop
FunctionEnd

Function .onVerifyInstDir
  StrCpy $R9 $INSTDIR
  Call checkFolder
  ${If} ${Errors}
    ; The reason where the page's subtitle was, while the button is greyed.
    GetDlgItem $0 $HWNDPARENT 1038
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$(BadFolder)"
    Abort
  ${EndIf}
  GetDlgItem $0 $HWNDPARENT 1038
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$(MUI_TEXT_DIRECTORY_SUBTITLE)"
FunctionEnd

Function directoryLeave
  StrCpy $R9 $INSTDIR
  Call checkFolder
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(BadFolder)"
    Abort
  ${EndIf}
FunctionEnd

; A file not written: what this install wrote goes, and it ends.
Function filesFailed
  MessageBox MB_OK|MB_ICONSTOP "$(NotWritten)" /SD IDOK
  DetailPrint "$(NotWritten)"
  StrCpy $R7 "could not write $R9"
  !insertmacro Files Discard
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext all
  Delete "${STARTMENU}\${PRODUCT}.lnk"
  Delete "${TRY_LINK_CS}"
  Delete "${TRY_LINK_EN}"
  RMDir "${STARTMENU}"
  StrCpy $R8 ${EXIT_FILES}
  Call stop
FunctionEnd

; The folder again, whatever set it; the programs of both folders closed;
; the earlier copy removed by its own uninstaller, waiting, wherever it is.
Section "-prepare"
  StrCpy $R9 $INSTDIR
  Call checkFolder
  ${IfThen} ${Errors} ${|} Call refuseFolder ${|}
  Call closePrograms
  ReadRegStr $R9 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R9 != ""
  ${AndIf} ${FileExists} "$R9\uninstall.exe"
    Call closePrograms
    DetailPrint "$R9\uninstall.exe /S _?=$R9"
    ClearErrors
    ExecWait '"$R9\uninstall.exe" /S /INSTALLER _?=$R9' $R8
    ${If} ${Errors}
    ${OrIf} $R8 != 0
      MessageBox MB_OK|MB_ICONSTOP "$(OldLeft)" /SD IDOK
      DetailPrint "$(OldLeft)"
      StrCpy $R7 "the uninstaller of $R9 ended with $R8"
      StrCpy $R8 ${EXIT_OLD}
      Call stop
    ${EndIf}
    ; Run in place, it may not delete itself.
    Delete "$R9\uninstall.exe"
    RMDir "$R9"
  ${EndIf}
SectionEnd

Section "!$(SecProgram)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro Files Install
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    StrCpy $R9 "$INSTDIR\uninstall.exe"
    Call filesFailed
  ${EndIf}
SectionEnd

Section "$(SecStartMenu)" SecStartMenu
  SetShellVarContext all
  ClearErrors
  CreateDirectory "${STARTMENU}"
  CreateShortcut "${STARTMENU}\${PRODUCT}.lnk" "$INSTDIR\W_KX4860.exe"
  CreateShortcut "${STARTMENU}\$(TryLink).lnk" "$INSTDIR\W_KX4860-try.exe" "" "$INSTDIR\W_KX4860.exe" 0
  ${If} ${Errors}
    StrCpy $R9 "${STARTMENU}\$(TryLink).lnk"
    Call filesFailed
  ${EndIf}
SectionEnd

Section /o "$(SecPath)" SecPath
SectionEnd

; The files are there: the uninstall entry.
Section "-register"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\W_KX4860.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; Run in place, the uninstaller waits and returns its outcome.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; The uninstaller's language, also silent and after the earlier copy's
  ; uninstaller took the entry away.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallerLanguage" $LANGUAGE
  ${If} ${SectionIsSelected} ${SecStartMenu}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "StartMenu" 1
  ${Else}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "StartMenu" 0
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; After the sections: PATH as chosen, and whether we added it, so that the
; uninstaller takes out only what we put in. PathAddedBefore: the earlier
; install's choice, read before its uninstaller took the entry away.
Var PathAddedBefore
Section "-path"
  StrCpy $R0 $PathAddedBefore
  Call readUserPath
  ${If} ${Errors}
    ${If} ${SectionIsSelected} ${SecPath}
    ${OrIf} $R0 == 1
      Call pathTooLong
    ${EndIf}
    Return
  ${EndIf}
  StrCpy $3 "$INSTDIR"
  Call pathWithout
  ${If} ${SectionIsSelected} ${SecPath}
    ; Already there: ours from the last install, or the user's, which stays
    ; theirs.
    ${IfThen} $5 == 1 ${|} Return ${|}
    ${If} $4 == ""
      StrCpy $4 "$INSTDIR"
    ${Else}
      StrCpy $4 "$4;$INSTDIR"
    ${EndIf}
    StrLen $1 $4
    ${If} $1 >= ${NSIS_MAX_STRLEN_LESS}
      Call pathTooLong
      Return
    ${EndIf}
    WriteRegExpandStr HKCU "Environment" "Path" $4
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "PathAdded" 1
    !insertmacro PathChanged
  ${ElseIf} $R0 == 1
    ; Chosen before, not now.
    ${If} $5 == 1
      !insertmacro WritePathWithout
    ${EndIf}
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "PathAdded"
  ${EndIf}
SectionEnd

; Installed all the same; the exit code and the log say what is missing.
Function pathTooLong
  MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
  DetailPrint "$(PathTooLong)"
  StrCpy $R7 "exit ${EXIT_PATH}: installed, but PATH is too long to add $INSTDIR"
  Call logLine
  SetErrorLevel ${EXIT_PATH}
FunctionEnd

Function .onInit
  Call takeMutex
  StrCpy $LANGUAGE ${LANG_CZECH}
  !insertmacro MUI_LANGDLL_DISPLAY
  ; A /D= as typed, else the folder of the last install or the default.
  Call requestedFolder
  ${IfThen} $R9 == "" ${|} StrCpy $R9 $INSTDIR ${|}
  Call checkFolder
  ${If} ${Errors}
    ${If} ${Silent}
      Call refuseFolder
    ${EndIf}
    ; Interactive: said once here, and the folder page holds it.
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(BadFolder)"
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
  ReadRegDWORD $PathAddedBefore HKLM "${UNINSTALL_KEY}" "PathAdded"
  ${If} $PathAddedBefore == 1
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "StartMenu"
  ${If} $1 == "0"
    SectionSetFlags ${SecStartMenu} 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "${STARTMENU}\${PRODUCT}.lnk"
  Delete "${TRY_LINK_CS}"
  Delete "${TRY_LINK_EN}"
  RMDir "${STARTMENU}"

  ReadRegDWORD $R0 HKLM "${UNINSTALL_KEY}" "PathAdded"
  ${If} $R0 == 1
    Call un.readUserPath
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathLeft)" /SD IDOK
      DetailPrint "$(PathLeft)"
    ${Else}
      StrCpy $3 "$INSTDIR"
      Call un.pathWithout
      ${If} $5 == 1
        !insertmacro WritePathWithout
      ${EndIf}
    ${EndIf}
  ${EndIf}

  !insertmacro Files Remove
  ; Run in place (_?=), this very file is running: Windows lets it be moved
  ; out of the way, and it goes at the restart.
  ClearErrors
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    GetTempFileName $0
    Delete $0
    ClearErrors
    Rename "$INSTDIR\uninstall.exe" $0
    ${IfNot} ${Errors}
      System::Call 'kernel32::MoveFileEx(t r0, p 0, i 4)' ; MOVEFILE_DELAY_UNTIL_REBOOT
    ${EndIf}
  ${EndIf}
  ; Only when empty: a file of the user's in the folder stays, and so does it.
  ${If} ${RebootFlag}
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "$(InUse)" /SD IDOK
    StrCpy $R7 "exit ${EXIT_REBOOT}: uninstalled, files in use go at the restart"
    Call un.logLine
    SetErrorLevel ${EXIT_REBOOT}
  ${EndIf}
SectionEnd

Function un.onInit
  ; The installer holds the lock while it removes an earlier copy.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/INSTALLER" $1
  ${If} ${Errors}
    Call un.takeMutex
  ${EndIf}
  !insertmacro MUI_UNGETLANGUAGE
  StrCpy $R9 $INSTDIR
  Call un.closePrograms
FunctionEnd
