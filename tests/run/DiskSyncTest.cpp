// Writing a file and a folder to the disk: what exists is written, and a
// path that is not what the call writes fails with the system's words,
// never passes as written.
#include "DiskSync.h"

#include "AppError.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;

struct SyncCase {
    const char* what;
    void (*sync)(const std::u16string&);
    const char16_t* path; // relative to the scratch folder
    bool written;
};

TEST(DiskSync, WritesWhatExistsAndRefusesTheRest) {
    const SyncCase cases[] = {
        {"a file", SyncFileToDisk, u"clip.mp4", true},
        {"a folder", SyncFolderToDisk, u"Porch", true},
        {"a missing file", SyncFileToDisk, u"gone.mp4", false},
        {"a missing folder", SyncFolderToDisk, u"Gone", false},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        scratch.MakeFolder(u"Porch");
        std::ofstream(scratch.HostPath(u"clip.mp4"), std::ios::binary) << "ftyp";
        const std::u16string path = scratch.Path() + u"\\" + c.path;
        if (c.written) {
            EXPECT_NO_THROW(c.sync(path));
            continue;
        }
        try {
            c.sync(path);
            ADD_FAILURE() << "written";
        } catch (const AppError& error) {
            EXPECT_EQ(error.Kind(), ErrorKind::CallFailed);
            EXPECT_EQ(error.Subject(), path);
            EXPECT_FALSE(error.Call().empty());
            EXPECT_NE(error.Code(), 0u);
        }
    }
}

} // namespace
} // namespace orvalen
