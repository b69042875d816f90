/*
 * Checks ParseFieldArchive by round trip: a spec is filled in, the support writer turns it into
 * bytes, and the parser must give back the same values or an exact error text. Overrides in the
 * spec for offsets, sizes, the actor count and the length build archives whose header contradicts
 * their contents. The tests share no state and cover a full archive, the bounds of the header and
 * section places, and how far a section's packed data reaches.
 */
#include "core/field/FieldArchive.h"

#include "core/formats/Lzss.h"
#include "tests/support/field/FieldArchiveWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The k / 13 term keeps the pattern from repeating after 256 bytes: byte 256 is seed + 19, not
// seed again, so a copy shifted by 256 would show. Size 0 gives an empty section.
FBytes Counting(std::size_t size, std::uint8_t seed)
{
    FBytes bytes(size);
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<std::uint8_t>(seed + k * 7 + k / 13);
    return bytes;
}

TEST(FieldArchiveTest, EveryPartOfTheArchiveReadsBack)
{
    Support::FFieldArchiveSpec spec;
    // The arithmetic is unsigned and wraps; the cast to 16 bits brings the sign back, so slot 0
    // stands at (-700, -3).
    for (std::size_t slot = 0; slot < FieldSpriteSlotCount; ++slot)
        spec.Slots[slot] = {static_cast<std::int16_t>(64 * slot - 700), static_cast<std::int16_t>(-3 - slot),
                            slot % 3 == 0};
    // Only the word at byte 6 decides; any non-zero value there keeps the images out of the archive.
    spec.SlotWords[1] = 0x8000;
    spec.Lights = {FFieldLightRecord{-100, 200, -300, 40, 50, 60}, FFieldLightRecord{1, -2, 3, -4, 5, -6}};
    spec.Ambient = {7, -8, 9};
    // 0xFFFF and 0x8001 have the top bit set, so the checks below fail if X or Z is read as
    // signed.
    spec.Actors = {Support::MakeActorDefinition(0x40, 3, 0xFFFF, 2, 0x8001, {-1, 2, -3}),
                   Support::MakeActorDefinition(0x01, 0, 10, 20, 30)};
    // Lengths run 0, 37, 74 and so on, and the seed differs too, so swapped sections cannot
    // compare equal. Section 0 covers the empty one.
    for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
        spec.Sections[k] = Counting(k * 37, static_cast<std::uint8_t>(k));
    // The header's unread bytes (and bytes 4-5 of every slot entry) may hold anything.
    spec.UnreadFill = 0xA5;

    const TResult<FFieldArchive> archive = ParseFieldArchive(Support::WriteFieldArchive(spec));
    ASSERT_TRUE(archive) << archive.ErrorText();
    for (std::size_t slot = 0; slot < FieldSpriteSlotCount; ++slot)
    {
        EXPECT_EQ(archive->SlotPlacements[slot].X, spec.Slots[slot].X) << slot;
        EXPECT_EQ(archive->SlotPlacements[slot].Y, spec.Slots[slot].Y) << slot;
        EXPECT_EQ(archive->SlotPlacements[slot].ImagesInArchive, slot % 3 == 0 && slot != 1) << slot;
    }
    EXPECT_EQ(archive->LightRecords, spec.Lights);
    EXPECT_EQ(archive->AmbientColour, spec.Ambient);
    // Must stop the test on a mismatch, because the lines below index definitions 0 and 1.
    ASSERT_EQ(archive->ActorDefinitions, spec.Actors);
    const FFieldActorDefinition& first = archive->ActorDefinitions[0];
    EXPECT_FALSE(first.CarriesModel());
    EXPECT_EQ(first.RotationZ(), -3);
    EXPECT_EQ(first.X(), 0xFFFF);
    EXPECT_EQ(first.Z(), 0x8001);
    // The model index reads back even though this definition carries no model.
    EXPECT_EQ(first.ModelIndex(), 3);
    EXPECT_TRUE(archive->ActorDefinitions[1].CarriesModel());
    EXPECT_EQ(archive->Sections, spec.Sections);
}

struct FHeaderCase
{
    const char* Name;
    // Runs after the sections are filled, so a change can measure the written archive.
    std::function<void(Support::FFieldArchiveSpec&)> Change;
    std::string Error; // empty: the parse succeeds
};

