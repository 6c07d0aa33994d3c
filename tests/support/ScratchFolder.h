#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards. Paths are handed out in the program's
// own form (UTF-16, backslashes), as the file search would give them.
#include "PathSeparators.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace orvalen::testing_support {

class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() / ("orvalen-test-" + std::to_string(random()));
        std::filesystem::create_directories(root_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // The folder in the program's path form.
    std::u16string Path() const { return ProgramPath(root_); }

    std::filesystem::path HostPath(std::u16string relative = u"") const {
        return relative.empty() ? root_ : root_ / std::filesystem::path(WithSeparators(relative, u'/'));
    }

    std::u16string MakeFolder(const std::u16string& relative) const {
        std::filesystem::create_directories(HostPath(relative));
        return Path() + u"\\" + relative;
    }

    bool Exists(const std::u16string& relative) const { return std::filesystem::exists(HostPath(relative)); }

    std::string ReadBytes(const std::u16string& relative) const {
        std::ifstream in(HostPath(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::size_t FileCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(root_), {}));
    }

private:
    static std::u16string ProgramPath(const std::filesystem::path& path) {
        return WithSeparators(path.u16string(), u'\\');
    }

    std::filesystem::path root_;
};

} // namespace orvalen::testing_support
