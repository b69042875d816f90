// The battle's 2-D sprite readers on random bytes: the input read as a battle sprite file (and its cells
// laid out over a blank video memory), as the HUD sheet (every frame's sprites), as entry 0 of a scene's
// graphics for scene 51's sprites, and as an image set in both forms (placed, uploaded, and uploaded as
// blocks). Checked on every run: images and blocks never lie past the input, a sheet answers exactly its
// frames, and the places of a scene's graphics stay within their capacity.
//
// Input: the file's bytes; its first four bytes are also the HUD frames' screen position.

#include "core/battle/BattleSceneGraphics.h"
#include "core/battledraw/BattleSpriteCells.h"
#include "core/battledraw/BattleSpriteFile.h"
#include "core/battledraw/HudSheet.h"
#include "core/battledraw/Scene51Sprites.h"
#include "core/battledraw/SceneImages.h"
#include "core/graphics/Vram.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/battle/BattleFileWriters.h"

#include <cstdlib>
#include <optional>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Made once: a video memory is 3 MiB and every run would otherwise clear one.
FVram& SharedVram()
{
    static FVram vram;
    return vram;
}

const FVram& BlankVram()
{
    static const FVram vram;
    return vram;
}

void RunSpriteFile(FByteSpan input)
{
    const TResult<FBattleSpriteFile> file = ReadBattleSpriteFile(input);
    if (!file)
        return;
    Check(file->Sections.size() == file->NestedSprites.size());
    std::size_t cells = 0;
    VisitCells(
        file->Sprite, FSpriteFilePlace{}, CellsName,
        [&cells](const FVram&, const FTextureRegion&, std::string_view name)
        {
            Check(!name.empty());
            ++cells;
        },
        &BlankVram(), true);
}

void RunHudSheet(FByteSpan input)
{
    FFuzzReader reader{input.data(), input.size()};
    const auto x = static_cast<std::int16_t>(reader.Word());
    const auto y = static_cast<std::int16_t>(reader.Word());
    const TResult<FBattleHudSheet> sheet = ParseHudSheet(FBytes(input.begin(), input.end()));
    if (!sheet)
        return;
    std::vector<FSheetSprite> sprites;
    Check(!sheet->AppendFrameSprites(-1, x, y, sprites) &&
          !sheet->AppendFrameSprites(sheet->FrameCount, x, y, sprites));
    for (std::int32_t frame = 0; frame < sheet->FrameCount; ++frame)
    {
        sprites.clear();
        const std::optional<std::int32_t> parts = sheet->AppendFrameSprites(frame, x, y, sprites);
        Check(parts.has_value() && sprites.size() == static_cast<std::size_t>(*parts > 0 ? *parts : 0));
    }
}

void RunScene51(FByteSpan input)
{
    const FBytes bytes(input.begin(), input.end());
    const TResult<FBattleSceneGraphics> graphics =
        ParseBattleSceneGraphics(Test::BuildSceneGraphics({.Entries = {{.Data = bytes, .Images = bytes}}}));
    if (!graphics)
        return;
    const TResult<FScene51Sprites> sprites = ExtractScene51Sprites(*graphics);
    if (sprites)
        Check(sprites->Images.size() <= 16);
}

void RunImageSets(FByteSpan input)
{
    FVram& vram = SharedVram();
    const TResult<std::vector<FImageSetImage>> images = ParseImageSet(input, 0);
    if (images)
    {
        Check(images->size() <= 64);
        for (const FImageSetImage& image : *images)
            Check(image.Offset + 2 * std::uint64_t{image.Width} * image.Height <= input.size());
    }

    // The input as a scene's graphics, placed and uploaded entry by entry.
    const TResult<FBattleSceneGraphics> graphics =
        ParseBattleSceneGraphics(FBytes(input.begin(), input.end()));
    if (graphics)
    {
        const FSceneColumns columns = PlaceSceneGraphics(*graphics);
        Check(columns.Columns.size() <= graphics->Entries.size());
        Check(!columns.Ok || columns.Columns.size() == graphics->Entries.size());
        FScenePlaces places;
        for (std::size_t i = 0; i < columns.Columns.size(); ++i)
        {
            const std::int32_t before = places.Count;
            const FSceneUpload upload =
                UploadSceneGraphicsEntry(places, *graphics, i, columns.Columns[i], vram);
            Check(places.Count == before || (upload.Valid && places.Count == before + 1));
            Check(places.Count <= static_cast<std::int32_t>(FScenePlaces::Capacity));
        }
    }

    FFuzzReader reader{input.data(), input.size()};
    const std::uint64_t position = reader.Byte();
    const bool uploaded = UploadImageSetToVram(input, position, vram);
    Check(!uploaded || position + 4 <= input.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan input(data, size);
    RunSpriteFile(input);
    RunHudSheet(input);
    RunScene51(input);
    RunImageSets(input);
    return 0;
}
