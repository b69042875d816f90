// The positional sounds: the three sounding actors nearest to the listener on channels 0, 2 and 4, the
// farthest giving way to a newcomer, ties, the listener modes, the volume from the distance and the pan
// from the screen, the overflowing sum of squares, actors without a record, releasing one sound and
// stopping them all with the keep mask.

#include "core/field/FieldState.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/RecordingFieldSound.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using FEffects = Support::FRecordingFieldSoundEffects;
using FCalls = std::vector<FEffects::FCall>;

using Test::Fixed;

constexpr FFieldSoundSlot FreeSlot{0xFFFF, 0xFFFF};

// Five actors, none sounding; actor 0 is the leader at the origin and the listener (mode 0). The camera's
// derived view 0 looks along z from 512 units away, with the projection distance 512, so an actor record
// at (x, 0, 0) is seen at x' = 160 + x on screen.
struct FSoundField
{
    explicit FSoundField(std::uint32_t actors = 5) : Field({}, actors)
    {
        for (FFieldActorScript& script : State().ActorScripts)
            script.SetActorSoundMode(255);
        FFixedTransform view = FFixedTransform::Identity();
        view.Translation = {0, 0, 512};
        State().Camera.DerivedViews[0] = view;
        State().SoundDriver = &Effects;
    }

    FFieldState& State() { return *Field.State; }

    // Actor a sounds (sound number and volume) from (x, y, z); its record stands at (screenX, 0, 0), which
    // puts it at 160 + screenX on screen.
    void Sound(std::int32_t a, std::uint16_t sound, std::uint8_t volume, std::int32_t x, std::int32_t y,
               std::int32_t z, std::int32_t screenX = 0)
    {
        FFieldActorScript& script = State().ActorScripts[static_cast<std::size_t>(a)];
        script.SetActorSoundMode(0);
        script.SetActorSound(sound);
        script.SetActorSoundParam(volume);
        PlaceScript(a, x, y, z);
        if (static_cast<std::size_t>(a) < State().Actors.size())
            State().Actors[static_cast<std::size_t>(a)].Position = {screenX, 0, 0};
    }
    void PlaceScript(std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        FFieldActorScript& script = State().ActorScripts[static_cast<std::size_t>(a)];
        script.SetPosition(0, Fixed(x));
        script.SetPosition(1, Fixed(y));
        script.SetPosition(2, Fixed(z));
    }
    // One frame; the calls it made (taken out of the record).
    FCalls Frame()
    {
        Effects.Calls.clear();
        const FOptionalError error = State().UpdatePositionalSounds();
        EXPECT_FALSE(error) << error.ErrorText();
        return Effects.Calls;
    }

    Support::FFieldStateFixture Field;
    FEffects Effects;
};

TEST(PositionalSoundsTest, TheThreeNearestOfFourPlayAndTheFarthestGivesWayToANewcomer)
{
    FSoundField f;
    // Range 1023: g = 0x7F0000 / 1023 = 8135; at volume 255 the level is 128 - (8135 d >> 16), and the
    // volume (((level << 16) / 127) x 255) >> 16. Pan: (x' x 0x6666) >> 16.
    // Distance 64: level 121, 7929856 / 127 = 62439, x 255 >> 16 = 242; x' 96: pan 38.
    f.Sound(1, 11, 255, -64, 0, 0, -64);
    // Distance 128: level 113, 58311 x 255 >> 16 = 226; x' 288: pan 115.
    f.Sound(2, 12, 255, 128, 0, 0, 128);
    // Distance 256: level 97, 50055 x 255 >> 16 = 194; x' 160: pan 63.
    f.Sound(3, 13, 255, 0, 0, 256, 0);
    // Distance 512: farther than the other three.
    f.Sound(4, 14, 255, 512, 0, 0, -32);

    EXPECT_EQ(f.Frame(),
              (FCalls{FEffects::Stop(0), FEffects::Play(11, 0, 242, 38), FEffects::Stop(2),
                      FEffects::Play(12, 2, 226, 115), FEffects::Stop(4), FEffects::Play(13, 4, 194, 63)}));
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{{{1, 11}, {2, 12}, {3, 13}}}));

    // Actor 4 comes to 32 units (level 125, 64503 x 255 >> 16 = 250; x' 128: pan 51): actor 3's channel
    // stops, actors 1 and 2 are refreshed on theirs, and actor 4 starts on channel 4.
    f.PlaceScript(4, -32, 0, 0);
    EXPECT_EQ(f.Frame(), (FCalls{FEffects::Stop(4), FEffects::Volume(0, 242), FEffects::Pan(0, 38),
                                 FEffects::Volume(2, 226), FEffects::Pan(2, 115), FEffects::Stop(4),
                                 FEffects::Play(14, 4, 250, 51)}));
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{{{1, 11}, {2, 12}, {4, 14}}}));

    // Actor 4's sound switched off: its channel stops and actor 3 comes back on the freed slot.
    f.State().ActorScripts[4].SetActorSoundMode(255);
    EXPECT_EQ(f.Frame(), (FCalls{FEffects::Stop(4), FEffects::Volume(0, 242), FEffects::Pan(0, 38),
                                 FEffects::Volume(2, 226), FEffects::Pan(2, 115), FEffects::Stop(4),
                                 FEffects::Play(13, 4, 194, 63)}));
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{{{1, 11}, {2, 12}, {3, 13}}}));
}

