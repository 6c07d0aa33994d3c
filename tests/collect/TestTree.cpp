/*
 * Creates a uniquely named folder under the system's temporary folder and hands it to RemoveTree
 * on destruction. Paths are kept in backslash form; each file system call goes through HostPathOf,
 * and Path joins relative names to the root.
 */
#include "TestTree.h"

#include "HostFolders.h"
#include "PathSeparators.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orvalen {
namespace {

namespace fs = std::filesystem;

// The core spells paths with backslashes on every host.
std::u16string CorePathOf(const fs::path& path) { return WithSeparators(path.u16string(), u'\\'); }

std::u16string UniqueName() {
    // The counter separates trees made within one clock tick of the same process. The name is
    // plain ASCII, so widening it char by char is exact.
    static std::atomic<int> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = "orvalen-collect-" + std::to_string(now) + "-" + std::to_string(counter++);
    return std::u16string(name.begin(), name.end());
}

} // namespace

// On POSIX "a\b" becomes "a/b"; without this the backslash would be an ordinary character of one
// file name.
fs::path HostPathOf(std::u16string corePath) {
    return fs::path(WithSeparators(std::move(corePath), static_cast<char16_t>(fs::path::preferred_separator)));
}

TestTree::TestTree() {
    const fs::path root = fs::temp_directory_path() / fs::path(UniqueName());
    fs::create_directories(root);
    root_ = CorePathOf(root);
}

TestTree::~TestTree() { RemoveTree(root_); }

std::u16string TestTree::Path(std::u16string_view relative) const {
    std::u16string path = root_;
    path += u'\\';
    path += relative;
    return path;
}

std::vector<std::u16string> TestTree::Paths(const std::vector<std::u16string>& relatives) const {
    std::vector<std::u16string> paths;
    for (const std::u16string& relative : relatives)
        paths.push_back(Path(relative));
    return paths;
}

void TestTree::Folder(std::u16string_view relative) const { fs::create_directories(HostPathOf(Path(relative))); }

// A missing entry is no error, but a folder that still has contents makes fs::remove throw.
void TestTree::Remove(std::u16string_view relative) const { fs::remove(HostPathOf(Path(relative))); }

void TestTree::File(std::u16string_view relative) const {
    const fs::path path = HostPathOf(Path(relative));
    // An ofstream creates no folders, so the parents come first. Opening leaves the file empty,
    // truncating one already there.
    fs::create_directories(path.parent_path());
    std::ofstream file(path);
    if (!file) throw std::runtime_error("cannot create test file " + path.string());
}

} // namespace orvalen
