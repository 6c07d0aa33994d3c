#pragma once
// Carries out a merge plan: writes its lists and its script into the run
// folder, then hands the script to the shell.
#include "MergePlan.h"

#include <functional>
#include <span>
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
// or "Stream write error"; the files written before stay.
void WritePlan(const MergePlan& plan, std::span<const PlanItem> items);

// Writes the plan, gives the folder to the script (NewRunFolder::Keep) and
// opens it. After an error in the writing the folder goes with what was
// written, when `runFolder` ends; a refused script stays with its lists.
void CarryOut(const MergePlan& plan, std::span<const PlanItem> items, NewRunFolder& runFolder,
              const OpenScript& openScript);

} // namespace orvalen
