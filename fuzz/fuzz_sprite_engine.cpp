// Arbitrary sprite files through both parsers, every frame of the file built into video memory, then
// the sprite engine over the file for a few hundred ticks: an owner's sprite and everything its programs
// spawn, with or without the recording host, turns at random angles, commands run from outside as the
// battle's stepper runs them (image tables among them), animation sprites, and a restore from a snapshot
// made of input bytes (saves are outside data); after every tick the queued frames are built, their cells
// uploaded and the owner's quads computed. Nothing may crash, read out of bounds, run without end or leave
// sprites behind after ReleaseAll.
//
// Input: 32 control bytes, then the file.
//   0      bit 0 a host, bit 1 events allowed, bit 2 the owner steps twice a tick
//   1      the owner's first animation         2-5   the random generator's seed
//   6-7    the motion unit                     8-31  the snapshot restored at tick 120

#include "core/base/Bytes.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteQuads.h"
#include "tests/support/graphics/RecordingSpriteHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

constexpr std::size_t ControlBytes = 32;
constexpr int Ticks = 240;

FSpriteSnapshot SnapshotFrom(const std::uint8_t* c)
{
    FSpriteSnapshot snapshot;
    snapshot.X = LoadI32Le(c);
    snapshot.Y = LoadI32Le(c + 4);
    snapshot.Z = LoadI32Le(c + 8);
    snapshot.Facing = LoadI16Le(c + 12);
    snapshot.Animation = static_cast<std::int8_t>(c[14]);
    snapshot.DefaultAnimation = static_cast<std::int8_t>(c[15]);
    snapshot.StepCount = c[16];
    snapshot.SavedSpeed = LoadI16Le(c + 17);
    snapshot.SavedGravity = LoadI16Le(c + 19);
    snapshot.Scale = LoadI16Le(c + 21);
    snapshot.ScaleX = snapshot.ScaleY = snapshot.ScaleZ = snapshot.Scale;
    snapshot.MotionUnit = static_cast<std::int16_t>(c[23] << 4);
    return snapshot;
}

// One video memory for every run: uploads only write into it, so what earlier runs left there changes
// nothing that a run does.
FVram& SharedVram()
{
    static FVram vram;
    return vram;
}

