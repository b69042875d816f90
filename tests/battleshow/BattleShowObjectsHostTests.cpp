// The services the show gives the battle objects: the rules' slot marks, pending playback records and
// effects, the event performance's slot checks, the signal counters, event sprite files kept and bound for
// the actors, the event program's sound base, copies and reads within the show's video memory with their
// source records, and the stage tint's notices to the stage palette.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battleshow/BattleShow.h"
#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battleshow/RecordingBattleHud.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::FRecordedCall;
using Support::FRecordingBattleHud;
using Support::FRecordingBattleSound;

// The two limits serve the wrap cases below: a counter standing at Int32Max is expected to land on
// Int32Min with the next count, so the show's counters wrap round and neither stop nor raise a
// fault.
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// Each test, or each case of a table, builds a rig of its own, so counters, faults and kept files
// of one case cannot reach the next.
struct FShowRig
{
    explicit FShowRig(FBattleShowLinks links = {}) : Show(std::make_unique<FBattleShow>(links, &Sound, &Hud))
    {
    }

    FRecordingBattleSound Sound;
    FRecordingBattleHud Hud;
    // Declared after the two recorders because the show is given their addresses: they are
    // constructed before it and destroyed after it.
    std::unique_ptr<FBattleShow> Show;
};

TEST(BattleShowObjectsHostTest, MarkSlotNeedsTheRulesState)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    show.MarkSlot(3); // no rules state: nothing to mark

    const auto rules = std::make_unique<FBattleRulesState>();
    show.SetRulesState(rules.get());
    // 15 is the last slot that gets a mark of its own. 16 and 255 lie past it and must add nothing
    // to the marks of 0, 3 and 15, and raise no fault either.
    for (const std::uint8_t slot : {0, 3, 15, 16, 255})
        show.MarkSlot(slot);
    // The loop walks the full actor array, not just the marked slots, so a mark that strayed to a
    // neighbour would fail as well.
    for (std::size_t n = 0; n < rules->Events.Actors.size(); ++n)
        EXPECT_EQ(rules->Events.Actors[n].Handshake, n == 0 || n == 3 || n == 15 ? 1 : 0) << n;
    EXPECT_EQ(show.State.FaultCode, 0);
}

TEST(BattleShowObjectsHostTest, PendingRecordsCountOnlyDuringAPlayback)
{
    struct FCase
    {
        std::uint8_t Playback;
        std::int32_t Before;
        std::int32_t After;
    };
    // Playback 0 leaves the count alone (5 stays 5). Both 1 and 2 count, so the flag is tested for
    // nonzero, not for 1. The count has no floor at zero (-1 becomes 0) and wraps at the top, from
    // Int32Max to Int32Min.
    const std::vector<FCase> cases = {{0, 5, 5}, {1, 5, 6}, {2, -1, 0}, {1, Int32Max, Int32Min}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Before);
        FShowRig rig;
        FBattlePerformance& performance = rig.Show->State.Performance;
        performance.PlaybackActive = c.Playback;
        performance.PendingRecords = c.Before;
        rig.Show->CountPendingRecord();
        EXPECT_EQ(performance.PendingRecords, c.After);
    }
}

TEST(BattleShowObjectsHostTest, PendingEffectWaitsForTheTurnWatcher)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    // Set by hand first, so that the answer after SetPendingEffect can only be false if that call
    // cleared the flag.
    show.State.Performance.PendingEffectDone = true;
    EXPECT_TRUE(show.IsPendingEffectDone());
    // Storing an effect does two things: it keeps the id and takes back the done flag. Without the
    // second, a caller polling IsPendingEffectDone would see the previous effect's answer.
    show.SetPendingEffect(0xBEEF);
    EXPECT_EQ(show.State.Performance.PendingEffect, 0xBEEF);
    EXPECT_FALSE(show.IsPendingEffectDone());
    show.State.Performance.PendingEffectDone = true; // the watcher started it
    EXPECT_TRUE(show.IsPendingEffectDone());
}

