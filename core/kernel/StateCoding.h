#pragma once

// The value encodings of save-state files: 8-, 16- and 32-bit values little-endian, truth values as one
// byte (written 0 or 1, read as 1 for anything but 0), counted strings and lists, and raw bytes. The
// reader never reads past its span: a value that does not fit sets the failure flag for good, moves to
// the end and reads 0, so a damaged file is parsed to its end without further checks and then
// discarded whole.

#include "core/base/Bytes.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <string>

namespace Varnoth
{

class FStateReader
{
  public:
    explicit FStateReader(FByteSpan bytes) noexcept : Bytes(bytes) {}

    std::uint8_t U8() noexcept;
    std::uint16_t U16() noexcept;
    std::uint32_t U32() noexcept;
    std::int16_t I16() noexcept { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() noexcept { return static_cast<std::int32_t>(U32()); }
    std::uint8_t Truth() noexcept { return U8() != 0 ? 1 : 0; }
    // The element count of a list or a string whose elements take `elementBytes` file bytes each. A count
    // whose elements would not fit in the bytes left after it (count x size, in 64 bits) fails the reader
    // and reads 0, so a damaged count never sizes a list beyond the file.
    std::uint32_t Count(std::uint32_t elementBytes) noexcept;
    // Fills `into` from the next bytes (zeros once failed).
    void Read(FMutableByteSpan into) noexcept;
    // A counted byte string.
    std::string String();

    // For a decoder that meets something it cannot take (the reader then reads nothing more).
    void Fail() noexcept;

    bool Failed() const noexcept { return Failure; }
    // Every byte was read, no more and no fewer.
    bool AtEnd() const noexcept { return Position == Bytes.size(); }
    std::size_t Remaining() const noexcept { return Bytes.size() - Position; }

  private:
    // The next `length` bytes, or none (and the failure) when they are not all there.
    const std::uint8_t* Take(std::size_t length) noexcept;

    FByteSpan Bytes;
    std::size_t Position = 0;
    bool Failure = false;
};

class FStateWriter
{
  public:
    void U8(std::uint8_t value) { Bytes.push_back(value); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void Truth(std::uint32_t value) { U8(value != 0 ? 1 : 0); }
    // A list's or a string's element count.
    void Count(std::size_t count) { U32(static_cast<std::uint32_t>(count)); }
    void Write(FByteSpan bytes) { Bytes.insert(Bytes.end(), bytes.begin(), bytes.end()); }
    void String(const std::string& text);

    const FBytes& Written() const noexcept { return Bytes; }
    FBytes& Written() noexcept { return Bytes; }

  private:
    FBytes Bytes;
};

// The two directions of a file form as one walk over a record's members: a walk template hands every
// member to its coder at the member's own width (truth values through Truth, raw runs of bytes through
// Bytes), and the same walk writes with FStateEncoder and reads with FStateDecoder.
struct FStateEncoder
{
    FStateWriter& Out;

    void operator()(std::uint8_t value) { Out.U8(value); }
    void operator()(std::uint16_t value) { Out.U16(value); }
    void operator()(std::int16_t value) { Out.I16(value); }
    void operator()(std::uint32_t value) { Out.U32(value); }
    void operator()(std::int32_t value) { Out.I32(value); }
    void operator()(const FShortVector& value)
    {
        (*this)(value.X);
        (*this)(value.Y);
        (*this)(value.Z);
    }
    void operator()(const FLongVector& value)
    {
        (*this)(value.X);
        (*this)(value.Y);
        (*this)(value.Z);
    }
    // The rotation row by row, then the translation.
    void operator()(const FFixedTransform& value)
    {
        (*this)(value.Matrix);
        (*this)(value.Translation);
    }
    template <typename T, std::size_t N> void operator()(const std::array<T, N>& values)
    {
        for (const T& value : values)
            (*this)(value);
    }
    void Truth(std::uint32_t value) { Out.Truth(value); }
    void Bytes(FByteSpan bytes) { Out.Write(bytes); }
};

struct FStateDecoder
{
    FStateReader& In;

    void operator()(std::uint8_t& value) { value = In.U8(); }
    void operator()(std::uint16_t& value) { value = In.U16(); }
    void operator()(std::int16_t& value) { value = In.I16(); }
    void operator()(std::uint32_t& value) { value = In.U32(); }
    void operator()(std::int32_t& value) { value = In.I32(); }
    void operator()(FShortVector& value)
    {
        (*this)(value.X);
        (*this)(value.Y);
        (*this)(value.Z);
    }
    void operator()(FLongVector& value)
    {
        (*this)(value.X);
        (*this)(value.Y);
        (*this)(value.Z);
    }
    void operator()(FFixedTransform& value)
    {
        (*this)(value.Matrix);
        (*this)(value.Translation);
    }
    template <typename T, std::size_t N> void operator()(std::array<T, N>& values)
    {
        for (T& value : values)
            (*this)(value);
    }
    void Truth(std::uint8_t& value) { value = In.Truth(); }
    void Truth(bool& value) { value = In.Truth() != 0; }
    void Bytes(FMutableByteSpan bytes) { In.Read(bytes); }
};

} // namespace Varnoth
