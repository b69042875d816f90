/*
 * Pins down the starting values of an FFieldState, what a move assignment does to the records it
 * owns, and the bit that DirectionMaskBit gives for an octant. The first two tests read a newly
 * built state and change nothing. The next two fill a state, assign over it, and use destruction
 * counters in the fake gear models to see which objects die and when. A default changed in the
 * state or in one of its parts has to be changed here too.
 */
#include "core/field/FieldState.h"

#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// make_unique with no arguments value-initialises the record, the same form as the FFieldState()
// assigned in the reset test below, so both start from the same values.
TEST(FieldStateTest, ConstructionGivesTheDefaults)
{
    const auto state = std::make_unique<FFieldState>();
    EXPECT_EQ(state->PendingMenu, 255u);
    EXPECT_EQ(state->TransitionKind, 2u);
    EXPECT_EQ(state->TransitionFrames, 32);
    EXPECT_EQ(state->MessageSpeed, 8);
    EXPECT_EQ(state->ProjectionDistance, 512);
    EXPECT_EQ(state->SeenDestination, -1);
    EXPECT_EQ(state->Timer.State, 255);
    EXPECT_EQ(state->Timer.Time, 0);
    EXPECT_EQ(state->DiscNumber, 1);
    EXPECT_EQ(state->ModelTurnSpeed, 128);
    EXPECT_EQ(state->GearChannelCount, 64);
    EXPECT_EQ(state->GearModeOverride, 255);
    EXPECT_EQ(state->GearActorOf, (std::array<std::uint8_t, 3>{255, 255, 255}));
    for (const std::uint8_t flag : state->FixFlags)
    {
        EXPECT_EQ(flag, 1);
    }

    EXPECT_EQ(state->PartyActors, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(state->PartyCharacters, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(state->EncounterSetting, 3);
    EXPECT_EQ(state->BattleKind2, 5);
    EXPECT_EQ(state->PadMask, 0xFFFF);
    EXPECT_EQ(state->PadMask2, 0xFFFF);
    EXPECT_EQ(state->AnimationRateFactor, 256);
    for (const FSavedAnimationRate& rate : state->SavedAnimationRates)
    {
        EXPECT_EQ(rate.Actor, -1);
    }
    EXPECT_EQ(state->TalkCandidate, -1);
    EXPECT_EQ(state->TalkTarget, -1);
    EXPECT_EQ(state->MoveSettings, (std::array<std::uint16_t, 4>{3, 0, 0, 0}));
    EXPECT_EQ(state->ConstantWord, 0x10000000u);
    EXPECT_EQ(state->MovieParams[24], 255);
    // Byte 24 is left out because it was just checked to be 255. The index is streamed so that a
    // failure names the byte.
    for (std::size_t i = 0; i < MovieParamBytes; ++i)
        if (i != 24)
        {
            EXPECT_EQ(state->MovieParams[i], 0) << i;
        }
    EXPECT_EQ(state->ViewVectors, FFixedTransform::Identity());
    for (const FFieldSoundSlot& slot : state->ScriptWords.Slots)
    {
        EXPECT_EQ(slot, (FFieldSoundSlot{0xFFFF, 0xFFFF}));
    }
    EXPECT_EQ(state->ScriptWords.Listener, 0);
    EXPECT_EQ(state->ScriptWords.Range, 1023);
    EXPECT_EQ(state->ScriptWords.KeepMask, 0);
    for (const std::uint16_t word : state->Variables)
    {
        // ASSERT rather than EXPECT: the first nonzero word ends the test instead of printing a
        // failure for each word, and the checks below then do not run.
        ASSERT_EQ(word, 0);
    }
    EXPECT_EQ(state->Fault, FFieldScriptFault{});
    EXPECT_EQ(state->RunBudget, 0);
    EXPECT_FALSE(state->Yield);
    EXPECT_FALSE(state->InInitPass);
    EXPECT_FALSE(state->InitScriptsDone);
    EXPECT_EQ(state->EventScripts, nullptr);
    EXPECT_EQ(state->CurrentScript, nullptr);
    EXPECT_EQ(state->GearModels, nullptr);
    // Tested as a condition, this asks whether an image is held, not what it contains.
    EXPECT_FALSE(state->LoadedImage);
    EXPECT_FALSE(state->Messages);
    EXPECT_TRUE(state->Actors.empty());
    EXPECT_TRUE(state->ActorScripts.empty());
    EXPECT_EQ(state->ZoneCount(), 0u);
}

TEST(FieldStateTest, TheOwnedRecordsStartAsTheirPartsSay)
{
    const auto state = std::make_unique<FFieldState>();
    for (const FFieldMessageWindow& window : state->MessageWindows)
    {
        EXPECT_FALSE(window.Text);
        EXPECT_FALSE(window.InUse);
        EXPECT_EQ(window.Owner, 255);
        EXPECT_EQ(window.Order, -1);
    }
    for (const FFacePortrait& portrait : state->FacePortraits)
    {
        EXPECT_EQ(portrait, (FFacePortrait{255, 255, 0}));
    }
    for (const FParticleEffect& effect : state->Particles.Effects)
    {
        EXPECT_EQ(effect.Running, 0);
        EXPECT_EQ(effect.Owner, -1);
    }

    const FFieldCamera& camera = state->Camera;
    EXPECT_EQ(camera.Elevation, 30);
    EXPECT_EQ(camera.Distance, 512);
    EXPECT_EQ(camera.Zoom, 4096);
    EXPECT_EQ(camera.Yaw, 2048);
    // The same yaw with 16 fraction bits: 2048 * 65536 = 134,217,728, which still fits in 32
    // signed bits. On that scale the step 0x400000 below is 64 units.
    EXPECT_EQ(camera.YawFixed, 2048 * 65536);
    EXPECT_EQ(camera.TargetYaw, 2048);
    EXPECT_EQ(camera.YawStep, 0x400000);
    EXPECT_EQ(camera.SnapFrames, 2);
    EXPECT_EQ(camera.TargetDivisor, 8);
    EXPECT_EQ(camera.EyeDivisor, 8);
    EXPECT_EQ(camera.ScaleWord, 4096);
    EXPECT_EQ(camera.Bounds, (std::array<std::int16_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(camera.SceneRotationMatrix, FFixedTransform::Identity());
    EXPECT_EQ(camera.View, FFixedTransform::Identity());
    // Compared with a default-built transform, not with Identity() as the two above are.
    EXPECT_EQ(camera.DerivedViews[0], FFixedTransform{});

    const FFieldScreen& screen = state->Screen;
    EXPECT_EQ(screen.AreaWidth, 320);
    EXPECT_EQ(screen.AreaHeight, 224);
    EXPECT_EQ(screen.Word12, 1824);
    EXPECT_EQ(screen.FogColours, (std::array<std::uint8_t, 6>{0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(screen.FogNear, 5600);
    EXPECT_EQ(screen.FogFar, 12300);
    EXPECT_EQ(screen.Backdrop.Width, 320);
    EXPECT_EQ(screen.Backdrop.Horizon, (std::array<std::int32_t, 3>{0, 0, 4096}));
    EXPECT_EQ(screen.Backdrop.ColourC, (std::array<std::uint8_t, 3>{0, 0, 32}));
    EXPECT_EQ(screen.Backdrop.Fills, 1u);
    // The two backdrops must start equal, so a new default for one is needed in the other as well.
    EXPECT_EQ(screen.BackdropCurrent, screen.Backdrop);
    // The first three entries form a vector about 4,096 long: 504 * 504 + 4033 * 4033 + 504 * 504
    // = 16,773,121, against 4096 * 4096 = 16,777,216. The other six are zero.
    EXPECT_EQ(screen.Light.LightMatrix.Matrix,
              (std::array<std::int16_t, 9>{504, -4033, -504, 0, 0, 0, 0, 0, 0}));
    // The 2048s stand at indices 0, 3 and 6, the first of each group of three.
    EXPECT_EQ(screen.Light.ColourMatrix.Matrix,
              (std::array<std::int16_t, 9>{2048, 0, 0, 2048, 0, 0, 2048, 0, 0}));
    EXPECT_EQ(screen.Light.BackColour, (std::array<std::uint8_t, 3>{30, 30, 30}));
    for (const FFieldPointLight& light : screen.PointLights)
    {
        EXPECT_EQ(light, FFieldPointLight{});
    }
    // The loop compares with FFieldPointLight{}, so a changed default in the type would alter both
    // sides and pass. This line fixes the value itself.
    EXPECT_EQ(screen.PointLights[0].ActorIndex, -1);
    for (const FFieldFade& fade : screen.Fades)
    {
        EXPECT_EQ(fade.Mode, 2);
        EXPECT_FALSE(fade.Active);
    }
    EXPECT_TRUE(screen.FadedOut);
    EXPECT_TRUE(screen.BlendHidden);
    EXPECT_EQ(screen.BlendLevels, (std::array<std::uint8_t, 2>{0x80, 0x80}));
    EXPECT_EQ(screen.BlendZoom, 4096);
    EXPECT_EQ(FVramRequest{}.Brightness, 128);
}

TEST(FieldStateTest, AFreshRecordMovedOverAUsedOneLeavesNothingOfTheOldMap)
{
    // The fakes keep pointers to these counters and write to them when destroyed, so the counters
    // are declared before the state and outlive it.
    int modelsDestroyed = 0;
    int slotDestroyed = 0;
    auto state = std::make_unique<FFieldState>();
    state->MapNumber = 215;
    state->Variables[7] = 9;
    state->ActorScripts.resize(3);
    state->Actors.resize(4);
    state->PendingMenu = 2;
    state->Fault.Record(EFieldFault::NoScriptState, 2);
    state->Screen.Requests.resize(5);
    state->Particles.Effects[3].Owner = 2;
    // A vector inside an array inside an array: the reset has to reach the nested storage as well
    // as the top-level members.
    state->Particles.Effects[3].Particles[0].resize(10);
    state->GearModels = std::make_unique<Support::FFakeGearModels>("", &modelsDestroyed);
    state->GearModelSlots[2] = std::make_unique<Support::FFakeGearModel>(&slotDestroyed);
    state->LoadedImage.emplace();
    state->MimeAnimations.resize(2);
    state->MessageWindows[1].Text.emplace(21, 3);
    state->MessageWindows[1].InUse = true;
    // This proves a reset only while 3 differs from the default in FMessageContext, which the last
    // check reads.
    state->TextOptions.TextSpeed = 3;

    *state = FFieldState();
    // Assigning the fresh record's null pointers deletes the old objects at once, so both counts
    // are already 1 while the state itself is still alive.
    EXPECT_EQ(modelsDestroyed, 1);
    EXPECT_EQ(slotDestroyed, 1);
    EXPECT_EQ(state->MapNumber, 0);
    EXPECT_EQ(state->Variables[7], 0);
    EXPECT_TRUE(state->ActorScripts.empty());
    EXPECT_TRUE(state->Actors.empty());
    EXPECT_EQ(state->PendingMenu, 255u);
    EXPECT_FALSE(state->Fault.IsSet());
    EXPECT_TRUE(state->Screen.Requests.empty());
    EXPECT_EQ(state->Particles.Effects[3].Owner, -1);
    EXPECT_TRUE(state->Particles.Effects[3].Particles[0].empty());
    EXPECT_EQ(state->GearModels, nullptr);
    EXPECT_EQ(state->GearModelSlots[2], nullptr);
    EXPECT_FALSE(state->LoadedImage);
    EXPECT_TRUE(state->MimeAnimations.empty());
    EXPECT_FALSE(state->MessageWindows[1].Text);
    EXPECT_FALSE(state->MessageWindows[1].InUse);
    EXPECT_EQ(state->TextOptions.TextSpeed, FMessageContext{}.TextSpeed);
}

TEST(FieldStateTest, MovingTakesOverTheOwnedRecords)
{
    // One counter serves both modules, so its value tells the order: 1 after the assignment, 2
    // after the target is gone.
    int destroyed = 0;
    auto from = std::make_unique<FFieldState>();
    from->ActorScripts.resize(2);
    from->ActorScripts[1].SetPc(0x1234);
    from->GearModels = std::make_unique<Support::FFakeGearModels>("", &destroyed);
    // Taken before the move. Finding the same address in the target afterwards shows that the
    // module was handed over, not copied or rebuilt.
    const IFieldGearModels* models = from->GearModels.get();

    auto to = std::make_unique<FFieldState>();
    to->GearModels = std::make_unique<Support::FFakeGearModels>("", &destroyed);
    *to = std::move(*from);
    EXPECT_EQ(destroyed, 1); // the target's own module
    EXPECT_EQ(to->GearModels.get(), models);
    // ASSERT, because the next line indexes element 1 and would read past the end of a shorter
    // vector.
    ASSERT_EQ(to->ActorScripts.size(), 2u);
    EXPECT_EQ(to->ActorScripts[1].Pc(), 0x1234);
    // The source is still in scope here. The count going from 1 to 2 shows that the target was the
    // module's owner.
    to.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(FieldStateTest, LockAndPushMaskBits)
{
    // Octant n of the yaw is bit (n + 4) AND 7.
    const std::uint8_t expected[] = {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08};
    for (std::int32_t n = 0; n < 8; ++n)
    {
        // For n = 0 the bit is 4, giving 0x10; for n = 4 it is 8 AND 7 = 0, giving 0x01, where the
        // table starts again from the lowest bit.
        EXPECT_EQ(DirectionMaskBit(n), expected[n]) << n;
    }
    // A full turn wraps to octant 0: (8 + 4) AND 7 = 4, so 0x10 again.
    EXPECT_EQ(DirectionMaskBit(8), 0x10);
}

} // namespace
} // namespace Varnoth
