#pragma once
// A fresh folder in the temporary folder, filled by a test and removed with
// everything in it when the test ends. Paths in and out are the core's
// backslash paths.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// The host's form of a core path, for std::filesystem.
std::filesystem::path HostPathOf(std::u16string corePath);

class TestTree {
public:
    TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;
    ~TestTree();

    // The folder itself, without a trailing backslash.
    const std::u16string& Root() const { return root_; }

    // Root() + "\" + relative.
    std::u16string Path(std::u16string_view relative) const;
    std::vector<std::u16string> Paths(const std::vector<std::u16string>& relatives) const;

    // Both create the missing folders on the way.
    void Folder(std::u16string_view relative) const;
    void File(std::u16string_view relative) const;
    void Remove(std::u16string_view relative) const;

private:
    std::u16string root_;
};

} // namespace orvalen
