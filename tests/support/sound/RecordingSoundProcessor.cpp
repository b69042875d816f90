/*
 * Logs register writes, register reads and data transfers in call order while the real sound
 * processor still carries them out. Each override adds one entry to Accesses and forwards to the
 * base class, and the stream operator prints an entry in readable form.
 */
#include "tests/support/sound/RecordingSoundProcessor.h"

#include <iomanip>

namespace Varnoth::Test
{

std::ostream& operator<<(std::ostream& out, const FSoundAccess& access)
{
    // std::hex stays set on a stream, so the caller's flags are put back at the end.
    const auto flags = out.flags();
    switch (access.Kind)
    {
    case ESoundAccessKind::Write:
        out << "write 0x" << std::hex << access.Address << " = 0x" << access.Value;
        break;
    case ESoundAccessKind::Read:
        out << "read 0x" << std::hex << access.Address << " gave 0x" << access.Value;
        break;
    case ESoundAccessKind::Data:
        // The caller's stream may be in hex already, so decimal is set explicitly.
        out << "data " << std::dec << access.Bytes << " bytes";
        break;
    }
    out.flags(flags);
    return out;
}

void FRecordingSoundProcessor::WriteRegister(std::uint32_t address, std::uint16_t value)
{
    Accesses.push_back(FSoundAccess::Write(address, value));
    FSoundProcessor::WriteRegister(address, value);
}

std::uint16_t FRecordingSoundProcessor::ReadRegister(std::uint32_t address)
{
    // The read has to come first here, since the entry holds the value it gave.
    const std::uint16_t value = FSoundProcessor::ReadRegister(address);
    Accesses.push_back(FSoundAccess::Read(address, value));
    return value;
}

void FRecordingSoundProcessor::WriteData(FByteSpan bytes)
{
    // Just the size is kept, so entries cannot tell apart two transfers of equal length.
    Accesses.push_back(FSoundAccess::Data(bytes.size()));
    FSoundProcessor::WriteData(bytes);
}

std::vector<FSoundAccess> FRecordingSoundProcessor::Writes() const
{
    std::vector<FSoundAccess> out;
    for (const FSoundAccess& access : Accesses)
        if (access.Kind == ESoundAccessKind::Write)
            out.push_back(access);
    return out;
}

} // namespace Varnoth::Test
