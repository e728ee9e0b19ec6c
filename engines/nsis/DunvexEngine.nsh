; Makes an NSIS installer a Dunvex setup engine.
;
; A Dunvex setup file extracts its package into a temporary folder and starts
; the engine from there with a command line of its own (docs/engines.md):
;
;   Engine.exe [the setup's switches] [the project's engine_arguments]
;              /TH_ID=<run token> /OriginExe="<setup file or agent>"
;              [/OriginalInfoFile="<INFO file>"] [/AutoUpdateProg]
;
; It counts the installation as completed only when the engine deletes the
; global atom named by the run token before it ends; without that an update
; run by the installed agent does not count, and the agent offers the same
; update again.
;
; Use in a script:
;
;   !include "DunvexEngine.nsh"
;   Function .onInit
;     !insertmacro DUNVEX_READ_SWITCHES
;   FunctionEnd
;   Function .onInstSuccess
;     !insertmacro DUNVEX_SIGNAL_COMPLETION
;   FunctionEnd
;
; DUNVEX_READ_SWITCHES fills the variables below and:
;   - sets $INSTDIR from /TargetDir=, or, in an update run by the installed
;     agent, to the agent's folder (the installation being updated). NSIS's
;     own /D= cannot be used: it must end the command line, and the setup
;     appends its switches after the project's.
;   - makes the installer silent when the setup started it hidden (a setup
;     run with /hide, a package marked hidden, the agent's background
;     update): a hidden wizard would wait for a click nobody can give.
; It must run in .onInit (SetSilent works only there).
;
; DUNVEX_INSTALL_AGENT "Name.exe" copies the agent that the setup wrote
; beside the engine into $INSTDIR (call it in a section; nothing happens when
; the installer runs on its own).

!ifndef DUNVEX_ENGINE_NSH
!define DUNVEX_ENGINE_NSH

!include "FileFunc.nsh"
!include "LogicLib.nsh"

; The completion atom is this prefix + the run token.
!define DUNVEX_COMPLETION_ATOM_PREFIX "DgbtFbirzkBwsdYkysvAhAlhzib"
; STARTUPINFO as GetStartupInfo fills it (32-bit): its size, and dwFlags and
; wShowWindow come after eleven 32-bit fields.
!define DUNVEX_STARTUPINFO_SIZE 68
!define DUNVEX_STARTF_USESHOWWINDOW 1
!define DUNVEX_SW_HIDE 0

Var DunvexRunToken          ; /TH_ID=, empty when no setup file started the installer
Var DunvexOriginExe         ; /OriginExe=: the setup file, or the agent in an update
Var DunvexOriginalInfoFile  ; /OriginalInfoFile=: the INFO file of an update
Var DunvexUpdate            ; 1 when the installed agent runs this as an update
Var DunvexTargetDir         ; /TargetDir=, empty when not given

!macro DUNVEX_READ_SWITCHES
  Push $0
  Push $1
  Push $2
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/TH_ID=" $DunvexRunToken
  ${If} ${Errors}
    StrCpy $DunvexRunToken ""
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/OriginExe=" $DunvexOriginExe
  ${If} ${Errors}
    StrCpy $DunvexOriginExe ""
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/OriginalInfoFile=" $DunvexOriginalInfoFile
  ${If} ${Errors}
    StrCpy $DunvexOriginalInfoFile ""
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/AutoUpdateProg" $1
  ${If} ${Errors}
    StrCpy $DunvexUpdate "0"
  ${Else}
    StrCpy $DunvexUpdate "1"
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/TargetDir=" $DunvexTargetDir
  ${If} ${Errors}
    StrCpy $DunvexTargetDir ""
  ${EndIf}
  ClearErrors

  ${If} $DunvexTargetDir != ""
    StrCpy $INSTDIR $DunvexTargetDir
  ${ElseIf} $DunvexUpdate == "1"
  ${AndIf} $DunvexOriginExe != ""
    ${GetParent} $DunvexOriginExe $INSTDIR
  ${EndIf}

  ; Started hidden: no window can be answered.
  System::Alloc ${DUNVEX_STARTUPINFO_SIZE}
  Pop $0
  System::Call "*$0(i ${DUNVEX_STARTUPINFO_SIZE})"
  System::Call "kernel32::GetStartupInfoW(p r0)"
  System::Call "*$0(i, i, i, i, i, i, i, i, i, i, i, i .r1, &i2 .r2)"
  System::Free $0
  IntOp $1 $1 & ${DUNVEX_STARTF_USESHOWWINDOW}
  ${If} $1 <> 0
  ${AndIf} $2 = ${DUNVEX_SW_HIDE}
    SetSilent silent
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
!macroend

; Tells the setup that the installation completed: deletes the run's atom.
!macro DUNVEX_SIGNAL_COMPLETION
  ${If} $DunvexRunToken != ""
    Push $0
    System::Call "kernel32::GlobalFindAtomW(w '${DUNVEX_COMPLETION_ATOM_PREFIX}$DunvexRunToken') i .r0"
    ${If} $0 <> 0
      System::Call "kernel32::GlobalDeleteAtom(i r0) i"
    ${EndIf}
    Pop $0
  ${EndIf}
!macroend

; Copies the agent the setup wrote beside the engine into $INSTDIR.
!macro DUNVEX_INSTALL_AGENT NAME
  ${If} $DunvexRunToken != ""
  ${AndIf} ${FileExists} "$EXEDIR\${NAME}"
    CopyFiles /SILENT "$EXEDIR\${NAME}" "$INSTDIR"
  ${EndIf}
!macroend

!endif
