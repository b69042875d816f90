#pragma once

// What the Battle program host needs of the battle's show and HUD, which live above the rules: the show as
// the rules call it, the values the host writes into the show before every frame, the camera the show
// shares with the next-program request, the faults the show and the HUD keep, and the HUD's draw list.
// The show's side implements it and hands the host a creator; tests fake it.

#include "core/base/Result.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FConsoleContext;
class FMesFont;
class FPadQueue;
class IBattleSound;
class IBattleShow;
class FGearFileSource;
class FBattleSpriteFiles;
class FBattleHudSheet;
struct FMarkerModel;
struct FBattleEventProgram;
struct FBattleHudData;

// The HUD's links: the message font, the pad queue, the button order, the text speed ("game.text_speed")
// and the value the console context keeps for the host shell.
struct FBattleHudLinks
{
    const FMesFont* Font = nullptr;
    FPadQueue* PadQueue = nullptr;
    std::array<std::uint8_t, 8> ButtonOrder{1, 0, 3, 2, 4, 5, 6, 7};
    std::uint8_t TextSpeed = 0;
    std::uint8_t Spare = 0;
    std::uint64_t HostValue = 0;
};

// What the show reaches of the game's battle files and the disc, none of it owned (the marker model joins
// with its reader).
struct FBattleShowLinks
{
    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* FileIndex = nullptr;
    const FArctangentTable* ArctangentTable = nullptr;
    const FBattleSpriteFiles* SpriteFiles = nullptr;
    const FBattleHudSheet* HudSheet = nullptr;
    const FMarkerModel* MarkerModel = nullptr;
    const FGearFileSource* GearFiles = nullptr;
    const FBattleEventProgram* EventProgram = nullptr;
    const std::array<std::uint8_t, 18>* StartSounds = nullptr; // six kinds of three effect numbers
};

// Everything the show's side is built from.
struct FBattlePresentationLinks
{
    FBattleShowLinks Show;
    IBattleSound* Sound = nullptr;
    const FBattleHudLinks* Hud = nullptr;
    // What the HUD draws with (the game's battle files hold it); none: the show plays without a HUD.
    const FBattleHudData* HudData = nullptr;
    // The HUD's start record: the request's word 3936, its bytes 3938 and 3939, 1, a byte of the pad
    // device.
    std::array<std::uint8_t, 6> HudStart{};
    FConsoleContext* HostBlock = nullptr;
};

// The faults the show's side keeps: the show's code (16: the HUD stopped, with the HUD's code), the sprite
// actors' stop description (code 1), the 3D objects' kept text (code 6), and the show's own detail; empty
// texts where none is kept.
struct FBattleShowFault
{
    std::uint8_t ShowCode = 0;
    std::uint8_t HudCode = 0;
    std::string SpriteStop;
    std::string ObjectsFault;
    std::string Detail;
};

// The HUD's current draw list: its first entry and count.
struct FBattleHudDrawList
{
    std::uint32_t Start = 0;
    std::uint32_t Count = 0;

    friend bool operator==(const FBattleHudDrawList&, const FBattleHudDrawList&) = default;
};

class IBattlePresentation
{
  public:
    virtual ~IBattlePresentation() = default;

    // The show as the rules call it; it lives as long as the presentation.
    virtual IBattleShow& Listener() = 0;
    // The settings the show reads each frame: "field.culling", the lighting word (settings bytes 57-60)
    // and "fix.sprite_frames".
    virtual void SetFrameSettings(std::uint8_t culling, std::uint32_t lighting,
                                  std::uint8_t spriteFrames) = 0;
    // The request's camera (its bytes 12-43), which is the transform of the show's geometry state: given
    // to the show at creation and read back after every frame.
    virtual void SetSharedCamera(const FFixedTransform& camera) = 0;
    virtual FFixedTransform SharedCamera() const = 0;
    virtual FBattleShowFault Fault() const = 0;
    virtual FBattleHudDrawList HudDrawList() const = 0;
    // Releases the HUD's loaded state (before the show's side is destroyed).
    virtual void ReleaseHud() = 0;
};

using FBattlePresentationCreator =
    std::function<TResult<std::unique_ptr<IBattlePresentation>>(const FBattlePresentationLinks&)>;

} // namespace Varnoth
