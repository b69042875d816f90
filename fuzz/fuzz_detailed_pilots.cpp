// The detailed pilots and their sprite slots over sprite files parsed from the input: a riding party of
// three whose actors show a map sprite file, frames in which the source sprite runs, restarts, turns and
// loses its parts, the actor's copy asked for (with or without the party looks' overrides) and its drawing
// frame made, and a second pool's slots set directly with any file, slot, scale and place. A character
// file is read from a one-file disc (the input's last file, as it is). Nothing may crash, read out of
// bounds or run without end; a copy is the slot sprite of the file asked for, within its part limit, and
// a pool never keeps a fault.
//
// Input: a head of 8 bytes, then the frames, then the files.
//   0      bits 0-1 the gear mode, 2 the override file is map file 0, 3 the override image is given,
//          4 the engines take no extra steps a tick
//   1      the party's character byte (modulo 12)        2   the character whose file the disc holds
//   3      frames (bits 0-4)                              4-7 the override image's place (x, y)
//   Each frame, 8 bytes: actor (signed), the animation (signed), flags (bit 0 a new step, 1 the source
//   starts the animation, 2 the pools are released, 3 its frame loses its parts, 4 the override character
//   is given, 5 the actor's animation is held, 6 the source's frame is built), the override character
//   (signed), the facing (16-bit), the direct slot (signed), the direct scale's byte (scale = byte x 64).
//   Files: a 16-bit length and as many bytes, parsed as a sprite file (those that fail are dropped), at
//   most 8. The last one's bytes, whether they parse or not, are the disc's character file.

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/DetailedPilots.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/SpriteSlots.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/Vram.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t HeadBytes = 8;
constexpr std::size_t FrameBytes = 8;
constexpr std::size_t MaxFiles = 8;
constexpr std::uint32_t PartyMemberActor = 0x400;

void Check(bool condition, int line)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define CHECK(condition) Check((condition), __LINE__)

// One video memory for every run: the slots only write into it, so what earlier runs left there changes
// nothing that a run does.
FVram& SharedVram()
{
    static FVram vram;
    return vram;
}

// A disc of one file, character c's file (directory 4, file c + 5), in 2,048-byte sectors.
struct FCharacterDisc
{
    FCharacterDisc(FBytes file, std::int32_t character)
        : Disc(std::make_shared<FMemoryByteSource>(Padded(file)), FIso9660::UserDataBytes, 0)
    {
        Index.Records.resize(16);
        Index.Records[static_cast<std::size_t>(character + 4)] =
            FDiscFileRecord{0, static_cast<std::int32_t>(file.size())};
        Index.DirectoryStarts[4] = 1; // file F is record F - 1
    }

    static FBytes Padded(FBytes file)
    {
        file.resize((file.size() / FIso9660::UserDataBytes + 1) * FIso9660::UserDataBytes, 0);
        return file;
    }

    FIso9660 Disc;
    FDiscFileIndex Index;
};

