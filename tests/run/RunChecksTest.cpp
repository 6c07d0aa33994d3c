/*
 * Pins the order and the wording of the refusals for a missing ffmpeg.exe and a missing target
 * folder, in one test that changes real files and folders step by step, so each check relies on
 * the steps before it.
 */
#include "RunChecks.h"

#include "RefusalTexts.h"
#include "ScratchFolder.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;

// The window's message for the checks of the ffmpeg.exe in `curDir` and
// the target, or "" when they pass.
std::u16string CheckMessage(const std::u16string& curDir, const std::u16string& targetDir) {
    const std::optional<RunRefusal> refusal = RefuseCommands(curDir + u"\\ffmpeg.exe", targetDir);
    return refusal ? RefusalMessage(*refusal) : u"";
}

TEST(RunChecks, FfmpegFirstThenTheTarget) {
    ScratchFolder root;
    // The space and the percent sign must reach the message unchanged.
    const std::u16string tools = root.MakeFolder(u"tools 100%");
    const std::u16string target = root.MakeFolder(u"out");
    const std::u16string missingTarget = root.Path() + u"\\gone";
    const std::u16string noFfmpeg = u"ffmpeg.exe was not found in \"" + tools +
                                    u"\". Copy ffmpeg.exe into that folder, or start Orvalen from the folder that "
                                    u"holds it.";

    // Both are missing here, and only ffmpeg.exe is reported.
    EXPECT_EQ(CheckMessage(tools, missingTarget), noFfmpeg);
    root.MakeFolder(u"tools 100%\\ffmpeg.exe");
    EXPECT_EQ(CheckMessage(tools, target), noFfmpeg) << "a folder of that name is no program";
    // The folder has to go first, since a file cannot be created under a name a folder holds.
    std::filesystem::remove(root.HostPath(u"tools 100%\\ffmpeg.exe"));
    std::ofstream(root.HostPath(u"tools 100%\\ffmpeg.exe")) << "MZ";

    EXPECT_EQ(CheckMessage(tools, target), u"");
    EXPECT_EQ(CheckMessage(tools, missingTarget), u"The target folder \"" + missingTarget + u"\" does not exist.");
    // An empty target is refused like a missing one, with empty quotes in the message.
    EXPECT_EQ(CheckMessage(tools, u""), u"The target folder \"\" does not exist.");
    // A plain file at the target's path counts as no folder.
    std::ofstream(root.HostPath(u"file")) << "x";
    EXPECT_EQ(CheckMessage(tools, root.Path() + u"\\file"),
              u"The target folder \"" + root.Path() + u"\\file\" does not exist.");
}

} // namespace
} // namespace orvalen
