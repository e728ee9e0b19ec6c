; Makes an Inno Setup installer a Dunvex setup engine.
;
; A Dunvex setup file extracts its package into a temporary folder and starts
; the engine from there with a command line of its own (docs/engines.md):
;
;   Setup.exe [the setup's switches] [the project's engine_arguments]
;             /TH_ID=<run token> /OriginExe="<setup file or agent>"
;             [/OriginalInfoFile="<INFO file>"] [/AutoUpdateProg]
;
; It counts the installation as completed only when the engine deletes the
; global atom named by the run token before it ends; without that an update
; run by the installed agent does not count, and the agent offers the same
; update again.
;
; Include it in a script (Inno Setup 6 or later):
;
;   #include "DunvexEngine.iss"
;
; and nothing else is needed: at the end of a successful install (ssDone) the
; atom is deleted, and in an update run by the installed agent the
; installation folder is the agent's folder unless /DIR= names another. The
; script's own event functions stay its own (these are attached with event
; attributes). Functions for the script:
;
;   DunvexStartedBySetup(): True when a setup file started the installer
;     (a Check: for files taken from beside the engine, {src})
;   DunvexIsUpdate(): True in an update run by the installed agent
;   DunvexOriginExe(), DunvexOriginalInfoFile(): the switches' values
;
; A hidden run needs Inno Setup's own switches in the project's
; engine_arguments: /VERYSILENT /SUPPRESSMSGBOXES /NORESTART.

[Code]
const
  DunvexCompletionAtomPrefix = 'DgbtFbirzkBwsdYkysvAhAlhzib';

function DunvexGlobalFindAtom(Name: String): Word;
  external 'GlobalFindAtomW@kernel32.dll stdcall';
function DunvexGlobalDeleteAtom(Atom: Word): Word;
  external 'GlobalDeleteAtom@kernel32.dll stdcall';

function DunvexRunToken(): String;
begin
  Result := ExpandConstant('{param:TH_ID|}');
end;

function DunvexStartedBySetup(): Boolean;
begin
  Result := DunvexRunToken() <> '';
end;

function DunvexOriginExe(): String;
begin
  Result := ExpandConstant('{param:OriginExe|}');
end;

function DunvexOriginalInfoFile(): String;
begin
  Result := ExpandConstant('{param:OriginalInfoFile|}');
end;

// A switch given without a value ("/AutoUpdateProg").
function DunvexHasSwitch(Name: String): Boolean;
var
  I: Integer;
begin
  Result := False;
  for I := 1 to ParamCount do
    if CompareText(ParamStr(I), Name) = 0 then
      Result := True;
end;

function DunvexIsUpdate(): Boolean;
begin
  Result := DunvexHasSwitch('/AutoUpdateProg');
end;

// Whether the command line names the folder (Inno Setup's /DIR=).
function DunvexFolderGiven(): Boolean;
begin
  Result := ExpandConstant('{param:DIR|}') <> '';
end;

// Tells the setup that the installation completed: deletes the run's atom.
procedure DunvexSignalCompletion();
var
  Atom: Word;
begin
  if not DunvexStartedBySetup() then
    Exit;
  Atom := DunvexGlobalFindAtom(DunvexCompletionAtomPrefix + DunvexRunToken());
  if Atom <> 0 then
    DunvexGlobalDeleteAtom(Atom);
  Log('Dunvex: completion signalled for ' + DunvexRunToken());
end;

// An update goes where the agent that runs it lies: the installation.
<event('InitializeWizard')>
procedure DunvexInitializeWizard();
begin
  if DunvexIsUpdate() and (DunvexOriginExe() <> '') and not DunvexFolderGiven() then
    WizardForm.DirEdit.Text := ExtractFileDir(DunvexOriginExe());
end;

<event('CurStepChanged')>
procedure DunvexCurStepChanged(CurStep: TSetupStep);
begin
  if CurStep = ssDone then
    DunvexSignalCompletion();
end;