TEST(PositionalSoundsTest, ALaterActorAtAnEqualDistanceDoesNotReplaceAnEarlierOne)
{
    FSoundField f;
    // Four actors 64 units from the leader (level 121: volume 242); their records all at x' 160 (pan 63).
    f.Sound(1, 21, 255, 64, 0, 0);
    f.Sound(2, 22, 255, -64, 0, 0);
    f.Sound(3, 23, 255, 0, 0, 64);
    f.Sound(4, 24, 255, 0, 64, 0);
    EXPECT_EQ(f.Frame(),
              (FCalls{FEffects::Stop(0), FEffects::Play(21, 0, 242, 63), FEffects::Stop(2),
                      FEffects::Play(22, 2, 242, 63), FEffects::Stop(4), FEffects::Play(23, 4, 242, 63)}));

    // One unit nearer, actor 4 takes the place of the one found farthest of the three equal ones: the
    // first when the first two are equal and not below the third (actor 1, slot 0).
    // The console's root of 63^2 = 3969 is 62 (table entry 248 is 8062, x 32 >> 12): 8135 x 62 >> 16 = 7,
    // the same level 121. The newcomer is the first of the three, so it starts before the others refresh.
    f.PlaceScript(4, 0, 63, 0);
    EXPECT_EQ(f.Frame(), (FCalls{FEffects::Stop(0), FEffects::Stop(0), FEffects::Play(24, 0, 242, 63),
                                 FEffects::Volume(2, 242), FEffects::Pan(2, 63), FEffects::Volume(4, 242),
                                 FEffects::Pan(4, 63)}));
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{{{4, 24}, {2, 22}, {3, 23}}}));
}

TEST(PositionalSoundsTest, AListenerModeOutsideZeroToTwoLeavesEveryChannelAsItWas)
{
    for (const std::int16_t mode : {std::int16_t{3}, std::int16_t{-1}, std::int16_t{255}})
    {
        SCOPED_TRACE(mode);
        FSoundField f;
        f.Sound(1, 11, 255, 64, 0, 0);
        (void)f.Frame();
        const std::array<FFieldSoundSlot, 3> playing = f.State().ScriptWords.Slots;

        // Actor 1 goes silent and actor 2 starts sounding: with the listener off neither is heard of.
        f.State().ScriptWords.Listener = mode;
        f.State().ActorScripts[1].SetActorSoundMode(255);
        f.Sound(2, 12, 255, 0, 0, 0);
        EXPECT_EQ(f.Frame(), FCalls{});
        EXPECT_EQ(f.State().ScriptWords.Slots, playing);
    }
}

TEST(PositionalSoundsTest, TheListenerIsTheLeaderTheCamerasEyeOrItsTarget)
{
    struct FCase
    {
        std::int16_t Mode;
        std::int32_t Volume;
    };
    // Range 256: g = 0x7F0000 / 256 = 32512. The sounding actor stands at the origin.
    const FCase cases[] = {
        // The leader 128 units away: 32512 x 128 >> 16 = 63, level 65, 4259840 / 127 = 33542, x 255 >> 16.
        {0, 130},
        // The eye 1024.9 units away, past the range: 32512 x 256 >> 16 = 127, level 1, 516 x 255 >> 16.
        {1, 2},
        // The target 0.9 units away: its whole part is 0, level 128, 66052 x 255 >> 16.
        {2, 257},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Mode);
        FSoundField f;
        f.State().ScriptWords.Listener = c.Mode;
        f.State().ScriptWords.Range = 256;
        f.PlaceScript(0, 128, 0, 0);
        f.State().Camera.Eye = {Fixed(1024) + 0xE666, 0, 0};
        f.State().Camera.Target = {0xE666, 0, 0};
        f.Sound(1, 11, 255, 0, 0, 0);
        EXPECT_EQ(f.Frame(), (FCalls{FEffects::Stop(0), FEffects::Play(11, 0, c.Volume, 63)}));
    }
}

