// The setup run on Windows.
#include "package/setup_run.h"

#include <optional>

#include "package/engine_command.h"
#include "package/engine_end.h"
#include "package/extract_package_win32.h"
#include "package/file_info.h"
#include "package/run_pauses.h"
#include "package/temp_folder.h"
#include "package/temp_space.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "util/agent_log.h"
#include "util/code_page_text.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/process_start.h"
#include "util/settings.h"
#include "util/string_ops.h"
#include "util/system_text.h"
#include "util/trace.h"

namespace {

constexpr char kSpanDiskKey[] = "HKEY_CURRENT_USER\\Software\\Veldrana\\Dunvex\\SpanDisk";

// The global atom whose disappearance tells that the engine completed. Adding
// and finding it by name is what the engine sees; this object only makes
// sure the run's own reference is dropped on every path.
class CompletionAtom {
 public:
  explicit CompletionAtom(std::string name)
      : name_(std::move(name)), atom_(::GlobalAddAtomA(name_.c_str())) {}
  CompletionAtom(const CompletionAtom&) = delete;
  CompletionAtom& operator=(const CompletionAtom&) = delete;
  ~CompletionAtom() { Consume(); }
  const std::string& Name() const { return name_; }
  // True when the engine deleted the atom; deletes it otherwise.
  bool Consume() {
    if (consumed_) return completed_;
    consumed_ = true;
    const ATOM found = ::GlobalFindAtomA(name_.c_str());
    completed_ = atom_ != 0 && found == 0;
    if (found != 0) ::GlobalDeleteAtom(found);
    return completed_;
  }

