/*
 * Writes gear part tables, the packed menu file that holds them and a menu program as raw bytes.
 * Each table builder lays its records end to end, so record n starts at n times the record size;
 * the finished tables are then packed as the last four sections of the file.
 */
#include "tests/support/menu/GearPartFixtures.h"

#include "core/menu/GearPartTables.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{
// Filler that no refresher reads: it shows a field read from the wrong place.
FBytes Filler(std::size_t bytes, std::size_t record)
{
    // Values run from A0 to BF and shift by one per record: byte 4 is A4 in record 0 and A5 in
    // record 1, so a read from the neighbouring record shows too.
    FBytes out(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(0xA0 + ((i + record) & 0x1F));
    return out;
}
} // namespace

FBytes BuildARecords(std::span<const FTestARecord> records)
{
    FBytes table;
    for (std::size_t n = 0; n < records.size(); ++n)
    {
        // The filler goes in first and the named fields overwrite it, so bytes 0 to 3 and 10 to 19
        // stay filler.
        FBytes r = Filler(GearParts::ARecordBytes, n);
        StoreU32Le(r.data() + 4, records[n].Value);
        StoreU16Le(r.data() + 8, records[n].Word8);
        std::copy(records[n].Tail.begin(), records[n].Tail.end(), r.begin() + 20);
        table.insert(table.end(), r.begin(), r.end());
    }
    return table;
}

FBytes BuildBRecords(std::span<const FTestBRecord> records)
{
    FBytes table;
    for (std::size_t n = 0; n < records.size(); ++n)
    {
        FBytes r = Filler(GearParts::BRecordBytes, n);
        // The four bytes replace filler at 8 to 11 only.
        std::copy(records[n].Bytes8.begin(), records[n].Bytes8.end(), r.begin() + 8);
        table.insert(table.end(), r.begin(), r.end());
    }
    return table;
}

FBytes BuildCRecords(std::span<const FTestCRecord> records)
{
    FBytes table;
    for (std::size_t n = 0; n < records.size(); ++n)
    {
        FBytes r = Filler(GearParts::CRecordBytes, n);
        // Stored low byte first: fuel 0x0102 becomes 02 at byte 6 and 01 at byte 7.
        StoreU16Le(r.data() + 6, records[n].Fuel);
        std::copy(records[n].Bytes12.begin(), records[n].Bytes12.end(), r.begin() + 12);
        table.insert(table.end(), r.begin(), r.end());
    }
    return table;
}

FBytes BuildDRecords(std::span<const FTestDRecord> records)
{
    FBytes table;
    for (const FTestDRecord& d : records)
    {
        // Starts from zeros, not filler, so bytes 0 to 5, 8 to 11 and 25, which no field sets,
        // read 0.
        FBytes r(GearParts::DRecordBytes, 0);
        StoreU16Le(r.data() + 6, d.Word6);
        StoreU16Le(r.data() + 12, d.Word12);
        StoreU16Le(r.data() + 14, d.Word14);
        std::copy(d.Bytes16.begin(), d.Bytes16.end(), r.begin() + 16);
        r[20] = d.Byte20;
        r[21] = d.Kind;
        r[22] = d.Lo;
        r[23] = d.Hi;
        r[24] = d.Byte24;
        r[26] = d.V;
        r[27] = d.Byte27;
        table.insert(table.end(), r.begin(), r.end());
    }
    return table;
}

FBytes BuildGearPartFile(const FBytes& a, const FBytes& b, const FBytes& c, const FBytes& d)
{
    std::vector<FBytes> sections;
    // Sections count from 1, so the loop stops one short of ASection and table A lands exactly
    // there; the section number seeds the content.
    for (std::size_t s = 1; s < GearParts::ASection; ++s)
        sections.push_back(PackForDisc(MakeGameLikeContent(16, static_cast<std::uint32_t>(s))));
    for (const FBytes* table : {&a, &b, &c, &d})
        sections.push_back(PackForDisc(*table));
    return BuildSectionedFile(sections);
}

FBytes BuildMenuProgram(const std::array<std::uint8_t, 20>& pilots, std::size_t size)
{
    FBytes program(size, 0x5A);
    // A size too small for the whole list gives a program of 5A bytes without pilots, not a write
    // past its end.
    if (size >= GearParts::PilotsOffset + pilots.size())
        std::copy(pilots.begin(), pilots.end(), program.begin() + GearParts::PilotsOffset);
    return program;
}

} // namespace Varnoth::Test
