// The field's actor model system over sprite files parsed from the input: sprites made by random requests
// (actors, kinds, files and party slots in and out of range, palettes, positions, the three flags), swapped,
// given extra animation sets read from a one-file disc (plain or packed, or missing) and attached, their
// animations started by number and their facings turned; after every request the engine's frames go on as
// the field's sprite actors run them (each actor's wait, the frames built and uploaded, one engine tick).
// Nothing may crash, read out of bounds or run without end; every recorded fault has its text, and an
// actor's sprite is only ever one of the system's own.
//
// Input: a head of 8 bytes, then the requests, then the files.
//   0      actors - 1 (bits 0-3)                1     bits 0-1 the files that go to party slots 0 to 2
//   2      requests (bits 0-4)                  3     bit 0: the engine takes no extra steps a tick
//   4-7    sprite slot 0's cell place (x, y); slot k's is 16 k units right and 8 k rows down
//   Each request, 12 bytes: actor (signed), kind (3 and up as they are when bit 7 is set), file or slot
//   (signed), palette (signed), flags (bit 0 no start, 1 fog, 2 keep fall, 3 swap with the next actor, 4
//   load the extra set 1914 + bit 5, 6 attach, 7 an animation started), the animation, y (32-bit, 16.16),
//   the facing (16-bit), the frames run after it (bits 0-2).
//   Files: a 16-bit length and as many bytes, parsed as a sprite file (those that fail are dropped), at
//   most 40. The last one's bytes, whether they parse or not, are the disc's extra set.

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/fielddraw/FieldSprites.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/Vram.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t HeadBytes = 8;
constexpr std::size_t RequestBytes = 12;
constexpr std::size_t MaxFiles = 40;
constexpr std::int32_t ExtraSetFile = 1914;

// One video memory for every run: uploads only write into it, so what earlier runs left there changes
// nothing that a run does.
FVram& SharedVram()
{
    static FVram vram;
    return vram;
}

// A disc of one file, file 1914 of directory 4, in 2,048-byte sectors.
struct FOneFileDisc
{
    explicit FOneFileDisc(FBytes file)
        : Disc(std::make_shared<FMemoryByteSource>(Padded(file)), FIso9660::UserDataBytes, 0)
    {
        Index.Records.resize(ExtraSetFile);
        Index.Records.back() = FDiscFileRecord{0, static_cast<std::int32_t>(file.size())};
        Index.DirectoryStarts[ExtraAnimationSetDirectory] = 1; // file F is record F - 1
    }

    static FBytes Padded(FBytes file)
    {
        file.resize((file.size() / FIso9660::UserDataBytes + 1) * FIso9660::UserDataBytes, 0);
        return file;
    }

