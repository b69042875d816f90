// Line scrolls and built-in map fixes from the input, as hand-made records, mods and random bytecode may
// leave them. Every run ends and reads nothing out of bounds.
//
// Line scrolls: up to four records with every member from the input and up to 16 speeds and 16 offsets
// (their counts independent), stepped 300 ticks with "fix.scrollers_wrap_within_width" off and on.
// Checked on every tick: the copies are kind 0 of brightness 128, none of no width or height, at most
// two a row of the shorter of the two lists, none for a width or row height of 0, and a row's copies
// together its width; the lists keep their sizes; with the fix, a width of at most 2,048 keeps every
// stepped offset inside its sixteenths.
//
// Map fixes: one of the six maps with random fix switches over bytecode of up to 2,600 bytes that may
// carry the disc bytes the fixes look for, changed at random places, or over the input's rest taken as a
// section (or, not parsing, as the bytecode of one actor). Checked: the length and the zero tail stay;
// only bytes that a fix of the map replaces change, each to its replacement; a second pass changes
// nothing.
//
// Input, little-endian; past the end every value reads as 0:
//   the scroll count (byte, mod 5); per scroll X, Y, Width, Height, RowHeight, TargetX, TargetY (16-bit
//   each), the speed and offset counts (byte each, mod 17), the speeds (bytes), the offsets (16-bit);
//   then the map (byte, mod 6), the fix switches (20 bits of a 32-bit value), the kind of bytecode (byte:
//   bit 0 the rest as a section, bit 1 the disc bytes planted, bit 2 map 84's entries), the actor count
//   (byte, mod 4, plus 1), the bytecode length (16-bit, mod 2,601), the edit count (byte, mod 65) and
//   each edit's offset (16-bit) and byte; or, as a section, the rest of the input.

#include "FuzzReader.h"
#include "ScriptSectionFuzzing.h"

#include "core/field/FieldScrolls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

using namespace Varnoth;
using Varnoth::Fuzzing::Check;

namespace
{

constexpr std::size_t MostScrolls = 4;
constexpr std::uint32_t MostRows = 16;
constexpr std::int32_t Ticks = 300;
constexpr std::uint32_t MostBytecode = 2600;
constexpr std::uint32_t MostEdits = 64;

FLineScroll ReadScroll(FFuzzReader& in)
{
    FLineScroll s;
    s.X = static_cast<std::int16_t>(in.Word());
    s.Y = static_cast<std::int16_t>(in.Word());
    s.Width = static_cast<std::uint16_t>(in.Word());
    s.Height = static_cast<std::int16_t>(in.Word());
    s.RowHeight = static_cast<std::int16_t>(in.Word());
    s.TargetX = static_cast<std::uint16_t>(in.Word());
    s.TargetY = static_cast<std::uint16_t>(in.Word());
    s.Speeds.resize(in.Byte() % (MostRows + 1));
    s.Offsets.resize(in.Byte() % (MostRows + 1));
    for (std::int8_t& speed : s.Speeds)
        speed = static_cast<std::int8_t>(in.Byte());
    for (std::int16_t& offset : s.Offsets)
        offset = static_cast<std::int16_t>(in.Word());
    return s;
}

void StepScrolls(const std::vector<FLineScroll>& scrolls, bool wrap)
{
    FFieldScreen screen;
    screen.LineScrolls = scrolls;
    for (std::int32_t tick = 0; tick < Ticks; ++tick)
    {
        StepLineScrolls(screen, wrap);
        Check(screen.LineScrolls.size() == scrolls.size());
        std::size_t most = 0;
        std::uint32_t widths = 0; // each stepped row's copies add up to the width, in 16 bits
        for (std::size_t k = 0; k < scrolls.size(); ++k)
        {
            const FLineScroll& s = screen.LineScrolls[k];
            Check(s.Speeds.size() == scrolls[k].Speeds.size() &&
                  s.Offsets.size() == scrolls[k].Offsets.size());
            const std::size_t rows = std::min(s.Speeds.size(), s.Offsets.size());
            if (s.Width != 0 && s.RowHeight != 0)
            {
                most += 2 * rows;
                widths += static_cast<std::uint32_t>(rows) * s.Width;
            }
            if (wrap && s.Width != 0 && s.Width <= 2048)
                for (std::size_t r = 0; r < rows; ++r)
                    Check(s.Offsets[r] >= 0 && s.Offsets[r] < 16 * s.Width);
        }
        Check(screen.LineScrollRequests.size() <= most);
        std::uint32_t copied = 0;
        for (const FVramRequest& copy : screen.LineScrollRequests)
        {
            Check(copy.Kind == 0 && copy.Brightness == 128 && copy.Height != 0 && copy.Width != 0);
            copied += static_cast<std::uint16_t>(copy.Width);
        }
        Check((copied & 0xFFFF) == (widths & 0xFFFF));
    }
}

// The bytes each map's fixes may replace, with their replacements.
std::map<std::uint32_t, std::uint8_t> Replaceable(std::int32_t map)
{
    switch (map)
    {
    case 75:
        return {{2164, 0x95}};
    case 84:
    {
        std::map<std::uint32_t, std::uint8_t> bytes{{344, 0x66}};
        for (const std::uint32_t at : {515, 649, 751, 772, 793, 814, 835, 856, 877, 898})
        {
            bytes[at + 1] = 0x99;
            bytes[at + 5] = 0xAC;
        }
        return bytes;
    }
    case 618:
        return {{634, 0x8E}};
    case 104:
        return {{928, 0x42}};
    case 272:
        return {{104, 0x1E}, {106, 0x00}, {130, 0x1E}, {132, 0x00},
                {188, 0x1E}, {190, 0x01}, {200, 0x1E}, {202, 0x00}};
    default:
        return {{2376, 0x03}};
    }
}

struct FPlanted
{
    std::uint32_t Offset;
    std::vector<std::uint8_t> Bytes;
};

// The bytes the map's fixes look for, as a disc holds them.
std::vector<FPlanted> DiscBytes(std::int32_t map)
{
    switch (map)
    {
    case 75:
        return {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, {0x00, 0x85, 0x3A, 0x80, 0xA4, 0x08}}};
    case 84:
    {
        std::vector<FPlanted> runs{{338, {0x02, 0x02, 0x00, 0x00, 0x00, 0x40, 0x64, 0x01}}};
        for (const std::uint32_t at : {515, 649, 751, 772, 793, 814, 835, 856, 877, 898})
            runs.push_back({at, {0x01, 0xA1, 0x01, 0x00, 0x01, 0xB4, 0x01, 0x00}});
        return runs;
    }
    case 618:
        return {{628, {0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x87, 0x02}},
                {651, {0x01, 0x74, 0x02, 0x23, 0x00}}};
    case 104:
        return {{928, {0x40}}};
    case 272:
        return {{104, {0x00}}, {106, {0x1E}}, {130, {0x00}}, {132, {0x1E}},
                {188, {0x01}}, {190, {0x1E}}, {200, {0x00}}, {202, {0x1E}}};
    default:
        return {{2376, {0x0C}}};
    }
}