TEST(BattleShowObjectsHostTest, EventPerformanceOfSlotElevenOrAnEmptySlot)
{
    struct FCase
    {
        const char* Name;
        std::int32_t A;
        std::int32_t B;
        std::int32_t Performance;
        std::uint8_t Fault;
        std::string_view Text;
    };
    // Slot 11 is refused with a text fault and the current performance stays at the 7 set below.
    // Slot 4 has no actor in a new show, which is no fault: the performance becomes 1 and nothing
    // else is started.
    const std::vector<FCase> cases = {
        {"slot 11", 11, 0, 7, ShowFault::Text, "a battle event's performance names a slot past the battle's"},
        {"a slot without an actor", 4, 9, 1, 0, ""},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig;
        FBattleShow& show = *rig.Show;
        FBattleSpriteActors& actors = show.State.SpriteActors;
        // The starting values are nonzero and differ from each other, so a field that PerformEvent
        // resets or mixes up can be told from one it leaves alone.
        actors.CurrentPerformance = 7;
        actors.EffectSetId = 2;
        actors.SignalCounter = 5;
        actors.SecondCounter = 6;
        show.State.SpriteEngine.ActiveEntries = 3;
        show.PerformEvent(c.A, c.B);
        EXPECT_EQ(show.CurrentPerformance(), c.Performance);
        EXPECT_EQ(show.State.FaultCode, c.Fault);
        EXPECT_EQ(show.State.FaultText, c.Text);
        // Expected in both cases: the sprite engine is made ready (its entry count falls from 3 to
        // 0) even when the slot is then refused, so a fault here does not mean the state is as it
        // was before the call.
        EXPECT_EQ(show.State.SpriteEngine.NewEntriesActive, 1);
        EXPECT_EQ(show.State.SpriteEngine.ActiveEntries, 0);
        // What would follow for a real actor must not have happened: the effect set and both
        // counters keep their values, no sprite file is bound, and neither the sound nor the HUD
        // is called.
        EXPECT_EQ(actors.EffectSetId, 2);
        EXPECT_EQ(actors.SignalCounter, 5);
        EXPECT_EQ(actors.SecondCounter, 6);
        EXPECT_TRUE(actors.SpriteSources.empty());
        EXPECT_TRUE(rig.Sound.Calls.empty());
        EXPECT_TRUE(rig.Hud.Calls.empty());
    }
}

// CountSignal raises both counters by one and answers whether the second one stood at 1 before the
// raise. The answer is therefore true for one call only, until something sets the second counter
// back.
TEST(BattleShowObjectsHostTest, SignalsAnswerWhetherTheSecondCounterWasOne)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Signals;
        std::int32_t Second;
        std::vector<bool> Answers;
        std::int32_t SignalsAfter;
        std::int32_t SecondAfter;
    };
    // From zero, the second counter is 0, 1, 2 at the three calls, so only the middle answer is
    // true. In the second case it starts at 1 and the first call says true. In the last it runs
    // -1, 0, 1 and the third call says true, while the signal counter goes from Int32Max through
    // Int32Min to Int32Min + 2.
    const std::vector<FCase> cases = {
        {"from zero", 0, 0, {false, true, false}, 3, 3},
        {"second cleared by a sprite", 9, 1, {true, false}, 11, 3},
        {"wrapping", Int32Max, -1, {false, false, true}, Int32Min + 2, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig;
        FBattleSpriteActors& actors = rig.Show->State.SpriteActors;
        actors.SignalCounter = c.Signals;
        actors.SecondCounter = c.Second;
        std::vector<bool> answers;
        // The number of expected answers decides how many calls are made, so the two "after"
        // columns must grow with that list.
        for (std::size_t k = 0; k < c.Answers.size(); ++k)
            answers.push_back(rig.Show->CountSignal());
        EXPECT_EQ(answers, c.Answers);
        EXPECT_EQ(actors.SignalCounter, c.SignalsAfter);
        EXPECT_EQ(actors.SecondCounter, c.SecondAfter);
    }
}

