#pragma once

// The request's encounter table as the menus and the field's hand-over read it: sixteen records of 32
// bytes (512 bytes in all), record N for the field's encounter number N. A number outside the sixteen
// records names none, and nothing past the table is read.

#include "core/kernel/ProgramRequest.h"

#include <cstdint>

namespace Varnoth
{

struct FSlotRecordLookup
{
    FEncounterRecord Record{}; // all zero when not found
    bool Found = false;

    friend bool operator==(const FSlotRecordLookup&, const FSlotRecordLookup&) = default;
};

// Record N (0 to 15) of the table, or none.
FSlotRecordLookup GetSlotRecord(const FEncounterTable& table, std::int32_t n) noexcept;

} // namespace Varnoth
