/*
 * Runs ApplyBuiltInMapFixes over made-up bytecodes and compares the whole code with the bytes that
 * should stand afterwards. MapCode lays runs of chosen bytes on a filler and builds both the
 * script that goes in and the expected one, so a table row needs just the runs before and after.
 * Rows whose two lists agree check that a fix holds back, for instance on another map number,
 * other bytes, other entries, a switch left off or a bytecode that ends too soon. One loop takes
 * the rows in turn and also checks that the bytecode keeps its size.
 */
#include "core/fieldscript/EventScripts.h"

#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FFlags = std::array<std::uint8_t, 20>;

// Bytes that stand at an offset of a bytecode.
struct FRun
{
    // Counted in bytes from the start of the code. MapCode needs runs that neither overlap nor
    // start past its length.
    std::uint16_t Offset = 0;
    FBytes Bytes;
};

// Each index has to be below 20, as nothing checks it here. A value such as 2 lets a row show that
// a switch counts as on for a nonzero byte other than 1.
FFlags FlagsOn(std::initializer_list<std::size_t> indices, std::uint8_t value = 1)
{
    FFlags flags{};
    for (const std::size_t k : indices)
        flags[k] = value;
    return flags;
}

// In a row where a fix must hold back, passing this rules out a switch left off as the reason.
FFlags AllFlags()
{
    FFlags flags{};
    flags.fill(1);
    return flags;
}

// A bytecode of the length filled with 0x5A but for the runs (cut at the length), assembled as raw bytes.
FBytes MapCode(std::size_t length, std::vector<FRun> runs)
{
    // The code is written front to back and the gap before a run is its offset less what is
    // written so far, so runs out of order would turn a step backwards into a huge fill count.
    std::sort(runs.begin(), runs.end(), [](const FRun& a, const FRun& b) { return a.Offset < b.Offset; });
    Support::FScriptAssembler code;
    for (const FRun& run : runs)
    {
        // For map 75 this writes 2,162 filler bytes before the first run of four, then 31 more to
        // reach 2,197.
        code.Raw(FBytes(run.Offset - code.Offset(), 0x5A));
        // With length 2,202 the six bytes at 2,197 shrink to five, which gives a bytecode that
        // ends just before the last byte the fix looks at.
        code.Raw(FBytes(run.Bytes.begin(), run.Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   run.Bytes.size(), length - run.Offset))));
    }
    code.Raw(FBytes(length - code.Offset(), 0x5A));
    const TResult<FBytes> bytes = code.Finish();
    EXPECT_TRUE(bytes) << bytes.ErrorText();
    // EXPECT_TRUE lets the function go on after a failure, so an empty bytecode is returned in
    // place of reading a failed result.
    return bytes ? *bytes : FBytes{};
}

// The entries by which map 84 is known: actor 1's entry points 4, 5 and 8.
const std::vector<FEventScriptEntry> Map84Entries{{1, 4, 409}, {1, 5, 428}, {1, 8, 464}};

// The closest neighbours are 21 bytes apart, so their eight-byte runs don't overlap, and the last
// run ends at 906, the length of the matching rows.
constexpr std::array<std::uint16_t, 10> Map84Words{515, 649, 751, 772, 793, 814, 835, 856, 877, 898};
// Old and new differ in the second and sixth bytes, each 8 lower once patched: 0xA1 to 0x99 and
// 0xB4 to 0xAC.
const FBytes Map84Old{0x01, 0xA1, 0x01, 0x00, 0x01, 0xB4, 0x01, 0x00};
const FBytes Map84New{0x01, 0x99, 0x01, 0x00, 0x01, 0xAC, 0x01, 0x00};

// Map 84's runs: the one at 338 and the ten words, each old or new; otherAt772 puts other bytes at 772.
std::vector<FRun> Map84Runs(bool patched, bool otherAt772 = false)
{
    std::vector<FRun> runs{
        {338, {0x02, 0x02, 0x00, 0x00, 0x00, 0x40, static_cast<std::uint8_t>(patched ? 0x66 : 0x64), 0x01}}};
    // otherAt772 wins over patched, so the expected side keeps its odd bytes at 772 while the nine
    // other words change. They differ from the old word in the sixth byte alone, 0xB5 for 0xB4, so
    // a shorter comparison would patch them and fail the row.
    for (const std::uint16_t at : Map84Words)
        runs.push_back({at, at == 772 && otherAt772 ? FBytes{0x01, 0xA1, 0x01, 0x00, 0x01, 0xB5, 0x01, 0x00}
                            : patched               ? Map84New
                                                    : Map84Old});
    return runs;
}