TEST(FieldArchiveTest, TheHeaderAndTheSectionPlacesAreChecked)
{
    // A header with every section inside it: all nine offsets below 400, sizes 0.
    const auto insideHeader = [](Support::FFieldArchiveSpec& spec, std::uint64_t length)
    {
        spec.Length = length;
        for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
        {
            spec.OffsetWords[k] = 16;
            spec.SizeWords[k] = 0;
        }
    };
    const std::vector<FHeaderCase> cases = {
        {"399 bytes", [](auto& spec) { spec.Length = 399; }, "field archive is shorter than its header"},
        {"400 bytes, no actors, sections read from inside the header",
         [&](auto& spec) { insideHeader(spec, 400); }, ""},
        {"400 bytes, a section at 400",
         [&](auto& spec)
         {
             // Has to come first: it sets every offset to 16 and would overwrite the one changed
             // next.
             insideHeader(spec, 400);
             spec.OffsetWords[6] = 400;
         },
         "field archive section 6: it lies past the archive"},
        {"one actor in 415 bytes",
         [&](auto& spec)
         {
             // The header's 400 bytes and one 16-byte definition need 416, so 415 is one short.
             insideHeader(spec, 415);
             spec.ActorCountWord = 1;
         },
         "field archive's actor definitions run past it"},
        {"one actor in 416 bytes",
         [&](auto& spec)
         {
             // Definitions may end exactly at the file's end: 400 + 16 = 416.
             insideHeader(spec, 416);
             spec.ActorCountWord = 1;
         },
         ""},
        {"a count past the file", [](auto& spec) { spec.ActorCountWord = 0xFFFF; },
         "field archive's actor definitions run past it"},
        {"an offset at the file's length",
         [](auto& spec)
         { spec.OffsetWords[8] = static_cast<std::uint32_t>(Support::WriteFieldArchive(spec).size()); },
         "field archive section 8: it lies past the archive"},
        {"an offset far past the file", [](auto& spec) { spec.OffsetWords[0] = 0xFFFFFFFF; },
         "field archive section 0: it lies past the archive"},
        {"a size past the section's stream", [](auto& spec) { spec.SizeWords[2] = 1000; },
         "field archive section 2: LZSS stream holds 74 bytes, fewer than the 1000 asked for"},
    };
    for (const FHeaderCase& test : cases)
    {
        Support::FFieldArchiveSpec spec;
        // Section 2 gets 2 x 37 = 74 bytes, the count named in the last case's error.
        for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
            spec.Sections[k] = Counting(k * 37, static_cast<std::uint8_t>(k));
        test.Change(spec);
        const TResult<FFieldArchive> archive = ParseFieldArchive(Support::WriteFieldArchive(spec));
        if (test.Error.empty())
        {
            EXPECT_TRUE(archive) << test.Name << ": " << archive.ErrorText();
        }
        else
        {
            EXPECT_EQ(archive.ErrorText(), test.Error) << test.Name;
        }
    }
}

TEST(FieldArchiveTest, ASectionRunsFromItsOffsetToTheFileEnd)
{
    Support::FFieldArchiveSpec spec;
    spec.Sections[4] = Counting(300, 9);
    const FBytes file = Support::WriteFieldArchive(spec);

    // One byte before the end: the unpacker gets that byte alone, and its own text is the section's fault.
    Support::FFieldArchiveSpec last = spec;
    last.OffsetWords[3] = static_cast<std::uint32_t>(file.size() - 1);
    last.SizeWords[3] = 1;
    const FBytes lastFile = Support::WriteFieldArchive(last);
    // The expected text comes from the unpacker itself, so rewording its message does not break
    // this test.
    const TResult<FBytes> unpacked = DecompressLzssAtLeast(FByteSpan(lastFile).last(1), 1);
    ASSERT_TRUE(unpacked.HasError());
    EXPECT_EQ(ParseFieldArchive(lastFile).ErrorText(),
              "field archive section 3: " + std::string(unpacked.ErrorText()));

    // Two sections may share packed data, and a size below the stream's takes its first bytes.
    Support::FFieldArchiveSpec shared = spec;
    // Section 5 has no data of its own; its offset is pointed at section 4's packed bytes.
    shared.OffsetWords[5] = static_cast<std::uint32_t>(Support::FieldArchiveSectionOffset(spec, 4));
    shared.SizeWords[5] = 10;
    const TResult<FFieldArchive> archive = ParseFieldArchive(Support::WriteFieldArchive(shared));
    ASSERT_TRUE(archive) << archive.ErrorText();
    // Reading the first 10 of the 300 bytes through section 5 leaves section 4 whole.
    EXPECT_EQ(archive->Sections[4], spec.Sections[4]);
    EXPECT_EQ(archive->Sections[5], FBytes(spec.Sections[4].begin(), spec.Sections[4].begin() + 10));
    EXPECT_TRUE(archive->Sections[0].empty());
}

} // namespace
} // namespace Varnoth
