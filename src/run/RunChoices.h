#pragma once
// What a user chooses about a Run besides its folders and its offset.
namespace orvalen {

// What happens when the check leaves clips out.
enum class LeftOutChoice {
    Ask,         // the user is asked, as about clips cut short or rebuilt (the window)
    MergeOthers, // the other clips are merged, and those left out named
    Stop,        // nothing is merged: the Run is refused (refused::LeftOut)
};

} // namespace orvalen