 private:
  std::string name_;
  ATOM atom_;
  bool consumed_ = false;
  bool completed_ = false;
};

// What became of a run's engine: done when it started (whatever its exit
// code), failed when it could not be started or the extraction before it
// failed; declined when the user said No before it.
struct EngineRun {
  Outcome outcome = Outcome::Declined();
  uint32_t exit_code = 0;
  bool completed = false;  // it deleted the run's completion atom
};

// The engine's file name as the ANSI functions take it: the package writes
// it in its code page. Empty when this system's code page cannot hold it.
std::string EngineFileName(const std::string& name, uint16_t code_page) {
  if (code_page == 0) return name;
  const std::optional<std::u16string> wide = WideFromCodePage(name, code_page);
  const std::optional<std::string> ansi = wide ? AnsiFromWide(*wide) : std::nullopt;
  return ansi ? *ansi : "";
}

// Waits, dispatching messages, until the engine's completion atom is gone or
// `milliseconds` have passed. Nothing tells when a global atom goes: it is
// looked for every few milliseconds.
void WaitWhileAtomExists(const std::string& name, uint32_t milliseconds) {
  WaitPumpingUntil([&name] { return ::GlobalFindAtomA(name.c_str()) == 0; }, milliseconds,
                   setup::kCompletionPollMs);
}

// Waits while a top-level window of `window_class` exists, dispatching
// messages. A window normally goes with the process that shows it: that
// process is waited for, so the wait ends when it does; a window closed while
// its process stays is seen within a round of 100 ms.
void WaitWhileWindowOfClass(const std::string& window_class) {
  while (HWND window = ::FindWindowA(window_class.c_str(), nullptr)) {
    DWORD process_id = 0;
    ::GetWindowThreadProcessId(window, &process_id);
    const KernelHandle owner(::OpenProcess(SYNCHRONIZE, FALSE, process_id));
    if (owner)
      WaitPumpingFor(owner.Get(), setup::kEngineDialogPollMs);
    else
      WaitPumping(0, setup::kEngineDialogPollMs);
  }
}

// Starts the engine, waits for it and its dialog.
EngineRun RunEngine(RunContext& run, const std::string& folder, const setup::EngineCommand& engine,
                    bool foreground, setup::Pacing pacing) {
  const std::string token = setup::RunToken(::GetCurrentThreadId());
  setup::EngineLineInput input;
  input.temp_folder = folder;
  input.engine = engine;
  input.run_token = token;
  input.own_path = run.own_path;
  input.agent_mode = run.own.AgentMode();
  const std::string line = setup::EngineCommandLine(input);
  if (run.before_engine) run.before_engine();

  TraceStep({" ==== WinExec(Engine.exe) >>", line, "<<"});
  CompletionAtom atom(setup::kCompletionAtomPrefix + token);
  const std::string path = setup::EnginePath(folder, engine.file_name);
  EngineRun result;
  KernelHandle process = StartProgram(path, line, foreground ? SW_SHOW : SW_HIDE);
  if (!process) {
    const std::string reason = LastErrorText();
    TraceStep({" ==== the setup engine did not start: ", reason});
    result.outcome = Outcome::Failed(Concat({path, "<P><P>Unable to start the setup engine!<P><P>", reason}));
    return result;
  }
  result.outcome = Outcome::Done();
  if (run.window) run.window->Show(false);
  PacedPause(pacing, setup::kAfterEngineStartMs);
  result.exit_code = WaitForProgram(process.Get());
  const std::string dialog_class = setup::kEngineDialogClassPrefix + token;
  WaitWhileWindowOfClass(dialog_class);
  // The usual pacing gives the engine its full second: whatever it left
  // running (a helper finishing after it signalled) ends before the folder
  // goes. Without pauses the completion is judged as soon as the engine
  // signalled it, or when it had that second to.
  if (pacing == setup::Pacing::kNone)
    WaitWhileAtomExists(atom.Name(), setup::kAfterEngineEndMs);
  else
    WaitPumping(0, setup::kAfterEngineEndMs);
  result.completed = atom.Consume();
  // What an engine author needs to see when an update does not count.
  const std::string ended = setup::EngineEndText(engine.file_name, result.exit_code, result.completed,
                                                 setup::kCompletionAtomPrefix + token);
  TraceStep({" ==== ", ended});
  WriteAgentLog(ended);
  if (result.completed && run.after_completion) run.after_completion();
  return result;
}

// A run that ended before its engine.
EngineRun NotRun(Outcome outcome) {
  EngineRun run;
  run.outcome = std::move(outcome);
  return run;
}

// Extracts the package and, when everything was written, runs its engine.
EngineRun ExtractAndRunEngine(RunContext& run, const TGFileInfo& package, const std::string& folder,
                              const std::string& package_path, const std::string& agent_copy_name,
                              const std::string& extra_arguments, bool foreground) {
  ExtractPackageInput input;
  input.part1_path = package_path;
  input.target_folder = folder;
  input.agent_copy_name = agent_copy_name;
  input.force_prompt = ForcePrompt();
  input.prompt_text =
      package.LangString("s8", "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue");
  input.prompt_caption = package.LangString("Attention", "Attention");
  input.button_captions = package.LangString("BtnText", kDefaultButtonCaptions);
  input.charset = package.Charset();
  input.bad_checksum_text = package.LangString("s7", package::kBadChecksumText);
  const setup::Pacing pacing = package.RunPacing();
  input.pacing = pacing;
  MainWindow* window = run.window;
  if (window)
    input.progress = [window](int event, uint32_t value) {
      if (event == 0)
        window->MainProgressCallback(0, static_cast<int>(value), 0, 1);
      else
        window->MainProgressCallback(1, 0, 0, 0);
    };
  if (foreground && window) window->Show(true);
  PacedPause(pacing, setup::kBeforeExtractionMs);
  const package::ExtractResult result = ExtractPackage(input);
  PacedPause(pacing, setup::kAfterExtractionMs);
  // Damage, a failed checksum, files that could not be written (an engine
  // started beside a missing or partial file would install damage), or a
  // cancelled disk prompt: no engine runs.
  if (!result.outcome.done()) return NotRun(result.outcome);
  // A package without an engine entry (the builder always writes one) ends
  // quietly, as a cancelled disk prompt does: there is nothing to tell.
  if (result.engine_command.empty()) return NotRun(Outcome::FailedAndShown("no engine entry"));
  setup::EngineCommand engine = setup::SplitEngineCommand(result.engine_command, extra_arguments);
  // The engine's name comes from the package: it must name a file inside
  // the folder just extracted, never a program elsewhere.
  if (!IsPlainFileName(engine.file_name)) {
    TraceStep({" ==== refused engine name >>", engine.file_name, "<<"});
    return NotRun(Outcome::FailedAndShown("the engine entry names no plain file"));
  }
  const std::string name = engine.file_name;
  engine.file_name = EngineFileName(name, package.Record().code_page);
  if (engine.file_name.empty())
    return NotRun(
        Outcome::Failed(Concat({name,
                                "<P><P>Unable to start the setup engine!<P><P>Its name cannot be written in "
                                "this system's code page."})));
  return RunEngine(run, folder, engine, foreground, pacing);
}

}  // namespace

