#pragma once

// The sprite engine shared by the field, the battle and the world map. It owns a list of entries (sprites
// it made and owners' task objects), steps every sprite once a tick (wait countdown, sequence program,
// motion), keeps the queue of sprites whose frame must be rebuilt, and records the first fault any sprite
// meets. Its owner embeds one engine, sets its settings (the member initialisers are every owner's
// starting values), optionally gives it a host, ticks it once a game frame and words its fault after it.
//
// Game thread only. Hosts, listeners, steppers, release hooks and tasks are called synchronously from the
// tick and may add or release entries: the tick neither repeats nor skips an entry for that.

#include "core/formats/TimImage.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

class FSpriteEngine;

// What the engine asks of an owner that needs more than the engine alone: the battle show implements it.
class ISpriteEngineHost
{
  public:
    virtual ~ISpriteEngineHost() = default;

    // Steps a sprite's program instead of the engine (for every sprite while the host is set); commands it
    // does not run itself go to FSpriteEngine::RunCommandOn.
    virtual void RunSpriteProgram(FSprite& sprite) = 0;
    // Sets the sprite's Floor (and may update FloorHint) for its position; called before every vertical
    // move of a sprite that is not free of the floor.
    virtual void UpdateFloor(FSprite& sprite) = 0;
    // The binding of sprites of kinds 5 and 6 (and of command 0xBD's spawns, kind 5).
    virtual FSequenceBinding* BindingForKind(std::uint32_t kind) = 0;
    // Called for sprites of kinds 10 to 13 when they are made.
    virtual void SetUpSpecialSprite(FSprite& sprite, std::uint32_t kind) = 0;
    // The sprite that reference points 1, 3 and 25-35 name and from which animation sprites copy their
    // settings; null without one.
    virtual FSprite* ReferenceSprite() = 0;
    // The host's own reference points (indexes 2, 4-7, 23, 38), in whole units; none when not valid.
    virtual std::optional<FShortVector> HostPoint(std::int32_t index, FSprite& sprite) = 0;
    // Applied to reference points when a sprite's Flags bit 24 is set; null without one.
    virtual const FFixedTransform* ReferenceTransform() = 0;
    // A sound effect: from the host's own bank, or from the sprite's SoundBank.
    virtual void PlaySound(FSprite& sprite, std::uint8_t sound, bool ownBank) = 0;
    // The writable copy of a data file that sequence writes go to; null when the host keeps none.
    virtual FBytes* WritableBlock(const FSpriteFile* file) = 0;
    // After command 0xF2 changes a kind-15 sprite's model colour.
    virtual void ModelColourChanged(FSprite& sprite) = 0;
};

// An owner's object that the engine ticks in entry order and releases with its owner's group.
class ISpriteTask
{
  public:
    virtual ~ISpriteTask() = default;
    virtual void Tick() = 0;
    virtual void Release() = 0;
};

struct FSpriteEntry
{
    std::unique_ptr<FSprite> Sprite; // null for a task entry
    ISpriteTask* Task = nullptr;     // not owned
    std::uint8_t Active = 0;
    FSpriteHandle Owner;
    std::uint32_t Group = 0; // the owner's group id
};

// The operands a sequence command receives.
struct FSpriteOperands
{
    std::uint8_t O0 = 0, O1 = 0, O2 = 0;
    std::uint8_t HasPosition = 0; // 1 when read from the program
    std::uint32_t Position = 0;   // the file position of O0
};

// Where an operand selector points: a register position, or a byte of a data block.
struct FSpriteOperandPlace
{
    bool Ok = false;
    bool IsData = false;
    std::int32_t Register = 0;
    const FSpriteFile* DataFile = nullptr;
    std::int64_t DataPosition = 0;
};

// A cursor over a frame's placements: the byte position and the anchor group of the parts read.
struct FPlacementCursor
{
    std::uint64_t Position = 0;
    std::uint32_t Group = 4;
};