// A plain sprite file with a palette row of its own.
FBytes MakeEventSpriteFile(std::uint8_t paletteRow)
{
    Support::FSpriteFileSpec spec;
    spec.PaletteRow = paletteRow;
    return Support::WriteSpriteFile(spec).Bytes;
}

TEST(BattleShowObjectsHostTest, EventSpriteFilesAreKeptAndBoundIntoTheBundle)
{
    // Two files inside one buffer, with bytes of something else around them.
    const FBytes first = MakeEventSpriteFile(3);
    const FBytes second = MakeEventSpriteFile(5);
    // The filler makes both starts nonzero and puts foreign bytes before the first file and after
    // the second. A load that ignored Start or End would pick up 0xEE bytes or the other file.
    FBytes buffer(8, 0xEE);
    buffer.insert(buffer.end(), first.begin(), first.end());
    buffer.insert(buffer.end(), second.begin(), second.end());
    buffer.insert(buffer.end(), 6, 0xEE);
    const auto firstStart = static_cast<std::uint32_t>(8);
    // The second file begins at the byte where the first one ends, and the same offset serves as
    // the first record's End: the range stops before End.
    const auto secondStart = static_cast<std::uint32_t>(8 + first.size());
    const FSpriteSourceRecord firstSource{buffer, firstStart, secondStart};
    const FSpriteSourceRecord secondSource{buffer, secondStart,
                                           secondStart + static_cast<std::uint32_t>(second.size())};

    FShowRig rig;
    FBattleShow& show = *rig.Show;
    show.LoadEventSprites(firstSource);
    show.LoadEventSprites(secondSource);

    const FBattleShowState& state = show.State;
    // Asserted, not just expected, because the loop below indexes EventSprites and would read past
    // it if a load had been refused.
    ASSERT_EQ(state.FaultCode, 0);
    ASSERT_EQ(state.EventSprites.size(), 2u);
    const std::vector<std::pair<const FSpriteSourceRecord*, const FBytes*>> expected = {
        {&firstSource, &first}, {&secondSource, &second}};
    std::vector<FSpriteFile*> files;
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        const FLoadedEventSprites& loaded = state.EventSprites[k];
        ASSERT_NE(loaded.File, nullptr);
        // The kept file holds just its own range of bytes, while its source record still views the
        // full buffer with the original offsets. The buffer must therefore stay alive and unmoved
        // as long as the record is used; here it is declared before the rig.
        EXPECT_EQ(loaded.File->Bytes, *expected[k].second);
        EXPECT_EQ(loaded.Source.Bytes.data(), buffer.data());
        EXPECT_EQ(loaded.Source.Start, expected[k].first->Start);
        EXPECT_EQ(loaded.Source.End, expected[k].first->End);
        files.push_back(loaded.File.get());
    }
    // The actors list plain pointers to the files that the show's EventSprites own, in load order.
    // The pointers are good only while those entries live.
    EXPECT_EQ(state.SpriteActors.SpriteSources, files);

    // The bundle binds the latest file at its fixed places.
    const FSequenceBinding& bundle = state.SpriteActors.Bundle;
    // Loading the second file rebinds the bundle, yet the first stays in the list above. The
    // tables come from the file, whereas the cell area and palette place are the same constants
    // whatever file is bound.
    const FSpriteFile& latest = *files[1];
    EXPECT_EQ(bundle.File, &latest);
    EXPECT_EQ(bundle.AnimationTable, latest.AnimationTable);
    EXPECT_EQ(bundle.FrameTable, latest.FrameTable);
    EXPECT_EQ(bundle.Palettes, latest.Palettes);
    EXPECT_EQ(bundle.CellAreaX, 896);
    EXPECT_EQ(bundle.CellAreaY, 256);
    EXPECT_EQ(bundle.PaletteX, 0);
    EXPECT_EQ(bundle.PaletteY, 464);

    // A new battle's actors forget the files the show destroys.
    show.State.SpriteActors.Reset();
    EXPECT_TRUE(state.SpriteActors.SpriteSources.empty());
    EXPECT_EQ(state.SpriteActors.Bundle.File, nullptr);
}

