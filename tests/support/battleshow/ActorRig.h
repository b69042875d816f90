#pragma once

// The battle's sprite actors on a bench of their own: an engine, camera, stage floor, fade, shake,
// geometry, rules state and arctangent table, linked and reset as at a battle's begin, with a recording
// service fake in place of the show. Sprites run programs written with the byte-code assembler below, which
// places them in a sprite file through the sprite file writer (animation 0 holds the program).

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/StageFloor.h"
#include "core/battleshow/BattleActorServices.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/battleshow/ScreenFade.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// Every call the actors make of the show, one line each ("SoundEffect 65538", "BonePosition 3 1 ..."),
// with the answers a test sets.
class FRecordingActorServices final : public IBattleActorServices
{
  public:
    std::vector<std::string> Calls;
    bool ObjectPositionAnswer = false;
    FLongVector ObjectPositionValue;
    bool BonePositionAnswer = false;
    FLongVector BonePositionValue;
    bool MarkAnswer = true;
    bool UploadAnswer = true;

    bool RequestWait() override;
    bool ObjectPosition(std::int32_t slot, FLongVector& out) override;
    bool BonePosition(std::int32_t slot, std::int32_t bone, const FShortVector& offset, bool ground,
                      FLongVector& out) override;
    void ObjectReaction(std::int32_t slot, std::uint16_t mask, std::int32_t value) override;
    void ObjectSwitch(std::int32_t value) override;
    void HostRecord(std::int32_t index, std::int32_t number, const FActorOperands& operands) override;
    void SpecialModel(std::int32_t kind, std::uint16_t mask) override;
    void FreeObjectSlot11() override;
    bool MarkInstances(FSprite& sprite) override;
    void ShowEffect(std::int32_t kind, FSprite& sprite, const FActorOperands& operands,
                    const FShowEffectRecord& record) override;
    void CopyVramArea(const FVramRect& rect, std::int32_t x, std::int32_t y) override;
    bool UploadImageSet(FByteSpan bytes, std::uint32_t position) override;
    void RestoreGearPlaces() override;
    void SoundEffect(std::int32_t number) override;
    void SystemSoundEffect(std::int32_t number) override;
    void StopSoundEffect(std::int32_t number) override;
    void SoundEffectOnChannel(std::int32_t number, std::int32_t channel) override;
    void SequenceFade(std::int32_t volume, std::int32_t ticks) override;
    void LoadBundleEffectSet(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry) override;
    void LoadBundleSoundBank(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry) override;
};

// Battle sprite byte-code with labels. Jump offsets are counted from the command byte, as the
// interpreter counts them; Finish resolves them (a label never placed is a test's own fault: it throws).
class FActorAssembler
{
  public:
    // Raw bytes and one command with its operands.
    FActorAssembler& Bytes(std::initializer_list<std::uint8_t> bytes);
    FActorAssembler& Op(std::uint8_t code, std::initializer_list<std::uint8_t> operands = {});
    // A command whose first two operand bytes are the offset to a label, then more operand bytes
    // (0xD4, 0xE1, 0xE2, 0xE3, 0xE4, 0xF8, 0xFB, and 0xCA / 0xCB for their records).
    FActorAssembler& ToLabel(std::uint8_t code, const std::string& label,
                             std::initializer_list<std::uint8_t> after = {});
    // 0xFA: selector, then the offset to the label.
    FActorAssembler& JumpIfRegister(std::uint8_t selector, const std::string& label);
    // A sub-command: 0xC3 without operands, 0xEC with one, 0xF9 with two.
    FActorAssembler& Sub(std::uint8_t number, std::initializer_list<std::uint8_t> operands = {});
    // A sub-command whose data lies at a label: 0xF9 with the offset from its position (command + 2).
    FActorAssembler& SubWithData(std::uint8_t number, const std::string& label);
    // 0xE8: a sub-command with its operands read through the selector.
    FActorAssembler& SubFromRegisters(std::uint8_t number, std::uint8_t selector);
    FActorAssembler& Label(const std::string& name);
    // The program position of the next byte (0 = the program's first).
    std::uint32_t Here() const noexcept { return static_cast<std::uint32_t>(Program.size()); }
    std::uint32_t At(const std::string& label) const;
    FBytes Finish() const;

  private:
    struct FFixup
    {
        std::size_t Where = 0; // the two offset bytes
        std::uint32_t From = 0;
        std::string Label;
    };
    FBytes Program;
    std::map<std::string, std::uint32_t> Labels;
    std::vector<FFixup> Fixups;
};

// A sprite file whose animation 0 runs the program (and whose data table is `data`); kept with the
// program's start in the file, so that tests name file positions.
struct FActorProgramFile
{
    FSpriteFile File;
    std::uint32_t ProgramStart = 0;

    // The file position of a program position.
    std::uint32_t Position(std::uint32_t programPosition) const noexcept
    {
        return ProgramStart + programPosition;
    }
};
std::unique_ptr<FActorProgramFile> MakeActorProgramFile(const FBytes& program, const FBytes& data = {});

class FActorRig
{
  public:
    FActorRig();
    ~FActorRig();

    FSpriteEngine Engine;
    FGeometryState Geometry;
    FBattleCamera Camera;
    FStageFloor Floor;
    FScreenFadeTask Fade{Engine};
    FScreenShakeTask Shake{Engine};
    FRecordingActorServices Services;
    FArctangentTable Table;
    std::unique_ptr<FBattleRulesState> Rules;
    std::uint32_t Seed = 1;
    std::vector<std::unique_ptr<FActorProgramFile>> Files;
    FBattleSpriteActors Actors;

    // A file kept for the rig's life.
    FActorProgramFile& AddProgram(const FBytes& program, const FBytes& data = {});
    // An effect sprite at the point running the program from its start, as the plain stepper steps it. Its
    // wait is 0, so Run starts it at once; the engine's ticks run a sprite only when its wait counts down to
    // 0, so a sprite left to the ticks needs a wait of 1 first.
    FSprite& SpriteRunning(const FActorProgramFile& file, const FShortVector& point = {});
    // Runs the sprite's sequence now (as the host slot does when its wait reaches 0).
    void Run(FSprite& sprite);
    // Engine ticks.
    void Tick(std::int32_t count = 1);
};

} // namespace Varnoth::Test
