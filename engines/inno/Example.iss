; The example application's installer, written as a Dunvex setup engine
; (docs/engines.md). It installs the application's folder tree into
; "Program Files\Dunvex Example", the installed agent beside it, shortcuts in
; the Start menu and an uninstaller registered with Windows, and tells the
; setup that it completed. AppFiles holds the tree:
;
;   ExampleApp.exe, example.ico, ExampleApp.original (the agent's settings)
;   docs\ (any tree of documents)
;
;   ISCC.exe /DAppFiles=<folder> /DOutputDir=<folder> [/DOutputName=<name>]
;            [/DAgentExe=<name>] [/DAppVersion=<version>] Example.iss
;
; scripts/engine-examples.sh builds it and packs it into a setup file; the
; setup's project names it as its engine (engine = ExampleInno.exe), with
; engine_arguments = /VERYSILENT /SUPPRESSMSGBOXES for a silent install.

#ifndef AppFiles
  #error AppFiles names the folder of the application's files (/DAppFiles=...)
#endif
#ifndef OutputDir
  #define OutputDir "."
#endif
#ifndef OutputName
  #define OutputName "ExampleInno"
#endif
#ifndef AgentExe
  #define AgentExe "ExampleAgent.exe"
#endif
#ifndef AppVersion
  #define AppVersion "1.0"
#endif

[Setup]
AppId={{5B0E3C64-8D0A-4E7B-9C55-3F0B7A1D2E11}
AppName=Dunvex Example Application
AppVersion={#AppVersion}
AppPublisher=Example Publisher
DefaultDirName={autopf}\Dunvex Example
DefaultGroupName=Dunvex Example
DisableProgramGroupPage=yes
UninstallDisplayIcon={app}\ExampleApp.exe
OutputDir={#OutputDir}
OutputBaseFilename={#OutputName}
; The setup file runs with administrator rights and starts the engine with
; them: no second prompt.
PrivilegesRequired=admin
Compression=lzma2
SolidCompression=yes
WizardStyle=modern

[Files]
Source: "{#AppFiles}\ExampleApp.exe"; DestDir: "{app}"; Flags: ignoreversion
Source: "{#AppFiles}\example.ico"; DestDir: "{app}"
; An update keeps the installation's settings (the agent's version and check
; times live there).
Source: "{#AppFiles}\ExampleApp.original"; DestDir: "{app}"; Flags: onlyifdoesntexist
Source: "{#AppFiles}\docs\*"; DestDir: "{app}\docs"; Flags: recursesubdirs createallsubdirs
; The agent the setup file wrote beside the engine.
Source: "{src}\{#AgentExe}"; DestDir: "{app}"; Flags: external skipifsourcedoesntexist ignoreversion; Check: DunvexStartedBySetup

[Icons]
Name: "{group}\Dunvex Example Application"; Filename: "{app}\ExampleApp.exe"
Name: "{group}\Uninstall Dunvex Example Application"; Filename: "{uninstallexe}"

[UninstallDelete]
; The agent's running copy, its log, the INFO file it fetches, its settings.
Type: files; Name: "{app}\X_{#AgentExe}"
Type: files; Name: "{app}\X_{#StringChange(AgentExe, '.exe', '')}.log"
Type: files; Name: "{app}\ExampleApp.info"
Type: files; Name: "{app}\ExampleApp.original"

#include "DunvexEngine.iss"