// Fault codes (FSpriteEngine::FaultCode).
namespace SpriteFault
{
inline constexpr std::uint8_t Unsupported = 1;
inline constexpr std::uint8_t ReadOutside = 2;
inline constexpr std::uint8_t Stack = 3;
inline constexpr std::uint8_t OwnData = 4;
inline constexpr std::uint8_t TooManyParts = 5;
inline constexpr std::uint8_t AnchorsReplaced = 6;
inline constexpr std::uint8_t TextureSlot = 7;
inline constexpr std::uint8_t RestoreShort = 8;
inline constexpr std::uint8_t TaskDetached = 9;
inline constexpr std::uint8_t DirectionEntry = 10;
inline constexpr std::uint8_t EndlessRun = 11;
inline constexpr std::uint8_t EndlessReplay = 12;
} // namespace SpriteFault

// Values that fault 1 carries for commands that lack what they need.
namespace SpriteFaultValue
{
inline constexpr std::uint32_t ReferencePoint = 188;
inline constexpr std::uint32_t VerticalMoveWithoutHost = 197;
inline constexpr std::uint32_t Spawn = 224;
} // namespace SpriteFaultValue

class FSpriteEngine
{
  public:
    FSpriteEngine() = default;
    ~FSpriteEngine();
    FSpriteEngine(const FSpriteEngine&) = delete;
    FSpriteEngine& operator=(const FSpriteEngine&) = delete;

    // Settings and state, with every owner's starting values.
    std::int32_t ExtraSteps = 1; // a tick counts waits down 1 + ExtraSteps times and scales speeds by it
    std::int32_t Wait = 0;       // while not 0 a tick only counts it down
    std::int32_t EventWait = 0;
    std::uint8_t EventsAllowed = 0;                    // whether program bytes 0x40-0x7F are accepted
    std::uint32_t* Seed = nullptr;                     // the random generator's state, the owner's
    const FArctangentTable* ArctangentTable = nullptr; // needed by command 0x8C
    FLongVector DefaultPoint{3, 0x275A0C80,
                             0x03400008}; // 16.16; reference points use it for a missing sprite
    ISpriteEngineHost* Host = nullptr;
    std::int16_t DefaultScale = 8192;
    std::int32_t PaletteRow = 0;     // of the last file attached under a host
    std::int32_t CountedSprites = 0; // kind-7 sprites stepped, read and cleared by the owner
    std::uint8_t TrimMirroredCells = 0;
    std::uint8_t ModelCellsSet = 0; // a cell position remembered by 0x8D for the next 0xF5
    std::int16_t ModelCellAreaX = 0;
    std::int16_t ModelCellAreaY = 0;
    std::uint8_t NewEntriesActive = 0;
    std::int32_t ActiveEntries = 0;
    // The battle's effect phase, which its sprite byte-code sets; the show checks it at each end of frame.
    std::int32_t EffectPhase = 0;
    std::vector<FCellUpload> CellQueue;
    FVramImage UploadScratch;
    std::vector<std::unique_ptr<FSprite>> FreeSprites;
    std::vector<std::unique_ptr<FSprite>> DeferredSprites; // detached, freed by ReleaseAll
    std::int32_t PlacementColumn = 0;
    std::int32_t PlacementRow = 0;
    std::uint64_t TickIndex = 0;
    std::uint8_t Ticking = 0;
    std::uint32_t NextGroupId = 0;
    std::uint8_t FaultCode = 0;
    std::uint32_t FaultValue = 0;
    // What the field writes into the engine: the frame value and flag before every tick, the two words
    // it keeps across map entries, and "fix.sprite_frames".
    std::int32_t FrameValue = 0;
    std::uint8_t FrameFlag = 0;
    std::array<std::uint32_t, 2> KeptWords{};
    std::uint8_t SpriteFramesFix = 1;