Outcome NoTempFolder() {
  return Outcome::Failed(
      Concat({TempDir(false), "<P><P>Unable to create Directory!<P><P>", LastErrorText()}));
}

void ShowFailure(const TGFileInfo& texts, const Outcome& outcome) {
  if (!outcome.to_show() || outcome.text().empty()) return;
  MsgError(0, outcome.text(), texts.LangString("Error", "Error"),
           texts.LangString("BtnText", kDefaultButtonCaptions), texts.Charset());
}

void PacedPause(setup::Pacing pacing, uint32_t milliseconds) {
  if (const uint32_t pause = setup::Paced(pacing, milliseconds)) WaitPumping(0, pause);
}

bool ForcePrompt() { return ReadRegString(kSpanDiskKey, "ForcePrompt", "0", kUse64BitRegistryView) == "1"; }

bool TempSpacePrompt(const std::string& folder, const TGFileInfo& package) {
  const std::string drive = folder.empty() ? "" : Concat({std::string(1, UpperAscii(folder[0])), ":"});
  const std::string text = setup::TempSpacePromptText(
      package.AlwaysConfirmTemp(), drive, package.RequiredSpace(folder), DiskFreeBytes(folder),
      [&](std::string_view key, std::string_view fallback) { return package.LangString(key, fallback); });
  if (text.empty()) return true;
  return MsgConfirm(0, text, package.LangString("Confirm", "Confirm"),
                    package.LangString("BtnText", kDefaultButtonCaptions), package.Charset());
}

bool RunSetup(RunContext& run, const std::string& temp_folder, const std::string& package_path,
              const std::string& agent_copy_name, const std::string& extra_arguments, bool foreground) {
  const TGFileInfo package(package_path);
  if (MainWindow* window = run.window) {
    if (package.ShowBusyBar()) window->ShowBusyBar();
    window->SetProgressLabel(package.LangString("s1", "Extracting Files..."), package.FontName(),
                             package.Charset(), package.FontSize());
  }
  std::string folder = temp_folder;
  if (!folder.empty() && !TempSpaceOK(folder, package) && run.folders.FindAlternativeTempDrive() &&
      !run.folders.AlternativeTempFolder().empty())
    folder = run.folders.AlternativeTempFolder();
  Trace({"========= ForegroundOp=", (foreground ? "TRUE" : "FALSE"), " =========="});
  EngineRun engine_run;
  if (folder.empty())
    engine_run = NotRun(NoTempFolder());
  else if (!foreground || TempSpacePrompt(folder, package))
    engine_run =
        ExtractAndRunEngine(run, package, folder, package_path, agent_copy_name, extra_arguments, foreground);
  ShowFailure(package, engine_run.outcome);
  run.End(engine_run.outcome.kind(), engine_run.exit_code);
  run.folders.DeleteAlternativeTempFolder();
  return engine_run.completed;
}
