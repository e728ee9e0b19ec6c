; The example application's installer, written as a Dunvex setup engine
; (docs/engines.md). It installs the application's folder tree into
; "Program Files\Dunvex Example", the installed agent beside it, shortcuts in
; the Start menu and an uninstaller registered with Windows, and tells the
; setup that it completed. APP_FILES holds the tree:
;
;   ExampleApp.exe, example.ico, ExampleApp.original (the agent's settings)
;   docs\ (any tree of documents)
;
;   makensis -DAPP_FILES=<folder> -DOUTFILE=<installer.exe> [-DAGENT_EXE=<name>]
;            [-DAPP_VERSION=<version>] Example.nsi
;
; scripts/engine-examples.sh builds it and packs it into a setup file; the
; setup's project names it as its engine (engine = ExampleNsis.exe), with
; engine_arguments = /S for a silent install.

Unicode true
!addincludedir "${__FILEDIR__}"
!include "DunvexEngine.nsh"
!include "MUI2.nsh"

!ifndef APP_FILES
  !error "APP_FILES names the folder of the application's files (-DAPP_FILES=...)"
!endif
!ifndef OUTFILE
  !define OUTFILE "ExampleNsis.exe"
!endif
!ifndef AGENT_EXE
  !define AGENT_EXE "ExampleAgent.exe"
!endif
!searchparse /noerrors "${AGENT_EXE}" "" AGENT_BASE ".exe"
!ifndef AGENT_BASE
  !define AGENT_BASE "${AGENT_EXE}"
!endif
!ifndef APP_VERSION
  !define APP_VERSION "1.0"
!endif

!define APP_NAME "Dunvex Example Application"
!define APP_EXE "ExampleApp.exe"
; The agent's settings file: the installation's own from the first install on.
!define APP_SETTINGS "ExampleApp.original"
!define APP_KEY "Software\Dunvex Example"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DunvexExample"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Dunvex Example"
; A second run (a repair, a newer version started by hand) goes where the
; first one installed.
InstallDirRegKey HKLM "${APP_KEY}" "InstallDir"
; The setup file runs with administrator rights and starts the engine with
; them: no second prompt.
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro DUNVEX_READ_SWITCHES
FunctionEnd

Section "Application" SecApplication
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${APP_FILES}\${APP_EXE}"
  File "${APP_FILES}\example.ico"
  ; An update keeps the installation's settings (the agent's version and
  ; check times live there).
  SetOverwrite off
  File "${APP_FILES}\${APP_SETTINGS}"
  SetOverwrite on
  SetOutPath "$INSTDIR\docs"
  File /r "${APP_FILES}\docs\*.*"
  SetOutPath "$INSTDIR"
  !insertmacro DUNVEX_INSTALL_AGENT "${AGENT_EXE}"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Dunvex Example"
  CreateShortcut "$SMPROGRAMS\Dunvex Example\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"
  CreateShortcut "$SMPROGRAMS\Dunvex Example\Uninstall.lnk" "$INSTDIR\Uninstall.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${APP_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${APP_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Example Publisher"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Everything installed: the setup may count the run as completed.
Function .onInstSuccess
  !insertmacro DUNVEX_SIGNAL_COMPLETION
FunctionEnd

; Removes what the installer and the agent put there, and the folder when
; nothing else is left in it.
Section "Uninstall"
  Delete "$INSTDIR\${APP_EXE}"
  Delete "$INSTDIR\example.ico"
  Delete "$INSTDIR\${APP_SETTINGS}"
  RMDir /r "$INSTDIR\docs"
  ; The agent, the copy of it that runs, its log and the INFO file it fetches.
  Delete "$INSTDIR\${AGENT_EXE}"
  Delete "$INSTDIR\X_${AGENT_EXE}"
  Delete "$INSTDIR\X_${AGENT_BASE}.log"
  Delete "$INSTDIR\ExampleApp.info"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\Dunvex Example"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${APP_KEY}"
SectionEnd
