#pragma once
// Windows only: the root of a drive for the tests of a search that starts at
// a drive root. Under Wine a free drive letter is mapped to a test folder by
// a link in the prefix's dosdevices folder, which Wine reads on each use.
#include <optional>
#include <string>

namespace orvalen {

class MappedDrive {
public:
    explicit MappedDrive(const std::u16string& folder);
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;
    ~MappedDrive();

    // Such as "Q:\"; nothing where no drive could be mapped.
    const std::optional<std::u16string>& Root() const { return root_; }

private:
    std::optional<std::u16string> root_;
    std::string link_;
};

} // namespace orvalen