TEST(BattleShowObjectsHostTest, EventSpriteFilesThatCannotBeReadAreFaultTwo)
{
    const FBytes file = MakeEventSpriteFile(0);
    const auto size = static_cast<std::uint32_t>(file.size());
    // Changed in a copy, so that the range cases below still run on a good file and can fail only
    // by their offsets.
    FBytes notSprite = file;
    notSprite[0] = 4; // not a plain sprite file's section count
    struct FCase
    {
        const char* Name;
        const FBytes* Bytes;
        std::uint32_t Start;
        std::uint32_t End;
    };
    // The range cases try each way offsets can miss the bytes: reversed, one past the end, and
    // wholly outside. The last spans only 15 bytes (0xFFFFFFF0 to 0xFFFFFFFF), so its length alone
    // looks harmless; the offsets themselves must be held against the size.
    const std::vector<FCase> cases = {
        {"not a sprite file", &notSprite, 0, size},
        {"cut short", &file, 0, 19},
        {"start after end", &file, 8, 4},
        {"end past the bytes", &file, 0, size + 1},
        {"start past the bytes", &file, size + 1, size + 2},
        {"both far past", &file, 0xFFFFFFF0u, 0xFFFFFFFFu},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig;
        FBattleShow& show = *rig.Show;
        show.LoadEventSprites({*c.Bytes, c.Start, c.End});
        EXPECT_EQ(show.State.FaultCode, ShowFault::MissingFile);
        // A refused load leaves nothing half done: no kept file, no pointer in the actors' list
        // and no bound bundle.
        EXPECT_TRUE(show.State.EventSprites.empty());
        EXPECT_TRUE(show.State.SpriteActors.SpriteSources.empty());
        EXPECT_EQ(show.State.SpriteActors.Bundle.File, nullptr);
    }
}

FBytes EffectSetWithId(std::size_t size, std::uint16_t id)
{
    FBytes bytes(size, 0);
    // The id sits low byte first in bytes 20 and 21, so 22 bytes is the least that holds it. For
    // 0x8123, byte 20 is 0x23 and byte 21 is 0x81. A shorter set stays all zero.
    if (size >= 22)
    {
        bytes[20] = static_cast<std::uint8_t>(id);
        bytes[21] = static_cast<std::uint8_t>(id >> 8);
    }
    return bytes;
}

