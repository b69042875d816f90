#pragma once

// Fixtures of the sprite tests: files whose animations run given programs over four one-part frames, and
// a world of an engine, such a file and an owner-kept sprite from which spawned sprites come.

#include "core/graphics/SpriteEngine.h"
#include "tests/support/graphics/RecordingSpriteHost.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Varnoth::SpriteTest
{

namespace Support = Varnoth::Test;

// The pieces of a program, one after the other.
inline FBytes Program(std::initializer_list<FBytes> pieces)
{
    FBytes program;
    for (const FBytes& piece : pieces)
        program.insert(program.end(), piece.begin(), piece.end());
    return program;
}

// Four frames of one part each, on one 4 x 1 cell of 4-bit texels; a palette set of one palette.
inline Support::FSpriteFileSpec FourFrames()
{
    Support::FSpriteFileSpec spec;
    spec.PartLimit = 4;
    spec.Cells = {Support::FSpriteCellSpec{4, 1, false, {0x1234}}};
    for (std::uint8_t k = 1; k <= 4; ++k)
    {
        Support::FSpriteFrameSpec frame;
        frame.MiddleHeight = static_cast<std::uint8_t>(10 * k);
        frame.Extent = static_cast<std::uint8_t>(20 * k);
        frame.TopHeight = static_cast<std::uint8_t>(30 * k);
        frame.AreaWidth = 1;
        frame.AreaHeight = 1;
        frame.Parts = {0};
        frame.Positions = {0};
        spec.Frames.push_back(frame);
    }
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x7FFF)};
    return spec;
}

// FourFrames whose animations run the programs, in direction mode 0.
inline Support::FSpriteFileSpec WithPrograms(std::vector<FBytes> programs)
{
    Support::FSpriteFileSpec spec = FourFrames();
    spec.Animations.clear();
    for (FBytes& program : programs)
    {
        Support::FSpriteAnimationSpec animation;
        animation.Program = std::move(program);
        animation.Lists = {{1, 2, 3, 4}};
        spec.Animations.push_back(animation);
    }
    return spec;
}

// FourFrames as parsed, with frame `frame`'s record replaced by one part whose placement is a modifier
// and its adjustment, at the very end of the file: its placement runs past the end.
inline FSpriteFile WithPlacementPastTheEnd(std::uint32_t frame)
{
    const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(FourFrames());
    FSpriteFile file;
    file.Bytes = written.Bytes;
    file.AnimationTable = written.AnimationTable;
    file.FrameTable = written.FrameTable;
    file.Palettes = written.Palettes;
    const std::size_t at = file.Bytes.size();
    const FBytes record = {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0x81, 9};
    file.Bytes.insert(file.Bytes.end(), record.begin(), record.end());
    StoreU16Le(&file.Bytes[written.FrameTable + 2 * frame],
               static_cast<std::uint16_t>(at - written.FrameTable));
    return file;
}

struct FSpriteWorld
{
    FSpriteEngine Engine;
    std::uint32_t Seed = 12345;
    Support::FWrittenSpriteFile Written;
    std::unique_ptr<FSpriteFile> File;
    FSprite Owner;

    explicit FSpriteWorld(const Support::FSpriteFileSpec& spec, ISpriteEngineHost* host = nullptr)
    {
        Engine.Seed = &Seed;
        Engine.Host = host;
        Written = Support::WriteSpriteFile(spec);
        TResult<FSpriteFile> parsed =
            spec.SectionCount == 3 ? ParseSpriteFile(Written.Bytes) : ParseExtendedSpriteFile(Written.Bytes);
        EXPECT_TRUE(parsed.HasValue()) << parsed.ErrorText();
        File = std::make_unique<FSpriteFile>(parsed ? std::move(*parsed) : FSpriteFile{});
        Engine.InitSprite(Owner, File.get(), 0, 480, 640, 256, 0);
    }

    // A sprite spawned by the owner from animation record `animation`, as command 0xE0 spawns one.
    FSprite* Spawn(std::size_t animation, FSprite* parent = nullptr)
    {
        FSprite& from = parent != nullptr ? *parent : Owner;
        return Engine.SpawnFromCommand(from, File.get(), Written.Records.at(animation), from.ShareBinding());
    }

    // Runs the owner's animation `animation` from its first byte, as the first step after a start does.
    void RunOwner(std::int32_t animation)
    {
        Engine.StartAnimation(Owner, animation);
        Owner.Wait = 0;
        Engine.StepSequence(Owner);
    }

    // Positions of bytes of an animation's program.
    std::uint32_t ProgramAt(std::size_t animation, std::uint32_t offset = 0) const
    {
        return Written.Programs.at(animation) + offset;
    }
};

} // namespace Varnoth::SpriteTest
