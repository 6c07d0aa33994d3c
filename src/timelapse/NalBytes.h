#pragma once
// A NAL unit's payload as its syntax is written (the RBSP) and back: the
// emulation prevention byte that follows every two zero bytes before a
// byte of 0 to 3 taken out or put in, and the bits of a rewritten header
// put together.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvalen {

// The RBSP of `nal` (header included): every 00 00 03 loses its 03.
std::string NalToRbsp(std::string_view nal);

// The NAL unit of `rbsp`: an 03 after every two zero bytes that a byte of
// 0 to 3 follows, and after two zero bytes that end it.
std::string RbspToNal(std::string_view rbsp);

// Writes bits most significant first.
class BitWriter {
public:
    void Bits(std::uint64_t value, int count);
    // An unsigned Exp-Golomb code, ue(v).
    void UnsignedExpGolomb(std::uint32_t value);
    // `count` bits of `bytes` from bit `from`.
    void CopyBits(std::string_view bytes, std::uint64_t from, std::uint64_t count);
    // Whole bytes; the writer must be at a byte's start.
    void Bytes(std::string_view bytes) { bytes_ += bytes; }
    std::uint64_t Position() const { return bytes_.size() * 8 - (pending_ == 8 ? 0 : pending_); }
    bool Aligned() const { return pending_ == 8; }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
    int pending_ = 8; // bits still free in the last byte
};

} // namespace orvalen
