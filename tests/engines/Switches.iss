; A test engine built with DunvexEngine.iss: it reports what the include read
; from its command line to the file named by DUNVEX_ENGINE_REPORT and ends
; with the exit code /ExitCode= gives (default 0).
;
;   ISCC.exe /DOutputDir=<folder> Switches.iss

#ifndef OutputDir
  #define OutputDir "."
#endif

[Setup]
AppName=Dunvex engine switches
AppVersion=1
DefaultDirName={tmp}\DunvexSwitches
CreateAppDir=no
Uninstallable=no
OutputDir={#OutputDir}
OutputBaseFilename=Switches
PrivilegesRequired=admin

#include "..\..\engines\inno\DunvexEngine.iss"

function YesNo(Value: Boolean): String;
begin
  if Value then
    Result := '1'
  else
    Result := '0';
end;

procedure CurStepChanged(CurStep: TSetupStep);
var
  Report: String;
begin
  Report := GetEnv('DUNVEX_ENGINE_REPORT');
  if (CurStep = ssPostInstall) and (Report <> '') then
    SaveStringToFile(Report, 'token=' + DunvexRunToken() + #13#10 + 'origin=' + DunvexOriginExe() + #13#10 +
      'info=' + DunvexOriginalInfoFile() + #13#10 + 'update=' + YesNo(DunvexIsUpdate()) + #13#10 +
      'silent=' + YesNo(WizardSilent()) + #13#10, True);
end;

function GetCustomSetupExitCode(): Integer;
begin
  Result := StrToIntDef(ExpandConstant('{param:ExitCode|0}'), 0);
end;
