#pragma once
// The one writer of MP4 boxes. A box's size is never computed beside its
// bytes: the code that writes the boxes runs twice, first into a count that
// records each box's size, then into the sink, each header from the count.
// Large data passes through to the sink without a copy where the caller
// lends it (Borrowed), so that a box of megabytes is never built whole.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvalen {

// Takes the written bytes in order, in pieces of up to about 1 MiB, or a
// longer piece of borrowed bytes as the caller lent them; a piece is valid
// only during the call.
using ByteSink = std::function<void(std::string_view bytes)>;

// What a count found: each box's size, header included, in the order the
// boxes begin, and every byte counted.
struct BoxSizes {
    std::vector<std::uint64_t> boxes;
    std::uint64_t total = 0;
    bool operator==(const BoxSizes&) const = default;
};

// The header of a box whose content has `contentSize` bytes: 8 bytes, or
// 16 with a 64-bit size when a 32-bit one cannot hold the box's size.
std::uint64_t BoxHeaderSize(std::uint64_t contentSize);

// A header with a 64-bit size for a box of `boxSize` bytes, header
// included, whose content the caller writes by other means (a video's
// data copied from its clips).
constexpr std::uint64_t kLargeBoxHeaderSize = 16;
std::string LargeBoxHeader(std::string_view type, std::uint64_t boxSize);

// Sets the `width` bytes (at most 8) at `at` of `bytes` to `value`, most
// significant first: a field of a box already written, such as the size of
// the last box of a file cut short.
void PutBigEndian(std::string& bytes, std::size_t at, std::uint64_t value, int width);

// Borrowed bytes that stretch no further than this are copied: handing each
// of many small pieces to the sink costs more than copying them.
constexpr std::size_t kShortestLent = 1024;

class BoxWriter {
public:
    // A count: no byte goes anywhere, each box's size is recorded.
    BoxWriter() = default;
    // Writes to `sink`, each box's header from `sizes`, the count of the
    // same writing. A box that then writes more or fewer bytes than it was
    // counted with raises std::logic_error: the writing code differs
    // between its two runs.
    BoxWriter(BoxSizes sizes, ByteSink sink);
    BoxWriter(const BoxWriter&) = delete;
    BoxWriter& operator=(const BoxWriter&) = delete;
    ~BoxWriter() = default;

    bool Counting() const { return !sink_; }

    // A number of `width` bytes (at most 8), most significant first. In
    // the header: a day's tables are millions of numbers.
    void Number(std::uint64_t value, int width) {
        position_ += static_cast<std::uint64_t>(width);
        if (Counting()) return;
        if (!lent_.empty()) ReleaseLent();
        for (int i = width - 1; i >= 0; --i)
            buffer_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        Spill();
    }
    void Zeros(std::uint64_t count);
    // Copied before the call returns.
    void Bytes(std::string_view bytes);
    // Bytes that stay where they are until Finish: handed to the sink as
    // they are, joined to the borrowed bytes before them where they follow
    // those in memory; a stretch shorter than kShortestLent is copied.
    void Borrowed(std::string_view bytes);

    // `count` entries of `entrySize` bytes each, written by `fill`; a count
    // does not call `fill`, so that a table's entries need not be at hand
    // to know its size. `fill` writes no box.
    template <typename Fill> void Entries(std::uint64_t count, std::uint64_t entrySize, Fill&& fill) {
        const std::uint64_t bytes = count * entrySize;
        if (Counting()) {
            position_ += bytes;
            return;
        }
        const std::uint64_t start = position_;
        const std::size_t boxes = next_;
        std::forward<Fill>(fill)();
        CheckEntries(start, bytes, boxes);
    }

    // A box of that type around what `content(*this)` writes.
    template <typename Content> void Box(std::string_view type, Content&& content) {
        const std::size_t index = Begin(type);
        const std::uint64_t start = position_;
        std::forward<Content>(content)(*this);
        End(index, start);
    }
    // A full box: its version and flags, then what `content(*this)` writes.
    template <typename Content>
    void FullBox(std::string_view type, std::uint8_t version, std::uint32_t flags, Content&& content) {
        Box(type, [&](BoxWriter& out) {
            out.Number(version, 1);
            out.Number(flags, 3);
            std::forward<Content>(content)(out);
        });
    }

    // Hands the last bytes to the sink; every byte written or counted. A
    // writer whose boxes were not all written as counted raises
    // std::logic_error.
    std::uint64_t Finish();
    // What the count found, after Finish.
    BoxSizes TakeSizes() { return std::move(sizes_); }

private:
    std::size_t Begin(std::string_view type);
    void End(std::size_t index, std::uint64_t start);
    void CheckEntries(std::uint64_t start, std::uint64_t bytes, std::size_t boxes) const;
    void Spill() {
        if (buffer_.size() >= kPiece) FlushBuffer();
    }
    void ReleaseLent();
    void FlushBuffer();

    // Copied bytes are handed on in pieces of about this size.
    static constexpr std::size_t kPiece = 1 << 20;

    BoxSizes sizes_;
    ByteSink sink_;
    std::size_t next_ = 0;         // the next box to write
    std::uint64_t position_ = 0;   // bytes counted, or written; a count adds each header at its box's end
    std::string buffer_;           // copied bytes not yet handed on
    std::string_view lent_;        // borrowed bytes not yet handed on, after those of `buffer_`
};

// Counts what `write(BoxWriter&)` writes, then writes it to `sink`; gives
// the number of bytes.
template <typename Write> std::uint64_t WriteBoxes(const ByteSink& sink, Write&& write) {
    BoxWriter count;
    write(count);
    count.Finish();
    BoxWriter out(count.TakeSizes(), sink);
    write(out);
    return out.Finish();
}

// The same into memory, for what is small or a test.
template <typename Write> std::string BoxBytes(Write&& write) {
    std::string bytes;
    WriteBoxes([&bytes](std::string_view piece) { bytes += piece; }, std::forward<Write>(write));
    return bytes;
}

} // namespace orvalen