    FIso9660 Disc;
    FDiscFileIndex Index;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HeadBytes)
        return 0;
    const std::uint8_t* head = data;
    const std::size_t actors = 1 + (head[0] & 15);
    const std::size_t requests = head[2] & 31;
    const std::size_t requestEnd = std::min(size, HeadBytes + requests * RequestBytes);
    FFuzzReader requestReader{data + HeadBytes, requestEnd - HeadBytes};

    // The files.
    std::vector<FSpriteFile> files;
    FBytes lastBytes;
    FFuzzReader fileReader{data + requestEnd, size - requestEnd};
    while (!fileReader.Empty() && files.size() < MaxFiles)
    {
        const std::size_t length = std::min<std::size_t>(fileReader.Word(), fileReader.Size - fileReader.At);
        const FByteSpan bytes(fileReader.Data + fileReader.At, length);
        fileReader.At += length;
        lastBytes.assign(bytes.begin(), bytes.end());
        if (TResult<FSpriteFile> file = ParseSpriteFile(bytes))
            files.push_back(std::move(*file));
    }

    FOneFileDisc disc(lastBytes);
    FPartySprites party(disc.Disc, disc.Index);
    const std::size_t partyFiles = std::min<std::size_t>(head[1] & 3, files.size());
    for (std::size_t k = 0; k < partyFiles; ++k)
        party.Slots[k] = files[k];
    const std::vector<FSpriteFile> mapFiles(files.begin() + static_cast<std::ptrdiff_t>(partyFiles),
                                            files.end());

    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> placements{};
    const std::int16_t baseX = LoadI16Le(head + 4);
    const std::int16_t baseY = LoadI16Le(head + 6);
    for (std::size_t k = 0; k < placements.size(); ++k)
        placements[k] = {static_cast<std::int16_t>(baseX + 16 * k), static_cast<std::int16_t>(baseY + 8 * k),
                         true};

    std::vector<FFieldActorScript> scripts(actors);
    std::uint32_t seed = 0x1234567u ^ static_cast<std::uint32_t>(size);
    FFieldSprites sprites(mapFiles, placements, &party, scripts, &disc.Disc, &disc.Index);
    FSpriteEngine& engine = sprites.Engine();
    engine.Seed = &seed;
    engine.ExtraSteps = head[3] & 1 ? 0 : 1;
    // Bounds far below the engine's own, so that each run stays short; the real ones are tested.
    engine.MaxLiveSprites = 48;
    engine.MaxCommandsPerStep = 2048;
    engine.MaxReplayUnits = 1 << 16;

    const auto owned = [&](const FSprite* sprite)
    {
        for (std::size_t n = 0; n < actors; ++n)
            if (sprite != nullptr && sprites.SpriteOf(static_cast<std::int32_t>(n)) == sprite)
                return true;
        return false;
    };

    FVram& vram = SharedVram();
    int faults = 0;
    for (std::size_t r = 0; r < requests && faults <= 12; ++r)
    {
        FActorSpriteRequest request;
        request.Actor = static_cast<std::int8_t>(requestReader.Byte());
        const std::uint8_t kind = static_cast<std::uint8_t>(requestReader.Byte());
        request.Kind = kind & 0x80 ? kind : kind & 3;
        request.File = static_cast<std::int8_t>(requestReader.Byte());
        request.Palette = static_cast<std::int8_t>(requestReader.Byte());
        const std::uint32_t flags = requestReader.Byte();
        const std::int32_t animation = static_cast<std::int8_t>(requestReader.Byte());
        request.NoStart = flags & 1;
        request.Fog = (flags >> 1) & 1;
        request.KeepFall = (flags >> 2) & 1;
        request.Position = {static_cast<std::int32_t>(request.Actor) << 18, requestReader.Signed(),
                            static_cast<std::int32_t>(r) << 16};
        request.Floor = static_cast<std::int16_t>(request.Position[1] >> 12);
        const std::int32_t facing = static_cast<std::int16_t>(requestReader.Word());
        const std::uint32_t frames = requestReader.Byte() & 7;

        const std::optional<FActorSpriteResult> made = sprites.CreateSprite(request);
        FSprite* sprite = sprites.SpriteOf(request.Actor);
        if (made && sprite == nullptr)
            std::abort(); // a made sprite is found again
        if (made && request.NoStart != 0 && made->EndedAtOnce != 0)
            std::abort();
        if (made && sprite->Floor != static_cast<std::int16_t>(request.Position[1] >> 16))
            std::abort();
        if (flags & 8)
            sprites.SwapSprites(request.Actor, request.Actor + 1);
        if (flags & 16)
            (void)sprites.LoadExtraAnimationSet(request.Actor,
                                                ExtraSetFile + static_cast<std::int32_t>((flags >> 5) & 1));
        if (flags & 64)
            sprites.AttachExtraAnimationSet(request.Actor);
        if (FSprite* current = sprites.SpriteOf(request.Actor))
        {
            if (flags & 128)
                engine.PlayAnimation(*current, animation);
            engine.SetFacing(*current, facing);
        }

        // The sprite actors' frames: each actor's wait, the frames built, one tick of the engine.
        for (std::uint32_t frame = 0; frame < frames; ++frame)
        {
            for (std::size_t n = 0; n < actors; ++n)
                if (FSprite* actor = sprites.SpriteOf(static_cast<std::int32_t>(n)))
                    engine.AdvanceWait(*actor);
            engine.BuildPendingFrames();
            engine.UploadPendingCells(vram);
            engine.Tick();
        }
        for (std::size_t i = 0; i < engine.EntryCount(); ++i)
            if (owned(engine.EntryAt(i).Sprite.get()))
                std::abort(); // the engine's own sprites are never an actor's
        if (engine.FaultCode != 0)
        {
            if (!engine.DescribeFault())
                std::abort();
            engine.ClearFault();
            ++faults;
        }
    }
    engine.ReleaseAll();
    if (engine.EntryCount() != 0 || engine.LiveSprites() != 0)
        std::abort();
    return 0;
}