const FBytes Map75Mark{0x00, 0x85, 0x3A, 0x80, 0xA4, 0x08};
const FBytes Map618Mark{0x01, 0x74, 0x02, 0x23, 0x00};

// Map 272's eight bytes as they stand on the disc and as the fix makes them.
std::vector<FRun> Map272Runs(bool patched)
{
    // The offsets form four pairs, two bytes apart, whose values trade places: 104 and 106 go from
    // 00, 1E to 1E, 00. The byte between them stays filler, so a write one byte off would show.
    const std::array<std::uint16_t, 8> at{104, 106, 130, 132, 188, 190, 200, 202};
    const std::array<std::uint8_t, 8> before{0x00, 0x1E, 0x00, 0x1E, 0x01, 0x1E, 0x00, 0x1E};
    const std::array<std::uint8_t, 8> after{0x1E, 0x00, 0x1E, 0x00, 0x1E, 0x01, 0x1E, 0x00};
    std::vector<FRun> runs;
    for (std::size_t k = 0; k < at.size(); ++k)
        runs.push_back({at[k], {patched ? after[k] : before[k]}});
    return runs;
}

TEST(MapFixesTest, EachMapIsPatchedOnlyWhereItsBytesAndSwitchesAreTheOnesItsFixWasMadeFor)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Map;
        std::int32_t Actors;
        std::vector<FEventScriptEntry> Entries;
        // Matching rows end right after the last byte looked at, such as 2,203 for a byte at
        // 2,202. One byte less must stop the fix or, for map 84, its last word.
        std::size_t Length;
        std::vector<FRun> Before;
        FFlags Flags;
        std::vector<FRun> After;
    };
    const FCase cases[] = {
        // Map 75: the word at 2,162 (byte 2,164: 0x99 to 0x95) where 2,197 to 2,202 read 00 85 3A 80 A4 08.
        {"75 matching, switches off",
         75,
         1,
         {},
         2203,
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, Map75Mark}},
         FFlags{},
         {{2162, {0x91, 0x03, 0x95, 0x08}}, {2197, Map75Mark}}},
        {"75 matching, switches on",
         75,
         1,
         {},
         2203,
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, Map75Mark}},
         AllFlags(),
         {{2162, {0x91, 0x03, 0x95, 0x08}}, {2197, Map75Mark}}},
        {"75 of a release whose bytes at 2,197 differ",
         75,
         1,
         {},
         2203,
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, {0x00, 0x85, 0x3A, 0x80, 0xA4, 0x09}}},
         AllFlags(),
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, {0x00, 0x85, 0x3A, 0x80, 0xA4, 0x09}}}},
        {"75 ending before byte 2,202",
         75,
         1,
         {},
         2202,
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, Map75Mark}},
         AllFlags(),
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, Map75Mark}}},
        {"75 with other bytes at 2,162",
         75,
         1,
         {},
         2203,
         {{2162, {0x91, 0x03, 0x99, 0x09}}, {2197, Map75Mark}},
         AllFlags(),
         {{2162, {0x91, 0x03, 0x99, 0x09}}, {2197, Map75Mark}}},
        {"75's bytes in map 76",
         76,
         1,
         {},
         2203,
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, Map75Mark}},
         AllFlags(),
         {{2162, {0x91, 0x03, 0x99, 0x08}}, {2197, Map75Mark}}},

        // Map 84: known by actor 1's entries 4, 5, 8 = 409, 428, 464; 338 (0x64 to 0x66) and ten words.
        {"84 matching, switches off", 84, 2, Map84Entries, 906, Map84Runs(false), FFlags{}, Map84Runs(true)},
        {"84 matching but at 772", 84, 2, Map84Entries, 906, Map84Runs(false, true), AllFlags(),
         Map84Runs(true, true)},
        {"84 ending inside the word at 898", 84, 2, Map84Entries, 905, Map84Runs(false), AllFlags(),
         []
         {
             // The run at 898 is the last one because Map84Runs appends the words in ascending
             // order. The nine words before it are still expected to change, so each word is
             // judged by itself.
             std::vector<FRun> runs = Map84Runs(true);
             runs.back().Bytes = Map84Old; // cut to 7 bytes by the length, never patched
             return runs;
         }()},
        {"84 whose actor 1 has entry 8 at 465",
         84,
         2,
         {{1, 4, 409}, {1, 5, 428}, {1, 8, 465}},
         906,
         Map84Runs(false),
         AllFlags(),
         Map84Runs(false)},
        {"84 with the entries on actor 0 of one actor",
         84,
         1,
         {{0, 4, 409}, {0, 5, 428}, {0, 8, 464}},
         906,
         Map84Runs(false),
         AllFlags(),
         Map84Runs(false)},
        {"84's bytes and entries in map 85", 85, 2, Map84Entries, 906, Map84Runs(false), AllFlags(),
         Map84Runs(false)},

        // Map 618: byte 634 0x87 to 0x8E where 651 to 655 read 01 74 02 23 00.
        {"618 matching, switches off",
         618,
         1,
         {},
         656,
         {{628, {0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x87, 0x02}}, {651, Map618Mark}},
         FFlags{},
         {{628, {0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x8E, 0x02}}, {651, Map618Mark}}},
        {"618 with other bytes at 651",
         618,
         1,
         {},
         656,
         {{628, {0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x87, 0x02}}, {651, {0x01, 0x74, 0x02, 0x23, 0x01}}},
         AllFlags(),
         {{628, {0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x87, 0x02}}, {651, {0x01, 0x74, 0x02, 0x23, 0x01}}}},
        {"618 ending before byte 655",
         618,
         1,
         {},
         655,
         {{628, {0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x87, 0x02}}, {651, Map618Mark}},
         AllFlags(),
         {{628, {0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x87, 0x02}}, {651, Map618Mark}}},

        // Map 104 under "fix.hotel_counts_whole_party" (9): byte 928 0x40 to 0x42.
        {"104 switch on", 104, 1, {}, 929, {{928, {0x40}}}, FlagsOn({9}), {{928, {0x42}}}},
        {"104 switch byte 2", 104, 1, {}, 929, {{928, {0x40}}}, FlagsOn({9}, 2), {{928, {0x42}}}},
        {"104 switch off, the others on",
         104,
         1,
         {},
         929,
         {{928, {0x40}}},
         FlagsOn({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
         {{928, {0x40}}}},
        {"104 switch on, other byte", 104, 1, {}, 929, {{928, {0x41}}}, FlagsOn({9}), {{928, {0x41}}}},
        {"104 ending before byte 928", 104, 1, {}, 928, {}, AllFlags(), {}},

        // Map 272 under "fix.ship_sounds_at_their_volume" (10): eight bytes.
        {"272 switch off", 272, 1, {}, 203, Map272Runs(false), FlagsOn({9, 11}), Map272Runs(false)},
        {"272 switch on", 272, 1, {}, 203, Map272Runs(false), FlagsOn({10}), Map272Runs(true)},
        {"272 switch on, 106 and 188 holding other bytes",
         272,
         1,
         {},
         203,
         []
         {
             // Indices 1 and 4 are offsets 106 and 188. Their partners 104 and 190 still change,
             // so a byte is replaced on its own match and not pair by pair.
             std::vector<FRun> runs = Map272Runs(false);
             runs[1].Bytes = {0x1F};
             runs[4].Bytes = {0x00};
             return runs;
         }(),
         FlagsOn({10}),
         []
         {
             std::vector<FRun> runs = Map272Runs(true);
             runs[1].Bytes = {0x1F};
             runs[4].Bytes = {0x00};
             return runs;
         }()},
        {"272 switch on, already fixed", 272, 1, {}, 203, Map272Runs(true), FlagsOn({10}), Map272Runs(true)},

        // Map 670 under "fix.memory_ambience_fades" (11): byte 2,376 0x0C to 0x03.
        {"670 switch on", 670, 1, {}, 2377, {{2376, {0x0C}}}, FlagsOn({11}), {{2376, {0x03}}}},
        {"670 switch off", 670, 1, {}, 2377, {{2376, {0x0C}}}, FlagsOn({9, 10}), {{2376, {0x0C}}}},
        {"670's byte in map 104", 104, 1, {}, 2377, {{2376, {0x0C}}}, AllFlags(), {{2376, {0x0C}}}},
    };
    for (const FCase& c : cases)
    {
        TResult<FEventScripts> scripts =
            Support::MakeEventScripts(c.Actors, c.Entries, MapCode(c.Length, c.Before));
        // Ends the test on failure, since scripts is dereferenced next.
        ASSERT_TRUE(scripts) << c.Name << ": " << scripts.ErrorText();
        ApplyBuiltInMapFixes(c.Map, *scripts, c.Flags);
        const FBytes expected = MapCode(c.Length, c.After);
        EXPECT_TRUE(std::ranges::equal(scripts->Code(), expected)) << c.Name;
        EXPECT_EQ(scripts->Bytecode.size(), c.Length + EventScriptTailBytes) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