TEST(PositionalSoundsTest, TheVolumeFallsWithTheDistanceOutToTheRange)
{
    struct FCase
    {
        const char* Name;
        std::int32_t X;
        std::int32_t Z;
        std::int16_t Range;
        std::uint8_t Volume;
        std::int32_t Expected;
    };
    // volume = ((((128 - ((g x d) >> 16)) << 16) / 127) x v) >> 16, d = min(range, distance),
    // g = 0x7F0000 / range; 0x7F0000 / 1023 = 8135.
    const FCase cases[] = {
        // Level 128: 8388608 / 127 = 66052, a little above v: x 255 >> 16 = 257, x 100 >> 16 = 100.
        {"distance 0", 0, 0, 1023, 255, 257},
        {"distance 0 at volume 100", 0, 0, 1023, 100, 100},
        // 8135 x 128 >> 16 = 15: level 113, 58311 x 255 >> 16.
        {"distance 128", 128, 0, 1023, 255, 226},
        // The square root of 96^2 + 128^2 = 25600 is 160: 8135 x 160 >> 16 = 19, level 109, 56247 x 255.
        {"3-4-5 at 160", 96, 128, 1023, 255, 218},
        // The console's root of 63^2 + 84^2 = 11025 is 104, not 105 (table entry 172 is 6714, x 64 >>
        // 12): 8135 x 104 >> 16 = 12, level 116, 59859 x 255 >> 16 = 232 (105 would give 230).
        {"the table's root", 63, 84, 1023, 255, 232},
        // Past the range d = 1023: 8135 x 1023 >> 16 = 126, level 2, 1032 x 255 >> 16 = 4, x 100 = 1.
        {"1024, past the range", 1024, 0, 1023, 255, 4},
        {"2048, far past the range", 2048, 0, 1023, 255, 4},
        {"past the range at volume 100", 1024, 0, 1023, 100, 1},
        // Range 0: g = -1 and d = 0, full volume at any distance.
        {"range 0", 512, 0, 0, 255, 257},
        // Range 1: g = 0x7F0000, at d 1 level 1: 516 x 255 >> 16 = 2.
        {"range 1", 1, 0, 1, 255, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSoundField f;
        f.State().ScriptWords.Range = c.Range;
        f.Sound(1, 7, c.Volume, c.X, 0, c.Z);
        EXPECT_EQ(f.Frame(), (FCalls{FEffects::Stop(0), FEffects::Play(7, 0, c.Expected, 63)}));
    }
}

TEST(PositionalSoundsTest, ThePanFollowsTheActorsRecordOnScreen)
{
    struct FCase
    {
        std::int32_t RecordX;
        std::int32_t ScreenX;
        std::int32_t Pan;
    };
    const FCase cases[] = {
        {-161, -1, 0},   // left of the screen pans as 0 (-1 x 0x6666 >> 16 would be -1)
        {-160, 0, 0},    // the left edge
        {-64, 96, 38},   // 96 x 26214 >> 16
        {0, 160, 63},    // the centre: 4194240 >> 16
        {160, 320, 127}, // 320 is kept: 8388480 >> 16
        {161, 321, 127}, // right of 320 pans as 319: 8362266 >> 16 (321 would give 128)
        {400, 560, 127},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.RecordX);
        FSoundField f;
        // The sound at the listener (level 128, volume 100 plays at 100); only the record moves on screen.
        f.Sound(1, 9, 100, 0, 0, 0, c.RecordX);
        EXPECT_EQ(f.State().ActorScreenX(1), c.ScreenX);
        EXPECT_EQ(f.Frame(), (FCalls{FEffects::Stop(0), FEffects::Play(9, 0, 100, c.Pan)}));
    }
}

TEST(PositionalSoundsTest, ASumOfSquaresPastTwoToThe31StopsTheFieldWithTheSquareRootsText)
{
    struct FCase
    {
        std::int32_t X;
        std::int32_t Y;
        std::int32_t Z;
        bool Overflows;
    };
    // The leader stands at (16384, 16384, 16384); the differences are cut to 16 bits before squaring.
    const FCase cases[] = {
        // 32768 (cut to -32768) on two axes: 2 x 2^30 = 2^31 wraps negative.
        {-16384, 16384, -16384, true},
        // On three axes: 3 x 2^30 wraps negative as well.
        {-16384, -16384, -16384, true},
        // 32768 and 32767: 2^30 + 1073676289 = 2147418113 still fits.
        {-16384, 16384, -16383, false},
        // 36384 on two axes is cut to -29152: 2 x 849839104 fits.
        {-20000, 16384, -20000, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.X) + " " + std::to_string(c.Y) + " " + std::to_string(c.Z));
        FSoundField f;
        f.PlaceScript(0, 16384, 16384, 16384);
        f.Sound(1, 11, 255, c.X, c.Y, c.Z);
        const FOptionalError error = f.State().UpdatePositionalSounds();
        if (c.Overflows)
        {
            EXPECT_EQ(error.ErrorText(),
                      "actor 1's positional sound lies so far from its listener that libgte's "
                      "square root reads outside its table");
            EXPECT_EQ(f.Effects.Calls, FCalls{});
            EXPECT_EQ(f.State().ScriptWords.Slots,
                      (std::array<FFieldSoundSlot, 3>{FreeSlot, FreeSlot, FreeSlot}));
        }
        else
        {
            EXPECT_FALSE(error) << error.ErrorText();
            EXPECT_EQ(f.State().ScriptWords.Slots[0], (FFieldSoundSlot{1, 11}));
        }
    }
}