    // Bounds against data that would run without end. Real scenes use a few hundred sprites and
    // programs a few dozen commands between waits; these lie far above both.
    std::int32_t MaxLiveSprites = 4096;      // sprites made and not yet freed; more spawns fault
    std::int32_t MaxCommandsPerStep = 65536; // commands one step of a program may run without waiting
    std::int32_t MaxReplayUnits = 0x100000;  // units a replay (SeekStep, RestoreSprite) may take

    // Creation (SpriteEngine.cpp). Null when MaxLiveSprites are alive (fault 1 with 224).
    FSprite* CreateSprite();
    FSprite* CreateChild(FSprite* spawner);
    std::int32_t LiveSprites() const noexcept { return Live; }

    // Entries, groups and tasks. Entries are in tick order: entry 0 is stepped first, and new entries go
    // to the front.
    std::size_t EntryCount() const noexcept { return Slots.size(); }
    FSpriteEntry& EntryAt(std::size_t index) { return Slots[Slots.size() - 1 - index]; }
    const FSpriteEntry& EntryAt(std::size_t index) const { return Slots[Slots.size() - 1 - index]; }
    void AddTask(ISpriteTask& task, FSprite* owner);
    bool HasTask(const ISpriteTask& task) const;
    void DeactivateTask(const ISpriteTask& task);
    std::size_t RemoveTask(const ISpriteTask& task); // the index after the removed entry
    bool GuardTaskAccess(FSprite& sprite, std::uint32_t value);
    FSprite* FindSpawnedChild(FSprite& spawner, const FSequenceBinding* binding, std::int32_t tag);

    // Release.
    void Release(FSprite& sprite);
    void DefaultRelease(FSprite& sprite);
    void ReleaseGroup(FSprite& sprite);
    void ReleaseSourceChildren(FSprite& spawner, const FSequenceBinding* binding,
                               std::optional<std::int32_t> tag);
    void ReleaseAll();
    void Forget(FSprite& sprite);
    void Detach(FSprite& sprite);

    // Tick.
    void Tick();
    void StepSprite(FSprite& sprite);

    // Faults and the random generator.
    void SetFault(std::uint8_t code, std::uint32_t value);
    void ClearFault() noexcept { FaultCode = 0, FaultValue = 0; }
    FOptionalError DescribeFault() const;
    std::int32_t Random();

