// The floor for orvalen-merge's search, check and plan: the least a program
// that reads each clip's moov box once can do, as a plain loop. Reads the
// clip paths (one a line, as find prints them) from standard input, keeps
// them in memory as the list of clips, then for each opens the file, walks
// its top-level box headers to the moov box, reads that box whole and
// closes the file. Prints the number of clips whose moov box it read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::uint64_t BigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Reads the moov box of the file into `moov`; false when it has none.
bool ReadMoov(int fd, std::vector<unsigned char>& moov) {
    std::uint64_t offset = 0;
    unsigned char header[16];
    while (::pread(fd, header, 16, static_cast<off_t>(offset)) >= 8) {
        std::uint64_t size = BigEndian(header, 4);
        std::uint64_t headerSize = 8;
        if (size == 1) {
            size = BigEndian(header + 8, 8);
            headerSize = 16;
        }
        if (size < headerSize) return false;
        if (header[4] == 'm' && header[5] == 'o' && header[6] == 'o' && header[7] == 'v') {
            moov.resize(size);
            return ::pread(fd, moov.data(), size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
        }
        offset += size;
    }
    return false;
}

} // namespace

int main() {
    std::vector<std::string> clips;
    for (std::string line; std::getline(std::cin, line);)
        clips.push_back(line);
    std::vector<unsigned char> moov;
    std::size_t read = 0;
    for (const std::string& clip : clips) {
        const int fd = ::open(clip.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        read += ReadMoov(fd, moov);
        ::close(fd);
    }
    std::printf("%zu\n", read);
    return 0;
}