TEST(PositionalSoundsTest, AScriptActorWithoutARecordIsNotHeard)
{
    // Three script states, two actor records: actor 2 sounds at the leader, then so far away that its sum
    // of squares would overflow; it is no candidate either way.
    FSoundField f(3);
    f.State().Actors.resize(2);
    f.Sound(2, 11, 255, 0, 0, 0);
    EXPECT_EQ(f.Frame(), FCalls{});
    f.PlaceScript(0, 16384, 16384, 16384);
    f.PlaceScript(2, -16384, -16384, -16384);
    EXPECT_EQ(f.Frame(), FCalls{});
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{FreeSlot, FreeSlot, FreeSlot}));
    EXPECT_EQ(f.State().ActorScreenX(2), 0);
}

TEST(PositionalSoundsTest, ALeaderWithoutAScriptStateStopsTheFieldWhileTheCameraStillHears)
{
    FSoundField f(3);
    f.State().LeaderActor = 3;
    f.Sound(1, 11, 255, 0, 0, 0);
    EXPECT_EQ(f.State().UpdatePositionalSounds().ErrorText(),
              "the positional sounds are heard by the leader, actor 3, which has no script state");
    EXPECT_EQ(f.Effects.Calls, FCalls{});

    f.State().ScriptWords.Listener = 2; // the camera's target at the origin
    EXPECT_EQ(f.Frame(), (FCalls{FEffects::Stop(0), FEffects::Play(11, 0, 257, 63)}));
}

TEST(PositionalSoundsTest, WithoutASoundInterfaceTheSlotsStillChange)
{
    FSoundField f;
    f.State().SoundDriver = nullptr;
    f.Sound(1, 11, 255, 64, 0, 0);
    f.Sound(2, 12, 255, 128, 0, 0);
    EXPECT_EQ(f.Frame(), FCalls{});
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{{{1, 11}, {2, 12}, FreeSlot}}));
    f.State().ReleaseActorSound(1);
    f.State().StopPositionalSounds();
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{FreeSlot, FreeSlot, FreeSlot}));
}

TEST(PositionalSoundsTest, ReleasingAnActorsSoundStopsOnlyItsSlot)
{
    FSoundField f;
    f.State().ScriptWords.Slots = {{{1, 11}, {2, 12}, FreeSlot}};
    f.State().ReleaseActorSound(2);
    EXPECT_EQ(f.Effects.Calls, FCalls{FEffects::Stop(2)});
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{{{1, 11}, FreeSlot, FreeSlot}}));

    // An actor that plays nothing, and the free slots' own word: nothing stops.
    f.Effects.Calls.clear();
    f.State().ReleaseActorSound(4);
    f.State().ReleaseActorSound(0xFFFF);
    EXPECT_EQ(f.Effects.Calls, FCalls{});
    EXPECT_EQ(f.State().ScriptWords.Slots, (std::array<FFieldSoundSlot, 3>{{{1, 11}, FreeSlot, FreeSlot}}));
}

TEST(PositionalSoundsTest, StoppingTheSoundsKeepsTheChannelsOfTheKeepMaskOnce)
{
    struct FCase
    {
        std::int16_t Mask;
        std::vector<std::int32_t> Stopped;
        std::int16_t MaskAfter;
    };
    const FCase cases[] = {
        {0x5, {2, 6}, 0}, // a battle departure keeps channels 0 and 4
        {0x0, {0, 2, 4, 6}, 0},
        {0xF, {}, 0},
        {0x5A, {0, 4}, 0x5}, // the next stop keeps channels 0 and 4
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Mask);
        FSoundField f;
        f.State().ScriptWords.Slots = {{{1, 11}, {2, 12}, {3, 13}}};
        f.State().ScriptWords.KeepMask = c.Mask;
        f.State().StopPositionalSounds();
        FCalls stops;
        for (const std::int32_t channel : c.Stopped)
            stops.push_back(FEffects::Stop(channel));
        EXPECT_EQ(f.Effects.Calls, stops);
        EXPECT_EQ(f.State().ScriptWords.Slots,
                  (std::array<FFieldSoundSlot, 3>{FreeSlot, FreeSlot, FreeSlot}));
        EXPECT_EQ(f.State().ScriptWords.KeepMask, c.MaskAfter);
    }
}

} // namespace
} // namespace Varnoth
