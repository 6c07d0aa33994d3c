#pragma once
// Each Run writes its concat lists and its merge script into a folder of its
// own inside TEMP. A script that is still running then keeps its files: a
// later Run neither replaces the script under the running console nor has
// its clean-up line delete lists that are still to be joined.
#include "MergePlan.h"
#include "RunFolderSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// Where a merged clip is read once the run folder is made, to be joined or
// counted: its copy in `runFolder` when its list names one (a rebuilt clip,
// a fragmented clip cut short), else the clip itself.
std::u16string JoinedClipPath(const PlanItem& item, const std::u16string& runFolder);

// "Orvalen_20190718_173900" for 18 July 2019, 17:39:00.
std::u16string RunFolderName(const LocalTime& time);

// Exactly the names that runs give their folders: "Orvalen_", eight digits,
// "_", six digits, and optionally "_" with a number from 2 up. Nothing else
// in TEMP is ever touched.
bool IsRunFolderName(std::u16string_view name);

// TEMP as the Run uses it. Unset or empty it would name the root of the
// current drive, where the clean-up could remove folders that are not the
// program's: raises AppError "The TEMP environment variable is not set."
std::u16string RunTempFolder();

// Removes the run folders inside `tmp_dir` whose scripts have ended, that is
// those that hold no concat list any more; their scripts go with them. A
// folder that still holds a list (a script still running, or one the user
// stopped) stays, and so does one that another Run holds while it works.
// A folder marked as held by its program for as long as it runs
// (NewRunFolder::HoldWhileRunning) and no longer held goes with its lists:
// its program is gone (killed), and nothing else reads them.
void RemoveFinishedRunFolders(const std::u16string& tmp_dir);

// The folder of one Run. Making it first removes the finished ones, then
// makes "{tmp_dir}\Orvalen_{yyyymmdd_hhnnss}", or that name with "_2",
// "_3", ... when it is taken, and holds it (FolderHold) from the moment it
// is made, so that another Run's clean-up cannot take it while it holds no
// list yet. Raises AppError
//   Cannot create file "{full path}". {system text}
// when it cannot be made (TEMP is missing).
//
// A Run that stops with an error before its script is handed to the shell
// never starts that script, and its lists would keep the folder from ever
// being removed: unless Keep() was called, the folder goes again with
// whatever was written into it.
class NewRunFolder {
public:
    NewRunFolder(const std::u16string& tmp_dir, const LocalTime& now);
    NewRunFolder(const NewRunFolder&) = delete;
    NewRunFolder& operator=(const NewRunFolder&) = delete;
    ~NewRunFolder();

    const std::u16string& Path() const { return path_; }

    // The program that made the folder holds it until it ends and runs the
    // lists itself, never handing it to a script (the console program):
    // a mark in the folder says so, so that the clean-up of a later Run
    // removes it with its lists once it is no longer held, as after the
    // program was killed. Raises AppError when the mark cannot be written.
    void HoldWhileRunning();

    // The script is being handed to the shell: from now on the folder is
    // the script's, also when the shell refuses it, so that the user can
    // start it by hand; its lists keep it from the clean-up.
    void Keep() {
        kept_ = true;
        hold_.reset();
    }

private:
    std::u16string path_;
    std::optional<FolderHold> hold_;
    bool kept_ = false;
};

} // namespace orvalen