TEST(BattleShowObjectsHostTest, EventSoundBaseBeforeAndAfterTheEventSet)
{
    struct FCase
    {
        const char* Name;
        bool Begin;
        std::size_t SetBytes;
        std::int32_t Base;
        std::uint8_t Fault;
    };
    // The base is the set's id in the upper 16 bits: 0x8123 gives 0x81230000, which is negative as
    // a signed value. With 21 bytes the id cannot be read, and the base is 0 without a fault.
    // Before any event the base is also 0, but with a fault, so only the fault code tells these
    // two apart.
    const std::vector<FCase> cases = {
        {"before any event", false, 22, 0, ShowFault::NoEventEffectSet},
        {"after the event set", true, 22, static_cast<std::int32_t>(0x81230000u), 0},
        {"a set too short for its id", true, 21, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleEventProgram program;
        program.EffectSet = EffectSetWithId(c.SetBytes, 0x8123);
        FBattleShowLinks links;
        // The show gets the program by address, which is why the program is declared before the
        // rig.
        links.EventProgram = &program;
        FShowRig rig(links);
        FBattleShow& show = *rig.Show;
        show.State.SpriteActors.CommonBankLoaded = 1; // the common bank needs no disc read
        // The first case leaves this out although its program has a full effect set: the fault
        // comes from the event not having begun, not from missing bytes.
        if (c.Begin)
            show.BeginBattleEvent();
        EXPECT_EQ(show.EventSoundSetBase(), c.Base);
        EXPECT_EQ(show.State.FaultCode, c.Fault);
    }
}

// Texel (row, column) of the marked rows holds row * 2048 + column (low 16 bits).
std::uint16_t Marked(std::int32_t row, std::int32_t column)
{
    // Rows lie 2048 apart, more than the 1,024 columns, so no two marked texels share a value. Row
    // 5, column 1020 holds 11260 and row 6 starts at 12288.
    return static_cast<std::uint16_t>(row * 2048 + column);
}

TEST(BattleShowObjectsHostTest, VramReadsAreNotedWholeWhateverTheOutputTakes)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    FVram& vram = show.State.Vram;
    for (std::int32_t row : {5, 6})
        for (std::int32_t column = 0; column < VramWidth; ++column)
            vram.Texels[static_cast<std::size_t>(row) * VramWidth + static_cast<std::size_t>(column)] =
                Marked(row, column);

    // Columns 1,020-1,023 then 0-3 of rows 5 and 6; the output holds five of them.
    std::vector<std::uint16_t> output(5, 0);
    // The rectangle has 16 texels and the output takes 5; the answer is the number written, not
    // the number asked for.
    EXPECT_EQ(show.ReadVram({1020, 5, 8, 2}, output), 5);
    // After column 1023 the read goes on at column 0 of the same row. Running on into the next row
    // would give Marked(6, 0) as the fifth value.
    const std::vector<std::uint16_t> expected = {Marked(5, 1020), Marked(5, 1021), Marked(5, 1022),
                                                 Marked(5, 1023), Marked(5, 0)};
    EXPECT_EQ(output, expected);

    FVram reference;
    reference.Texels = vram.Texels;
    // The expected checksum comes from noting the same rectangle over a copy of the same texels.
    // It covers all 16, so a checksum taken over the 5 delivered texels would not match.
    reference.NoteRead({1020, 5, 8, 2});
    ASSERT_EQ(vram.SourceMap.Reads.size(), 1u);
    EXPECT_EQ(vram.SourceMap.Reads[0].Rect, (FVramRect{1020, 5, 8, 2}));
    EXPECT_EQ(vram.SourceMap.Reads[0].Crc, reference.SourceMap.Reads[0].Crc);

    // An empty rectangle notes nothing and reads nothing.
    EXPECT_EQ(show.ReadVram({0, 5, 0, 2}, output), 0);
    EXPECT_EQ(vram.SourceMap.Reads.size(), 1u);
}

