/*
 * Reads and writes the basic values of save-state files. The reading methods get their bytes
 * through Take, the one place that checks bounds and steps forward, and a failure goes through
 * Fail, so callers can read on and ask once at the end.
 */
#include "core/kernel/StateCoding.h"

#include <algorithm>

namespace Varnoth
{

const std::uint8_t* FStateReader::Take(std::size_t length) noexcept
{
    // Position never passes the end, so the subtraction can't wrap, while Position + length could.
    // The Failure test also refuses a read of length 0 after a failure.
    if (Failure || length > Bytes.size() - Position)
    {
        Fail();
        return nullptr;
    }
    const std::uint8_t* at = Bytes.data() + Position;
    Position += length;
    return at;
}

void FStateReader::Fail() noexcept
{
    Failure = true;
    // This makes AtEnd true after a failure, so AtEnd alone proves nothing: ReadSaveState asks
    // Failed as well.
    Position = Bytes.size();
}

std::uint8_t FStateReader::U8() noexcept
{
    const std::uint8_t* at = Take(1);
    return at != nullptr ? *at : 0;
}

std::uint16_t FStateReader::U16() noexcept
{
    const std::uint8_t* at = Take(2);
    return at != nullptr ? LoadU16Le(at) : 0;
}

std::uint32_t FStateReader::U32() noexcept
{
    const std::uint8_t* at = Take(4);
    return at != nullptr ? LoadU32Le(at) : 0;
}

std::uint32_t FStateReader::Count(std::uint32_t elementBytes) noexcept
{
    const std::uint32_t count = U32();
    if (std::uint64_t{count} * std::uint64_t{elementBytes} > Remaining())
    {
        Fail();
        return 0;
    }
    return count;
}

void FStateReader::Read(FMutableByteSpan into) noexcept
{
    const std::uint8_t* at = Take(into.size());
    if (at != nullptr)
        std::copy_n(at, into.size(), into.begin());
    else
        std::fill(into.begin(), into.end(), std::uint8_t{0});
}

std::string FStateReader::String()
{
    const std::uint32_t length = Count(1);
    const std::uint8_t* at = Take(length);
    return at != nullptr ? std::string(reinterpret_cast<const char*>(at), length) : std::string();
}

void FStateWriter::U16(std::uint16_t value)
{
    // Low byte first: 0x1234 is written as 0x34, 0x12.
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
}

void FStateWriter::U32(std::uint32_t value)
{
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
}

void FStateWriter::String(const std::string& text)
{
    Count(text.size());
    Write(FByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace Varnoth
