#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Little-endian field access. Every record goes to and from the wire through
// these, never as a packed struct, so the layout does not depend on the
// compiler or the host.
inline void putU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void putF64(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(bits >> (8 * i));
}
inline uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline double getF64(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Appends fields to a byte buffer in wire order.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    ByteWriter& u8(uint8_t v)
    {
        out_.push_back(v);
        return *this;
    }
    ByteWriter& u16(uint16_t v)
    {
        grow(2);
        putU16(out_.data() + out_.size() - 2, v);
        return *this;
    }
    ByteWriter& u32(uint32_t v)
    {
        grow(4);
        putU32(out_.data() + out_.size() - 4, v);
        return *this;
    }
    ByteWriter& f64(double v)
    {
        grow(8);
        putF64(out_.data() + out_.size() - 8, v);
        return *this;
    }
    ByteWriter& bytes(const uint8_t* p, size_t n)
    {
        out_.insert(out_.end(), p, p + n);
        return *this;
    }
    template <size_t N>
    ByteWriter& bytes(const uint8_t (&a)[N])
    {
        return bytes(a, N);
    }

private:
    void grow(size_t n) { out_.resize(out_.size() + n); }
    std::vector<uint8_t>& out_;
};