    // Sprite objects, animation and motion (SpriteMotion.cpp).
    void InitSprite(FSprite& sprite, const FSpriteFile* file, std::int16_t paletteX, std::int16_t paletteY,
                    std::int16_t cellAreaX, std::int16_t cellAreaY, std::uint32_t paletteSet);
    void AttachFile(FSprite& sprite, const FSpriteFile* file);
    void BindSequence(FSequenceBinding& binding, const FSpriteFile* file, std::int16_t cellAreaX,
                      std::int16_t cellAreaY, std::int16_t paletteX, std::int16_t paletteY);
    void SetPartCapacity(FSprite& sprite, std::int32_t count);
    void SetOffsetShift(FSprite& sprite, std::uint32_t shift);
    void SetScale(FSprite& sprite, std::int32_t scale);
    void SetColour(FSprite& sprite, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void PlayAnimation(FSprite& sprite, std::int32_t number);
    void StartAnimation(FSprite& sprite, std::int32_t number);
    void BindAnimation(FSprite& sprite, const FSpriteFile* file, std::uint32_t record);
    void SetFacing(FSprite& sprite, std::int32_t angle);
    void SelectDirectionFrame(FSprite& sprite);
    void SetMoveDirection(FSprite& sprite, std::int32_t angle);
    void UpdateVelocity(FSprite& sprite);
    void ApplyVelocity(FSprite& sprite);
    void ApplyVerticalMotion(FSprite& sprite);
    void AdvanceWait(FSprite& sprite);
    FLongVector FirstFrameExtent(const FSprite& sprite) const;
    void RestoreSprite(FSprite& sprite, const FSpriteSnapshot& snapshot);

    // The sequence machine (SpriteSequence.cpp, the commands in SpriteCommands*.cpp).
    std::optional<std::uint8_t> ReadRegister(FSprite& sprite, std::int32_t position);
    bool WriteRegister(FSprite& sprite, std::int32_t position, std::uint8_t value);
    bool PushByte(FSprite& sprite, std::uint8_t value);
    bool PushThree(FSprite& sprite, std::uint32_t value);
    std::optional<std::uint8_t> PopByte(FSprite& sprite);
    std::optional<std::uint32_t> PopThree(FSprite& sprite);
    FSpriteOperandPlace RunCommandOperand(FSprite& sprite, std::uint8_t selector);
    std::optional<std::uint8_t> ReadOperand(FSprite& sprite, const FSpriteOperandPlace& place,
                                            std::int32_t offset);
    bool WriteOperand(FSprite& sprite, const FSpriteOperandPlace& place, std::uint8_t value,
                      std::int32_t offset);
    std::optional<std::uint32_t> ReadThreeBytes(FSprite& sprite, std::uint8_t selector);
    // The program until it waits, stops or faults; through the host's RunSpriteProgram when one is set.
    void StepSequence(FSprite& sprite);
    // The engine's own stepper, which a host may call from its RunSpriteProgram.
    void StepOwnSequence(FSprite& sprite);
    void RunCommand(FSprite& sprite, std::uint8_t code, const FSpriteOperands& operands);
    void RunCommandOn(FSprite& sprite, std::uint8_t code, const FSpriteOperands& operands);
    void SeekStep(FSprite& sprite, std::uint32_t targetPc, std::uint32_t targetCount);
    // Command 0xBE's frame word (frame bits 0-8, flip bit 9, second flip bit 10, duration multiplier - 1
    // bits 11-14, table flag 15): the frame (through the frame table when flagged), the flips and the
    // scaled wait. False, with nothing changed, for a part sprite's table frame without a table.
    bool ApplyFrameWord(FSprite& sprite, std::uint32_t word);
    void ResetTextureSlots(FSprite& sprite, std::int32_t count);
    // The wait of n ticks at the sprite's speed divisor: max(1, n * d / 256).
    static std::int32_t ScaledWait(std::int32_t ticks, std::int32_t divisor) noexcept;
    // A frame step below 0x40 (the battle's interpreter takes it too): the next frame, the next direction,
    // the previous frame or the same frame, and its ticks before scaling (low nibble + 1); and one more
    // step of the step count, which stays at 63.
    std::int32_t ChangeFrameForStep(FSprite& sprite, std::uint8_t code);
    static void CountStep(FSprite& sprite);

    // Spawns and reference points (SpriteSpawn.cpp, SpriteReferencePoints.cpp).
    FSprite* SpawnFromCommand(FSprite& parent, const FSpriteFile* file, std::uint32_t record,
                              const FBindingLink& binding);
    FSprite* SpawnAnimationSprite(FSequenceBinding* binding, std::int32_t animation,
                                  const FLongVector& point);
    void EnterSpecialKind(FSprite& sprite);
    void AdoptParentAnchors(FSprite& sprite);
    void MoveToReferencePoint(FSprite& sprite, std::uint8_t selector);
    std::optional<FLongVector> AnchorPoint(FSprite& sprite, std::int32_t anchor);

    // Frames (SpriteFrames.cpp): the frame change and its queue; the frame builder stands beside them.
    void SetFrame(FSprite& sprite, std::uint32_t frame);
    void ApplyFramePrefixes(FSprite& sprite, std::uint32_t frame);
    bool ReadPlacementPrefix(FSprite& sprite, FPlacementCursor& cursor, const FSpriteFile& file,
                             FSpritePart* part);
    static void ReadPlacementOffsets(FPlacementCursor& cursor, const FSpriteFile& file, bool wide,
                                     FSpritePart& part);
    void Unqueue(FSprite& sprite);
    std::int32_t ApplyColour(FSprite& sprite);
    void SetBlend(FSprite& sprite, std::uint32_t mode);
    // The sprites queued for a frame rebuild, newest last; entries whose sprite has gone read null.
    const std::vector<FSpriteHandle>& RebuildQueue() const noexcept { return Queue; }
    // Empties the queue and hands its sprites over, for the frame builder.
    std::vector<FSpriteHandle> TakeRebuildQueue();

    // The frame builder (SpriteFrameBuilder.cpp). Builds the frame of every queued sprite, newest first,
    // and empties the queue; a sprite whose Frame is 0 gets no parts (and its palette set when asked).
    void BuildPendingFrames();
    // A plain frame into the sprite's parts and the cell queue (the palette set first when asked for);
    // compact frames go on to BuildCompactFrame, whose cells are already in video memory.
    void BuildFrame(FSprite& sprite, std::uint32_t frame);
    void BuildCompactFrame(FSprite& sprite, std::uint32_t frame);
    // Hands the cell queue to a sink in upload order, then empties it: the ordered uploads in queue order,
    // then the others from the newest to the oldest, so that a frame's cleared area is written before its
    // cells and the palette set, queued first, last. Each goes through UploadScratch.
    void DrainCellQueue(const std::function<void(const FVramImage&)>& sink);
    // The same into a video memory: uploads below row 512 as the console's, the others into the port's
    // own rows.
    void UploadPendingCells(FVram& vram);
    void QueueOrderedUpload(const FVramRect& rect, const FSpriteFile* file, std::uint32_t offset);
    // Command 0xFC: the image table at `position` of the sprite's program file, as ordered uploads.
    void LoadImageTable(FSprite& sprite, std::uint32_t position);

  private:
    void InsertEntryFront(FSpriteEntry entry);
    std::unique_ptr<FSprite> TakeEntryAt(std::size_t index);
    void RemoveEntryAt(std::size_t index);
    std::optional<std::size_t> FindSpriteEntry(const FSprite& sprite) const;
    void FreeObject(std::unique_ptr<FSprite> object);
    void ForgetFrom(FSprite& sprite);
    template <class TMember> void WalkAndRelease(const TMember& isMember, bool endWhenNextGone);
    void QueueForRebuild(FSprite& sprite);
    bool HasMadeTooMany();
    // The program byte at the sprite's Pc, counted against a bound of bytes; none, with the fault, past the
    // bound or past the file.
    std::optional<std::uint8_t> FetchProgramByte(FSprite& sprite, std::int64_t& units, std::int64_t bound,
                                                 std::uint8_t overBound);
    // What every spawned sprite starts with, and the binding its kind takes.
    FBindingLink SpawnBinding(std::uint32_t kind, const FBindingLink& binding);
    void StartSpawn(FSprite& child, std::uint32_t kind, const FBindingLink& binding);

    // The entries, newest last: a spawn, which goes to the front of the tick order, and the release of a
    // short-lived spawn move nothing else.
    std::vector<FSpriteEntry> Slots;
    std::vector<FSpriteHandle> Queue;
    std::int32_t Live = 0;
    std::uint64_t CommandsRun = 0; // every program byte run, for the replay bounds
};

// Every frame of a file built as a sprite of its own would build it at the place, with the uploads each
// frame needs sent to the sink (first the palette set when asked for), and the callback called with each
// frame's built parts, valid during the call. Frames whose build faults are skipped. The texture
// catalogue and the sprite sheets' regions use it.
void ForEachSpriteFileFrame(
    const FSpriteFile& file, const FSpriteFilePlace& place, std::uint32_t paletteSet,
    const std::function<void(const FVramImage&)>& sink,
    const std::function<void(std::uint32_t frame, std::span<const FSpritePart> parts)>& callback,
    bool uploadPalette);

// The texture region of a built part: its key from the texpage and CLUT words, its texel box (a width or
// height of 0 counts as 1, and the box stops at the page's last texel).
FTextureRegion MakeSheetPartRegion(const FSpritePart& part) noexcept;

} // namespace Varnoth
