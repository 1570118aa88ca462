; The installer of POP3 Posterak for 64-bit Windows (makensis, from packaging/windows/package.sh).
; Defines given by package.sh: VERSION, STAGE (the folder Posterak/ of the zip), OUTFILE, ICON.
; It installs the folder under Program Files, where the program keeps its data in %APPDATA%\Posterak (it is no
; portable copy there), adds a Start menu entry and, when chosen, the Run value that starts it with Windows. The
; uninstaller removes what it installed and keeps the user's data.
; A 64-bit installer for the 64-bit program: it installs under the 64-bit Program Files and registry.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define PRODUCT "POP3 Posterak"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Posterak"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Posterak"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\posterak.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"
!insertmacro MUI_LANGUAGE "English"

LangString SectionProgram ${LANG_CZECH} "POP3 Posterak"
LangString SectionProgram ${LANG_ENGLISH} "POP3 Posterak"
LangString SectionRun ${LANG_CZECH} "Spouštět po startu Windows"
LangString SectionRun ${LANG_ENGLISH} "Start with Windows"

; For every user of the computer: the Start menu entry among all users' programs.
Function .onInit
    SetShellVarContext all
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section "$(SectionProgram)" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\posterak.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Posterak"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\posterak.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The value the program's own "Spouštět po startu Windows" writes: the folder, a backslash, the name, " noshow"; the
; path quoted, since Program Files holds a blank.
Section /o "$(SectionRun)" SecRun
    WriteRegStr HKLM "${RUN_KEY}" "POP3 Posterak" '"$INSTDIR\posterak" noshow'
SectionEnd

; Only what the installer put there: ucty.dat and the other files in %APPDATA%\Posterak stay, and so does
; anything the user added to the folder.
Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegValue HKLM "${RUN_KEY}" "POP3 Posterak"
    DeleteRegValue HKCU "${RUN_KEY}" "POP3 Posterak"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    Delete "$INSTDIR\posterak.exe"
    Delete "$INSTDIR\posterak-cli.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\qt.conf"
    Delete "$INSTDIR\check.ico"
    Delete "$INSTDIR\error.ico"
    Delete "$INSTDIR\download.ico"
    RMDir /r "$INSTDIR\plugins"
    RMDir /r "$INSTDIR\translations"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