void DrawOwner(const FSprite& owner, std::uint32_t draw)
{
    std::vector<FSpriteQuad> quads;
    const FFixedTransform base = ComputeSpriteTransform(owner);
    (void)ComputeSpriteAnchorTransform(owner, base, base);
    ComputeSpritePartTransforms(owner, base, static_cast<std::int32_t>(draw & 0xFF), &quads);
    AppendClippedSpriteQuads(owner, base, 0, static_cast<std::int32_t>(draw & 1),
                             static_cast<std::int16_t>(draw >> 8), quads);
    DrawScaledSpriteObject(owner, base, 0, quads);
    for (std::int32_t i = 0; i < owner.BuiltParts(); ++i)
        (void)MakeSheetPartRegion(owner.Parts[static_cast<std::size_t>(i)]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < ControlBytes)
        return 0;
    const std::uint8_t* control = data;
    const FByteSpan bytes(data + ControlBytes, size - ControlBytes);
    TResult<FSpriteFile> plain = ParseSpriteFile(bytes);
    TResult<FSpriteFile> extended = ParseExtendedSpriteFile(bytes);
    // The two differ only in the first word.
    if (plain.HasValue() && !extended.HasValue())
        std::abort();
    if (!extended.HasValue())
        return 0;
    const FSpriteFile file = std::move(*extended);
    (void)file.CountPaletteSets();
    (void)MakeSpritePaletteUpload(file, FSpriteFilePlace{0, 480, 640, 256}, control[1]);
    FVram& vram = SharedVram();
    std::int32_t frames = 0;
    ForEachSpriteFileFrame(
        file, FSpriteFilePlace{16, 490, 512 + (control[1] & 0x3F), 300}, control[1] >> 4,
        [&vram](const FVramImage& image) { vram.Upload(image); },
        [&frames](std::uint32_t frame, std::span<const FSpritePart> parts)
        {
            if (frame == 0 || parts.size() > SpritePartCount)
                std::abort();
            ++frames;
        },
        (control[0] & 8) != 0);
    if (frames > file.FrameCount())
        std::abort();

    std::uint32_t seed = LoadU32Le(control + 2);
    FSpriteEngine engine;
    engine.Seed = &seed;
    engine.EventsAllowed = control[0] & 2;
    engine.EventWait = 3;
    engine.TrimMirroredCells = control[0] & 16;
    // Bounds far below the engine's own, so that each run stays short; the real ones are tested.
    engine.MaxLiveSprites = 48;
    engine.MaxCommandsPerStep = 2048;
    engine.MaxReplayUnits = 1 << 16;

    Test::FRecordingSpriteHost host;
    FSequenceBinding hostBinding;
    host.Engine = &engine;
    host.Floor = 100;
    host.KindFiveBinding = &hostBinding;
    host.OtherBinding = &hostBinding;
    host.Points[2] = FShortVector{1, 2, 3};
    host.Writable[&file] = file.Bytes;
    if (control[0] & 1)
        engine.Host = &host;
    engine.BindSequence(hostBinding, &file, 768, 256, 0, 481);

    FSprite owner;
    engine.InitSprite(owner, &file, 0, 480, 640, 256, control[1] & 15);
    owner.MotionUnit = LoadI16Le(control + 6);
    if (control[0] & 4)
        owner.AnimFlags |= SpriteAnimFlags::StepTwice;
    host.Reference = &owner;
    engine.PlayAnimation(owner, static_cast<std::int8_t>(control[1]));

    std::uint32_t draw = seed ^ 0x9E3779B9u;
    const auto next = [&draw]
    {
        draw = draw * 1664525u + 1013904223u;
        return draw >> 8;
    };
    int faults = 0;
    for (int tick = 0; tick < Ticks; ++tick)
    {
        engine.Tick();
        engine.StepSprite(owner);
        if (tick % 16 == 5)
            engine.SetFacing(owner, static_cast<std::int32_t>(next() & 0xFFFF) - 0x8000);
        if (tick % 8 == 3)
        {
            const std::uint32_t r = next();
            engine.RunCommandOn(owner, static_cast<std::uint8_t>(0x80 | r),
                                FSpriteOperands{static_cast<std::uint8_t>(r >> 7),
                                                static_cast<std::uint8_t>(r >> 15),
                                                static_cast<std::uint8_t>(next()),
                                                static_cast<std::uint8_t>(r & 1), owner.Pc + 1});
        }
        if (tick % 32 == 17)
            engine.SpawnAnimationSprite(&hostBinding, static_cast<std::int32_t>(next() % 70) - 2,
                                        FLongVector{static_cast<std::int16_t>(next()), 0, 0});
        if (tick == 120)
            engine.RestoreSprite(owner, SnapshotFrom(control + 8));
        if (engine.EntryCount() > 0 && tick % 24 == 11)
        {
            FSprite* any = engine.EntryAt(next() % engine.EntryCount()).Sprite.get();
            if (any != nullptr)
                engine.SetFacing(*any, static_cast<std::int32_t>(next() & 0xFFF));
        }
        if (tick % 40 == 7)
            engine.LoadImageTable(owner, next() % (file.Size() + 8));
        engine.BuildPendingFrames();
        engine.UploadPendingCells(vram);
        DrawOwner(owner, next());
        host.Log.clear();
        if (engine.FaultCode != 0)
        {
            if (!engine.DescribeFault())
                std::abort(); // every recorded fault has its text
            engine.ClearFault();
            if (++faults > 12)
                break;
        }
    }
    engine.ReleaseAll();
    if (engine.EntryCount() != 0 || engine.LiveSprites() != 0 || engine.ActiveEntries != 0)
        std::abort();
    return 0;
}
