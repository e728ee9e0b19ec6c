// The setup run: a package is extracted into a temporary folder, its setup
// engine is started with the engine command line, the run waits for the
// engine and its final dialog, hands on the engine's exit code and cleans up.
#pragma once

#include <string>

#include "package/run_context.h"
#include "package/run_pauses.h"

class TGFileInfo;

// Extracts `package_path` into `temp_folder` (or an alternative folder when
// room is short), starts the engine and waits for it. The engine starts only
// when every file was written. run.End records how the run ended: done with
// the engine's exit code, declined (space or disk prompt), or failed; a
// failure is shown to the user here. True when the engine completed, that
// is, deleted the run's completion atom.
bool RunSetup(RunContext& run, const std::string& temp_folder, const std::string& package_path,
              const std::string& agent_copy_name, const std::string& extra_arguments, bool foreground);

// Tells the user of a failed run in an error box with the package's texts;
// nothing for other outcomes or a failure that was shown as it happened.
void ShowFailure(const TGFileInfo& texts, const Outcome& outcome);

// No folder of the run's own could be made in the temporary path.
Outcome NoTempFolder();

// Asks the user whether to go on when room is short on the folder's drive or
// the package always asks; true to go on.
bool TempSpacePrompt(const std::string& folder, const TGFileInfo& package);

// One of the run's fixed pauses, with messages running; nothing with no
// pauses.
void PacedPause(setup::Pacing pacing, uint32_t milliseconds);

// The "ForcePrompt" registry setting: ask for every further disk even when
// its part file is already there.
bool ForcePrompt();