void Bound(FSpriteEngine& engine, bool noExtraSteps)
{
    engine.ExtraSteps = noExtraSteps ? 0 : 1;
    // Bounds far below the engine's own, so that each run stays short; the real ones are tested.
    engine.MaxLiveSprites = 48;
    engine.MaxCommandsPerStep = 2048;
    engine.MaxReplayUnits = 1 << 16;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HeadBytes)
        return 0;
    const std::uint8_t* head = data;
    const std::size_t frames = head[3] & 31;
    const std::size_t frameEnd = std::min(size, HeadBytes + frames * FrameBytes);
    FFuzzReader frameReader{data + HeadBytes, frameEnd - HeadBytes};

    std::vector<FSpriteFile> files;
    FBytes lastBytes;
    FFuzzReader fileReader{data + frameEnd, size - frameEnd};
    while (!fileReader.Empty() && files.size() < MaxFiles)
    {
        const std::size_t length = std::min<std::size_t>(fileReader.Word(), fileReader.Size - fileReader.At);
        const FByteSpan bytes(fileReader.Data + fileReader.At, length);
        fileReader.At += length;
        lastBytes.assign(bytes.begin(), bytes.end());
        if (TResult<FSpriteFile> file = ParseSpriteFile(bytes))
            files.push_back(std::move(*file));
    }

    const std::int32_t discCharacter = head[2] % DetailedPilotCharacters;
    FCharacterDisc disc(lastBytes, discCharacter);

    // The field: a riding party of three, each actor a party member's own.
    auto field = std::make_unique<FFieldState>();
    field->GearMode = head[0] & 3;
    field->PartyActors = {0, 1, 2};
    field->ActorScripts.resize(3);
    const std::uint8_t character = static_cast<std::uint8_t>(head[1] % 12);
    for (FFieldActorScript& script : field->ActorScripts)
    {
        script.SetControlFlags(PartyMemberActor);
        script.SetPartyCharacterOf(character);
    }

    // The source: the map's pilot file of the character when there is one, else the first file, else none.
    const bool noExtraSteps = (head[0] & 16) != 0;
    FSpriteEngine sourceEngine;
    Bound(sourceEngine, noExtraSteps);
    FSprite source;
    const FSpriteFile* sourceFile = files.empty() ? nullptr : &files[0];
    if (const std::optional<std::int32_t> pilot = SpriteFileOfPartySlot(character, field->GearMode);
        pilot && *pilot >= 0 && static_cast<std::size_t>(*pilot) < files.size())
        sourceFile = &files[static_cast<std::size_t>(*pilot)];
    sourceEngine.InitSprite(source, sourceFile, 0, 0, 0, 0, 0);

    const FSpriteFile* overrideFile = (head[0] & 4) != 0 && !files.empty() ? &files[0] : nullptr;
    FVramImage image;
    image.X = LoadU16Le(head + 4);
    image.Y = LoadU16Le(head + 6);
    image.Width = 4;
    image.Height = 4;
    image.Units.assign(16, 0x1234);
    const FVramImage* overrideImage = (head[0] & 8) != 0 ? &image : nullptr;

    FDetailedPilots pilots(&disc.Disc, &disc.Index);
    FFieldSpriteSlots direct(4, 0, 640, 384, 640);
    Bound(direct.Engine, noExtraSteps);
    FVram& vram = SharedVram();

    std::uint32_t step = 0;
    for (std::size_t f = 0; f < frames; ++f)
    {
        const std::int32_t actor = static_cast<std::int8_t>(frameReader.Byte());
        const std::int32_t animation = static_cast<std::int8_t>(frameReader.Byte());
        const std::uint32_t flags = frameReader.Byte();
        const std::int32_t overrideCharacter = static_cast<std::int8_t>(frameReader.Byte());
        const std::int32_t facing = static_cast<std::int16_t>(frameReader.Word());
        const std::int32_t slot = static_cast<std::int8_t>(frameReader.Byte());
        const std::int32_t scale = static_cast<std::int32_t>(frameReader.Byte()) * 64;

        if (flags & 1)
            ++step;
        if (flags & 2)
            sourceEngine.PlayAnimation(source, animation);
        if (flags & 4)
        {
            pilots.ReleaseAll();
            direct.ReleaseAll();
        }
        sourceEngine.SetFacing(source, facing);
        sourceEngine.AdvanceWait(source);
        if (flags & 64)
            sourceEngine.BuildPendingFrames();
        sourceEngine.ReleaseAll();
        sourceEngine.CellQueue.clear();
        sourceEngine.ClearFault();
        if (flags & 8)
            source.SetBuiltParts(0);
        else if (source.BuiltParts() == 0)
            source.SetBuiltParts(1);
        for (FFieldActorScript& script : field->ActorScripts)
            script.SetControlFlags(PartyMemberActor | ((flags & 32) != 0 ? ActorControl::Held : 0));

        const std::optional<std::int32_t> shown =
            (flags & 16) != 0 ? std::optional<std::int32_t>(overrideCharacter) : std::nullopt;
        if (FSprite* copy = pilots.PilotSpriteFor(*field, files, actor, source, step, vram, shown,
                                                  overrideFile, overrideImage))
        {
            CHECK(copy != &source && copy->OwnFile != nullptr && copy->BuiltParts() <= 32);
            CHECK(overrideFile == nullptr || copy->OwnFile == overrideFile);
            FSpriteDrawRecord record;
            record.Transform.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
            record.Value = static_cast<std::int32_t>(0x9E3779B9u * (f + 1));
            (void)CopySpriteDrawingFrame(source, *copy, record, DetailedPilotScale);
        }

        const FSpriteFile* file =
            files.empty() ? nullptr : &files[static_cast<std::size_t>(f) % files.size()];
        FSprite* copy = direct.SetSlot(slot, file, animation, source, (flags & 32) == 0, scale, step, nullptr,
                                       vram, (flags & 8) != 0 ? &image : nullptr);
        CHECK(direct.Engine.FaultCode == 0);
        CHECK(copy == nullptr || (copy->OwnFile == file && copy->BuiltParts() <= 32));
        if (copy != nullptr)
        {
            FSpriteDrawRecord record;
            record.Value = animation;
            (void)CopySpriteDrawingFrame(source, *copy, record, scale);
        }
    }
    pilots.ReleaseAll();
    direct.ReleaseAll();
    CHECK(direct.Engine.EntryCount() == 0);
    return 0;
}
