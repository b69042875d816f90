#pragma once

// A stand-in for the battle's show and HUD as the Battle program host sees them: the show the rules call
// is a recording listener, the faults and the HUD's draw list are what a test sets, the shared camera is a
// plain field, and every settings write and the HUD's release are recorded. The creator hands out a
// presentation whose address the test keeps, records the links it was called with, and fails with a text when
// one is set.

#include "core/battle/BattlePresentation.h"
#include "tests/support/battle/RecordingBattleShow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

struct FFrameSettingsCall
{
    std::uint8_t Culling = 0;
    std::uint32_t Lighting = 0;
    std::uint8_t SpriteFrames = 0;

    friend bool operator==(const FFrameSettingsCall&, const FFrameSettingsCall&) = default;
};

class FFakeBattlePresentation final : public IBattlePresentation
{
  public:
    FFakeBattlePresentation() = default;
    // Notes "release hud" and "destroyed" into the list.
    explicit FFakeBattlePresentation(std::vector<std::string>* events) : Events(events) {}
    ~FFakeBattlePresentation() override;
    FFakeBattlePresentation(const FFakeBattlePresentation&) = delete;
    FFakeBattlePresentation& operator=(const FFakeBattlePresentation&) = delete;

    FRecordingBattleShow Show;
    FBattleShowFault ShowFault;
    FBattleHudDrawList DrawList;
    FFixedTransform Camera;
    std::vector<FFrameSettingsCall> SettingsCalls;
    bool HudReleased = false;
    std::vector<std::string>* Events = nullptr;

    IBattleShow& Listener() override { return Show; }
    void SetFrameSettings(std::uint8_t culling, std::uint32_t lighting, std::uint8_t spriteFrames) override;
    void SetSharedCamera(const FFixedTransform& camera) override { Camera = camera; }
    FFixedTransform SharedCamera() const override { return Camera; }
    FBattleShowFault Fault() const override { return ShowFault; }
    FBattleHudDrawList HudDrawList() const override { return DrawList; }
    void ReleaseHud() override;
};

// What the creator made and saw. The presentation belongs to the program once made; Made stays valid while
// the program lives.
struct FFakePresentationLog
{
    std::optional<std::string> Fault; // the creator fails with it
    std::uint32_t Calls = 0;
    std::optional<FBattlePresentationLinks> Links;
    FFakeBattlePresentation* Made = nullptr;
    std::vector<std::string> Events; // the presentation's own, which outlive it
};

// A creator that reports into the log (which must outlive it).
FBattlePresentationCreator MakeFakePresentationCreator(FFakePresentationLog& log);

} // namespace Varnoth::Test
