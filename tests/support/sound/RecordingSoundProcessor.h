#pragma once

// A sound processor that records every access made through its register interface (writes, reads with
// the value they gave, data-port transfers) before carrying it out, so that tests can check a driver
// layer's traffic write by write.

#include "core/sound/SoundProcessor.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace Varnoth::Test
{

enum class ESoundAccessKind : std::uint8_t
{
    Write,
    Read,
    Data,
};

struct FSoundAccess
{
    ESoundAccessKind Kind = ESoundAccessKind::Write;
    std::uint32_t Address = 0; // register address (writes and reads)
    std::uint16_t Value = 0;   // written or read
    std::size_t Bytes = 0;     // data-port transfers: the byte count

    static FSoundAccess Write(std::uint32_t address, std::uint16_t value)
    {
        return {ESoundAccessKind::Write, address, value, 0};
    }
    static FSoundAccess Read(std::uint32_t address, std::uint16_t value)
    {
        return {ESoundAccessKind::Read, address, value, 0};
    }
    static FSoundAccess Data(std::size_t bytes) { return {ESoundAccessKind::Data, 0, 0, bytes}; }

    friend bool operator==(const FSoundAccess&, const FSoundAccess&) = default;
};

std::ostream& operator<<(std::ostream& out, const FSoundAccess& access);

class FRecordingSoundProcessor : public FSoundProcessor
{
  public:
    void WriteRegister(std::uint32_t address, std::uint16_t value) override;
    std::uint16_t ReadRegister(std::uint32_t address) override;
    void WriteData(FByteSpan bytes) override;

    std::vector<FSoundAccess> Accesses;
    // Only the writes, in order.
    std::vector<FSoundAccess> Writes() const;
};

} // namespace Varnoth::Test
