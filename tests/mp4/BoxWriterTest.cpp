// The box writer: what it writes is read back by the room's own walker,
// each box as long as its header says, whatever the nesting; the count and
// the writing must agree, or the writer refuses; borrowed bytes reach the
// sink as the caller's own memory.
#include "BoxWriter.h"
#include "MemoryBoxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvalen {
namespace {

// The box tree as the walker reads it: "type(children)" or "type:size".
std::string Tree(std::string_view bytes, const std::vector<std::string_view>& parents) {
    std::string tree;
    for (const MemoryBox& box : Boxes(bytes)) {
        if (!tree.empty()) tree += ' ';
        tree += box.type;
        bool parent = false;
        for (const auto type : parents)
            parent = parent || box.type == type;
        if (parent)
            tree += "(" + Tree(box.content, parents) + ")";
        else
            tree += ":" + std::to_string(box.whole.size());
    }
    return tree;
}

TEST(BoxWriter, EveryBoxIsAsLongAsItsHeaderSays) {
    const std::string big(70000, 'x'); // past the piece that is copied
    const struct {
        const char* name;
        std::function<void(BoxWriter&)> write;
        std::string tree;
    } cases[] = {
        {"an empty box", [](BoxWriter& out) { out.Box("free", [](BoxWriter&) {}); }, "free:8"},
        {"a full box", [](BoxWriter& out) { out.FullBox("mvhd", 1, 0x000003, [](BoxWriter& o) { o.Zeros(108); }); },
         "mvhd:120"},
        {"boxes in boxes",
         [](BoxWriter& out) {
             out.Box("moov", [](BoxWriter& o) {
                 o.Box("trak", [](BoxWriter& o) {
                     o.Box("mdia", [](BoxWriter& o) { o.Bytes("abc"); });
                     o.Box("edts", [](BoxWriter& o) { o.FullBox("elst", 0, 0, [](BoxWriter& o) { o.Number(1, 4); }); });
                 });
                 o.Box("trak", [](BoxWriter&) {});
             });
             out.Box("free", [](BoxWriter& o) { o.Number(7, 8); });
         },
         "moov(trak(mdia:11 edts(elst:16)) trak()) free:16"},
        {"a table's entries",
         [](BoxWriter& out) {
             out.FullBox("stsz", 0, 0, [](BoxWriter& o) {
                 o.Number(3, 4);
                 o.Entries(3, 4, [&o] {
                     for (int i = 0; i < 3; ++i)
                         o.Number(i, 4);
                 });
             });
         },
         "stsz:28"},
        {"borrowed bytes among copied ones",
         [&big](BoxWriter& out) {
             out.Box("mdat", [&big](BoxWriter& o) {
                 o.Borrowed(big);
                 o.Number(1, 2);
                 o.Borrowed(std::string_view(big).substr(0, 10));
             });
         },
         "mdat:70020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = BoxBytes(c.write);
        EXPECT_EQ(Tree(bytes, {"moov", "trak", "edts"}), c.tree);
        BoxWriter count;
        c.write(count);
        EXPECT_EQ(count.Finish(), bytes.size());
    }
    // The fields in order, most significant byte first.
    EXPECT_EQ(BoxBytes([](BoxWriter& out) { out.FullBox("elst", 1, 0x0A0B0C, [](BoxWriter& o) { o.Number(0x0102, 3); }); }),
              std::string("\0\0\0\x0F" "elst\x01\x0A\x0B\x0C\0\x01\x02", 15));
}

// A box of more than 4 GiB has a 64-bit size, as does the header that a
// caller writes before data it copies itself.
TEST(BoxWriter, ABoxPast4GiBHasA64BitSize) {
    const std::uint64_t content = (std::uint64_t{1} << 32) + 3;
    std::string head;
    std::uint64_t total = 0;
    const std::uint64_t written = WriteBoxes(
        [&](std::string_view piece) {
            if (head.size() < 32) head += piece.substr(0, 32 - head.size());
            total += piece.size();
        },
        [&](BoxWriter& out) { out.Box("mdat", [&](BoxWriter& o) { o.Zeros(content); }); });
    EXPECT_EQ(written, content + 16);
    EXPECT_EQ(total, content + 16);
    EXPECT_EQ(head.substr(0, 16), LargeBoxHeader("mdat", content + 16));
    const auto header = reinterpret_cast<const unsigned char*>(head.data());
    EXPECT_EQ(ReadBigEndian(header, 4), 1u);
    EXPECT_EQ(head.substr(4, 4), "mdat");
    EXPECT_EQ(ReadBigEndian(header + 8, 8), content + 16);
    EXPECT_EQ(BoxHeaderSize(content), 16u);
    EXPECT_EQ(BoxHeaderSize(0xFFFFFFFFu - 8), 8u);
    EXPECT_EQ(BoxHeaderSize(0xFFFFFFFFu - 7), 16u);
}

// Code that writes other bytes than it counted would write a header that
// lies about its box: the writer refuses it.
TEST(BoxWriter, WritingOtherThanCountedIsRefused) {
    const struct {
        const char* name;
        std::function<void(BoxWriter&, bool second)> write;
    } cases[] = {
        {"a box longer the second time",
         [](BoxWriter& out, bool second) { out.Box("free", [&](BoxWriter& o) { o.Zeros(second ? 5 : 4); }); }},
        {"a box more the second time",
         [](BoxWriter& out, bool second) {
             out.Box("free", [](BoxWriter&) {});
             if (second) out.Box("skip", [](BoxWriter&) {});
         }},
        {"a box fewer the second time",
         [](BoxWriter& out, bool second) {
             out.Box("free", [](BoxWriter&) {});
             if (!second) out.Box("skip", [](BoxWriter&) {});
         }},
        {"entries shorter than said",
         [](BoxWriter& out, bool) { out.Box("stco", [](BoxWriter& o) { o.Entries(2, 4, [&o] { o.Number(1, 4); }); }); }},
        {"a box among entries",
         [](BoxWriter& out, bool) {
             out.Entries(1, 8, [&out] { out.Box("free", [](BoxWriter&) {}); });
         }},
        {"a type of three characters", [](BoxWriter& out, bool) { out.Box("abc", [](BoxWriter&) {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(
            {
                BoxWriter count;
                c.write(count, false);
                count.Finish();
                BoxWriter out(count.TakeSizes(), [](std::string_view) {});
                c.write(out, true);
                out.Finish();
            },
            std::logic_error);
    }
}

// Borrowed bytes that follow one another in memory reach the sink as one
// piece of the caller's own memory, not a copy; short or scattered ones
// are copied, and the order of all bytes is kept.
TEST(BoxWriter, BorrowedBytesReachTheSinkUncopied) {
    const std::string data(100000, 'd');
    const std::string_view view(data);
    std::vector<std::string_view> pieces;
    std::string all;
    WriteBoxes(
        [&](std::string_view piece) {
            pieces.push_back(piece);
            all += piece;
        },
        [&](BoxWriter& out) {
            out.Box("mdat", [&](BoxWriter& o) {
                o.Borrowed(view.substr(0, 30000));
                o.Borrowed(view.substr(30000, 10)); // follows the one before: joined to it
                o.Borrowed(view.substr(30010, 40000));
                o.Bytes("mid");
                o.Borrowed(view.substr(90000, 100)); // short: copied
                o.Borrowed(view.substr(80000, 9000));
                o.Borrowed(view.substr(95000, 10)); // short, though the last
            });
        });
    const std::string content = std::string(70010, 'd') + "mid" + std::string(9110, 'd');
    ASSERT_EQ(all.size(), 8 + content.size());
    EXPECT_EQ(ReadBigEndian(reinterpret_cast<const unsigned char*>(all.data()), 4), all.size());
    EXPECT_EQ(all.substr(4, 4), "mdat");
    EXPECT_TRUE(all.substr(8) == content);
    const auto inData = [&](std::string_view piece) {
        return piece.data() >= data.data() && piece.data() + piece.size() <= data.data() + data.size();
    };
    std::vector<std::size_t> borrowed;
    for (const auto piece : pieces)
        if (inData(piece)) borrowed.push_back(piece.size());
    EXPECT_EQ(borrowed, (std::vector<std::size_t>{70010, 9000}));
}

TEST(BoxWriter, PutBigEndianSetsAFieldInPlace) {
    std::string bytes(12, '\0');
    PutBigEndian(bytes, 2, 0x0102030405060708, 8);
    PutBigEndian(bytes, 10, 0xABCD, 2);
    EXPECT_EQ(bytes, std::string("\0\0\x01\x02\x03\x04\x05\x06\x07\x08\xAB\xCD", 12));
}

} // namespace
} // namespace orvalen