TEST(BattleShowObjectsHostTest, CopiesMoveTexelsAndSourcesWithinTheShowsMemory)
{
    struct FCase
    {
        const char* Name;
        std::int16_t X;
        std::int16_t Y;
        FVramRect Landed; // where the copy's source piece lies
    };
    // Places wrap at 1,024 columns and 512 rows. From (1023, 511) the three columns are 1023, 0, 1
    // and the two rows 511, 0. From (-1, -2) the copy starts at column 1023, row 510.
    const std::vector<FCase> cases = {
        {"plain", 200, 40, {200, 40, 3, 2}},
        {"across the right edge and the last row", 1023, 511, {1023, 511, 3, 2}},
        {"negative place", -1, -2, {1023, 510, 3, 2}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig;
        FBattleShow& show = *rig.Show;
        FVram& vram = show.State.Vram;
        FVramImage image;
        image.Width = 3;
        image.Height = 2;
        image.Units = {1, 2, 3, 4, 5, 6};
        show.UploadImage(image, 100, 10);
        // Remembered by pointer: the copied piece must share this very record, so that the texels
        // can still be traced to their upload after they have moved.
        const std::shared_ptr<const FVramSourceInfo> source = vram.SourceMap.Pieces.back().Source;
        // The record still carries a palette from an upload; the copy takes none of it along.
        show.State.Upload.PaletteView = FPaletteView{};
        const std::size_t logged = vram.UploadLog.size();

        show.CopyVramRect({100, 10, 3, 2}, c.X, c.Y);

        // The upload record keeps the place as it was asked for, even -1 and -2. Only the texels
        // and source pieces use wrapped places.
        EXPECT_EQ(ImageRect(show.State.Upload), (FVramRect{c.X, c.Y, 3, 2}));
        EXPECT_EQ(show.State.Upload.Units, image.Units);
        EXPECT_FALSE(show.State.Upload.PaletteView.has_value());
        // A copy reuses the upload record but is not an upload, so it must not lengthen the log.
        EXPECT_EQ(vram.UploadLog.size(), logged);
        for (std::int32_t r = 0; r < 2; ++r)
            for (std::int32_t k = 0; k < 3; ++k)
            {
                const std::size_t row = static_cast<std::size_t>(WrapConsoleRow(c.Y + r));
                const std::size_t column = static_cast<std::size_t>(WrapVramColumn(c.X + k));
                EXPECT_EQ(vram.Texels[row * VramWidth + column],
                          image.Units[static_cast<std::size_t>(r * 3 + k)]);
                // The source rectangle overlaps none of the three targets and must still hold its
                // texels: this is a copy and clears nothing behind it.
                EXPECT_EQ(vram.Texels[static_cast<std::size_t>(10 + r) * VramWidth +
                                      static_cast<std::size_t>(100 + k)],
                          image.Units[static_cast<std::size_t>(r * 3 + k)]);
            }
        bool moved = false;
        // The map also holds the piece of the first upload, so the landed piece is searched for by
        // source and corner and not by its position in the list.
        for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
            if (piece.Source == source && piece.Rect.X == c.Landed.X && piece.Rect.Y == c.Landed.Y)
                moved = true;
        EXPECT_TRUE(moved);
        EXPECT_EQ(show.State.FaultCode, 0);
    }
}

TEST(BattleShowObjectsHostTest, EmptyCopyWritesNothing)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    show.CopyVramRect({100, 10, -3, 2}, 5, 6);
    // A negative width is recorded as 0 while the height stays 2, and no fault is expected or
    // needed for it: the target texel stays 0 and no source piece appears.
    EXPECT_EQ(ImageRect(show.State.Upload), (FVramRect{5, 6, 0, 2}));
    EXPECT_TRUE(show.State.Upload.Units.empty());
    EXPECT_EQ(show.State.Vram.Texels[6 * VramWidth + 5], 0);
    EXPECT_TRUE(show.State.Vram.SourceMap.Pieces.empty());
}

TEST(BattleShowObjectsHostTest, StageTintStartsAndStopsTheStageEffects)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    FBattleShowState& state = show.State;
    state.StagePalette.X = 16;
    state.StagePalette.Y = 480;
    state.StagePalette.Width = 16;
    state.StagePalette.Height = 1;
    state.SpriteActors.FogColour = {10, 20, 30};
    // Raised beforehand so that the check after the start can see it being cleared.
    state.StageColours.Changed = 1;

    show.StartStageEffects();
    EXPECT_EQ(state.Objects.SceneClutAnimation.Active, 1);
    EXPECT_EQ(state.Objects.SceneClutAnimation.X, 16);
    EXPECT_EQ(state.Objects.SceneClutAnimation.Y, 480);
    EXPECT_EQ(state.StageColours.Changed, 0); // the animation was not running
    // Saved colours lie three bytes to a triple, so a triple's number times 3 is the index of its
    // first byte. Starting the effects puts the fog colour there.
    const std::size_t back = 3 * StageSavedTriple::Back;
    EXPECT_EQ(state.StagePalette.SavedColours[back], 10);
    EXPECT_EQ(state.StagePalette.SavedColours[back + 1], 20);
    EXPECT_EQ(state.StagePalette.SavedColours[back + 2], 30);

    state.SpriteActors.FogColour = {200, 0, 0}; // as a tint left it
    // Stopping takes the fog colour back from the saved triple, so it undoes whatever a tint did
    // in between. It relies on an earlier start having filled that triple.
    show.StopStageEffects();
    EXPECT_EQ(state.Objects.SceneClutAnimation.Active, 0);
    EXPECT_EQ(state.SpriteActors.FogColour, (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(state.FaultCode, 0);
}

} // namespace
} // namespace Varnoth
