// The file system of the target folder as the host names it: the volume
// that holds a folder, found from the folder itself.
#include "FileSystemName.h"

#include "ScratchFolder.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;

// A folder deep on a volume has the file system of the volume's root.
TEST(FileSystemName, AFolderHasTheFileSystemOfItsVolume) {
    ScratchFolder scratch;
    const std::u16string deep = scratch.MakeFolder(u"Videos\\Porch");
    EXPECT_EQ(FileSystemName(deep), FileSystemName(scratch.Path()));
#ifdef _WIN32
    // Every drive of Windows, and of Wine, tells its file system.
    const std::u16string name = FileSystemName(deep);
    EXPECT_FALSE(name.empty());
    std::printf("the scratch folder's file system: %s\n", ToUtf8(name).c_str());
#endif
}

} // namespace
} // namespace orvalen