FEventScripts BuiltScripts(FFuzzReader& in, std::int32_t map, std::uint32_t kind)
{
    FEventScripts scripts;
    scripts.Entries.resize(1 + in.Byte() % 4);
    if ((kind & 4) != 0 && scripts.Entries.size() >= 2)
    {
        scripts.Entries[1][4] = 409;
        scripts.Entries[1][5] = 428;
        scripts.Entries[1][8] = 464;
    }
    const std::uint32_t length = in.Word() % (MostBytecode + 1);
    scripts.Bytecode.assign(length, 0);
    if ((kind & 2) != 0)
        for (const FPlanted& run : DiscBytes(map))
            for (std::size_t k = 0; k < run.Bytes.size() && run.Offset + k < length; ++k)
                scripts.Bytecode[run.Offset + k] = run.Bytes[k];
    const std::uint32_t edits = in.Byte() % (MostEdits + 1);
    for (std::uint32_t e = 0; e < edits; ++e)
    {
        const std::uint32_t at = in.Word();
        const auto value = static_cast<std::uint8_t>(in.Byte());
        if (length != 0)
            scripts.Bytecode[at % length] = value;
    }
    scripts.Length = length;
    scripts.Bytecode.resize(length + EventScriptTailBytes, 0);
    return scripts;
}

void FixMap(FFuzzReader& in)
{
    constexpr std::array<std::int32_t, 6> maps{75, 84, 618, 104, 272, 670};
    const std::int32_t map = maps[in.Byte() % maps.size()];
    const std::uint32_t bits = in.Long();
    std::array<std::uint8_t, 20> flags{};
    for (std::size_t k = 0; k < flags.size(); ++k)
        flags[k] = static_cast<std::uint8_t>((bits >> k) & 1);
    const std::uint32_t kind = in.Byte();

    FEventScripts scripts = (kind & 1) != 0
                                ? Fuzzing::SectionOrBytecode(FByteSpan(in.Data + std::min(in.At, in.Size),
                                                                       in.Size - std::min(in.At, in.Size)))
                                : BuiltScripts(in, map, kind);
    const FEventScripts before = scripts;
    ApplyBuiltInMapFixes(map, scripts, flags);
    Check(scripts.Length == before.Length && scripts.Bytecode.size() == before.Bytecode.size());
    Check(scripts.Entries == before.Entries);
    const std::map<std::uint32_t, std::uint8_t> replaceable = Replaceable(map);
    for (std::size_t k = 0; k < scripts.Bytecode.size(); ++k)
    {
        if (scripts.Bytecode[k] == before.Bytecode[k])
            continue;
        const auto found = replaceable.find(static_cast<std::uint32_t>(k));
        Check(k < scripts.Length && found != replaceable.end() && found->second == scripts.Bytecode[k]);
    }
    const FBytes once = scripts.Bytecode;
    ApplyBuiltInMapFixes(map, scripts, flags);
    Check(scripts.Bytecode == once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    std::vector<FLineScroll> scrolls(in.Byte() % (MostScrolls + 1));
    for (FLineScroll& scroll : scrolls)
        scroll = ReadScroll(in);
    StepScrolls(scrolls, false);
    StepScrolls(scrolls, true);
    FixMap(in);
    return 0;
}
