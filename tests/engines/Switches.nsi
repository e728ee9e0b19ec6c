; A test engine built with DunvexEngine.nsh: it reports what the include read
; from its command line to the file named by DUNVEX_ENGINE_REPORT, ends with
; the exit code /ExitCode= gives (default 0), and signals completion unless
; /NoSignal is given (as an installer without the include would).
;
;   makensis -DOUTFILE=<installer.exe> Switches.nsi

Unicode true
!addincludedir "${__FILEDIR__}\..\..\engines\nsis"
!include "DunvexEngine.nsh"

Name "Dunvex engine switches"
OutFile "${OUTFILE}"
InstallDir "$TEMP\DunvexSwitches"
RequestExecutionLevel admin
Page instfiles
AutoCloseWindow true

Var ExitCode
Var NoSignal

Function .onInit
  !insertmacro DUNVEX_READ_SWITCHES
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ExitCode=" $ExitCode
  ${If} ${Errors}
    StrCpy $ExitCode 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/NoSignal" $1
  ${If} ${Errors}
    StrCpy $NoSignal 0
  ${Else}
    StrCpy $NoSignal 1
  ${EndIf}
FunctionEnd

Section
  ReadEnvStr $0 DUNVEX_ENGINE_REPORT
  ${If} $0 != ""
    FileOpen $1 $0 a
    FileSeek $1 0 END
    FileWrite $1 "token=$DunvexRunToken$\r$\n"
    FileWrite $1 "origin=$DunvexOriginExe$\r$\n"
    FileWrite $1 "info=$DunvexOriginalInfoFile$\r$\n"
    FileWrite $1 "update=$DunvexUpdate$\r$\n"
    FileWrite $1 "folder=$INSTDIR$\r$\n"
    ${If} ${Silent}
      FileWrite $1 "silent=1$\r$\n"
    ${Else}
      FileWrite $1 "silent=0$\r$\n"
    ${EndIf}
    FileClose $1
  ${EndIf}
  SetErrorLevel $ExitCode
SectionEnd

Function .onInstSuccess
  ${If} $NoSignal == 0
    !insertmacro DUNVEX_SIGNAL_COMPLETION
  ${EndIf}
FunctionEnd
