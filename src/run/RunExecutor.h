#pragma once
// Carries out a merge plan: writes its lists and its script into the run
// folder, then hands the script to the shell.
#include "MergePlan.h"
#include "Stopped.h"

#include <functional>
#include <span>
#include <stop_token>
#include <string>

namespace orvalen {

class NewRunFolder;

// Starts the script; the window passes the shell's open (StartScript).
using OpenScript = std::function<void(const std::u16string& scriptPath)>;

// Writes every list, then the script, each whole. `items` are those the plan
// was made from (MergeInputs::items): each list's bytes are made from them as
// it is written, so that no more than one list's bytes exist at a time.
// Raises AppError
//   Cannot create file "{full path}". {system text}
// or "Stream write error"; the files written before stay. The lists name
// the clips in the form that the ffmpeg which reads them opens (the
// window's script runs Windows' ffmpeg).
void WritePlan(const MergePlan& plan, std::span<const PlanItem> items, ListPathForm listPaths = ListPathForm::Windows);

// Writes the plan, gives the folder to the script (NewRunFolder::Keep) and
// opens it. After an error in the writing the folder goes with what was
// written, when `runFolder` ends; a refused script stays with its lists. A
// stop asked by the time the plan is written is the last moment to stop:
// nothing is opened, Stopped, and the folder goes too.
OrStopped<Finished> CarryOut(const MergePlan& plan, std::span<const PlanItem> items, NewRunFolder& runFolder,
                             const OpenScript& openScript, std::stop_token stop = {});

} // namespace orvalen
