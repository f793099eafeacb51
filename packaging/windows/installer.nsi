; The Windows installer of W_KX4860, built by cmake/WindowsPackage.cmake:
;   makensis -DVERSION=1.02 -DVIVERSION=1.2.0.0 -DARCH=win64|win32
;            -DSTAGE=<staged files> -DICON=<kx4860.ico> -DOUTFILE=<setup.exe>
; One file list (the Files macro) serves the install and the uninstall, so
; the uninstaller removes what was installed and nothing else; the user's
; settings in %APPDATA%\W_KX4860 are never touched.
; Switches: /S silent, /D=<folder> (last), /ADDTOPATH adds the folder to the
; user's PATH (an upgrade keeps the earlier choice).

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
!define TRY_LINK "${STARTMENU}\${PRODUCT} - vyzkoušet bez modulu.lnk"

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

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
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
!macro Install NAME
  File "${STAGE}\${NAME}"
!macroend
; A file in use (a program still running) goes at the next restart.
!macro Remove NAME
  Delete /REBOOTOK "$INSTDIR\${NAME}"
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

Section "!$(SecProgram)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro Files Install
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\W_KX4860.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SecStartMenu)" SecStartMenu
  SetShellVarContext all
  CreateDirectory "${STARTMENU}"
  CreateShortcut "${STARTMENU}\${PRODUCT}.lnk" "$INSTDIR\W_KX4860.exe"
  CreateShortcut "${TRY_LINK}" "$INSTDIR\W_KX4860-try.exe" "" "$INSTDIR\W_KX4860.exe" 0
SectionEnd

Section /o "$(SecPath)" SecPath
SectionEnd

; After the sections: PATH as chosen, and whether we added it, so that the
; uninstaller takes out only what we put in.
Section "-path"
  ReadRegDWORD $R0 HKLM "${UNINSTALL_KEY}" "PathAdded"
  Call readUserPath
  ${If} ${Errors}
    ${If} ${SectionIsSelected} ${SecPath}
    ${OrIf} $R0 == 1
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
      DetailPrint "$(PathTooLong)"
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
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
      DetailPrint "$(PathTooLong)"
      Return
    ${EndIf}
    WriteRegExpandStr HKCU "Environment" "Path" $4
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "PathAdded" 1
    !insertmacro PathChanged
  ${ElseIf} $R0 == 1
    ; Chosen before, not now.
    ${If} $5 == 1
      WriteRegExpandStr HKCU "Environment" "Path" $4
      !insertmacro PathChanged
    ${EndIf}
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "PathAdded"
  ${EndIf}
SectionEnd

Function .onInit
  StrCpy $LANGUAGE ${LANG_CZECH}
  !insertmacro MUI_LANGDLL_DISPLAY
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "PathAdded"
  ${If} $1 == 1
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "${STARTMENU}\${PRODUCT}.lnk"
  Delete "${TRY_LINK}"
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
        WriteRegExpandStr HKCU "Environment" "Path" $4
        !insertmacro PathChanged
      ${EndIf}
    ${EndIf}
  ${EndIf}

  !insertmacro Files Remove
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a file of the user's in the folder stays, and so does it.
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "$(InUse)" /SD IDOK
  ${EndIf}
SectionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd
