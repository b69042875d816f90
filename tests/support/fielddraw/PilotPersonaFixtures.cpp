/*
 * Builds the persona's sprite and the map around it as specs, which stay editable until they are
 * written. A test writes the sprite spec to bytes, hands them to PilotPersonaMapSpec, and passes
 * the result on to be loaded directly or put on a disc. Both ways write the archive with the same
 * texture stream. The sheet's expected texels are computed from the constants that fill its two
 * images, so the two must change together.
 */
#include "tests/support/fielddraw/PilotPersonaFixtures.h"

#include "core/field/FieldArchive.h"
#include "core/fielddraw/FieldMapImages.h"
#include "core/fielddraw/PilotPersonaSprite.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/fielddraw/SpriteImageSetWriter.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"

#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

namespace
{

constexpr std::int16_t SheetImageWidth = 64;
// Each image holds 64 x 16 = 0x400 texels, so the values run from 0x4000 to 0x43FF and from 0x5000
// to 0x53FF, and a texel's value tells which image it came from.
constexpr std::uint16_t LeftImageFirst = 0x4000;
constexpr std::uint16_t RightImageFirst = 0x5000;

} // namespace

FSpriteFileSpec PilotPersonaSpriteSpec()
{
    FSpriteFileSpec spec;
    spec.Compact = true;
    spec.PartLimit = 4;
    spec.Animations.clear();
    for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(PilotPersonaMapAnimations); ++a)
    {
        FSpriteAnimationSpec animation;
        animation.DirectionMode = 2;
        animation.GravityStep = static_cast<std::int8_t>(a);
        animation.Program = {0x13, 0x81};
        // The highest frame named is 1 + 5 * 4 + 4 = 25; the frames after it are in the file but
        // in no list.
        for (std::uint32_t d = 0; d < 5; ++d)
            animation.Lists.push_back({PilotPersonaFrameOf(a, d)});
        spec.Animations.push_back(animation);
    }
    spec.CompactParts = {FSpriteCompactPartSpec{0x02, 0, 0, 0, 64, 8},
                         FSpriteCompactPartSpec{0x00, 0, 4, 10, 8, 6}};
    FSpriteFrameSpec first;
    first.Parts = {0, 1};
    FSpriteFrameSpec other;
    other.Parts = {0};
    spec.Frames = {first};
    // resize keeps the two-part frame at the front and fills the rest with the one-part frame.
    spec.Frames.resize(static_cast<std::size_t>(PilotPersonaFrames), other);
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x1234)};
    return spec;
}

FFieldArchiveSpec PilotPersonaMapSpec(const FBytes& persona, std::int16_t x, std::int16_t y, bool withPersona)
{
    FFieldArchiveSpec spec = MakeFieldMapArchiveSpec();
    spec.Slots = {};
    spec.Slots[3] = {x, y, true};

    FSpriteSectionSpec section;
    // The three small files take indices 0 to 2, which puts the persona at index 3, the same as
    // its slot.
    for (std::uint16_t k = 0; k < 3; ++k)
        section.Files.push_back({WriteSpriteFile(SmallSpriteFileSpec(k + 1)).Bytes});
    if (withPersona)
        section.Files.push_back({persona});
    spec.Sections[FieldArchiveSection::Sprites] = WriteSpriteSection(section).Bytes;

    // No TIM images; slot 3's set of the two sheet images, the other slots' sets empty.
    spec.Sections[FieldArchiveSection::Images] = WriteOffsetList({});
    const std::vector<FSpriteImageSpec> images{
        MakeSpriteImageSpec(SheetImageWidth, PilotPersonaSheetHeight, LeftImageFirst),
        MakeSpriteImageSpec(SheetImageWidth, PilotPersonaSheetHeight, RightImageFirst)};
    const std::vector<FBytes> sets{WriteSpriteImageSet({}), WriteSpriteImageSet({}), WriteSpriteImageSet({}),
                                   WriteSpriteImageSet(images)};
    spec.Sections[FieldArchiveSection::SlotImages] = WriteSpriteImageSection(sets);
    return spec;
}

std::uint16_t PilotPersonaSheetTexel(std::int32_t column, std::int32_t row) noexcept
{
    // Column 70 of row 2 lies in the right image: 0x5000 + 2 * 64 + 6 = 0x5086.
    const std::uint16_t first = column < SheetImageWidth ? LeftImageFirst : RightImageFirst;
    return static_cast<std::uint16_t>(first + row * SheetImageWidth + column % SheetImageWidth);
}

FFieldMap LoadPilotPersonaMap(const FFieldArchiveSpec& spec)
{
    const FFieldArchiveImageReader images;
    // A failed load throws with the error's text, so callers get a map without checking a result.
    TResult<FFieldMap> map = BuildFieldMapAssets(WriteFieldArchive(spec), MakeFieldMapStream(), images);
    if (!map)
        throw std::runtime_error(std::string(map.ErrorText()));
    return std::move(map).Value();
}

void AddPilotPersonaMap(FGameDiscBuilder& disc, const FFieldArchiveSpec& spec)
{
    AddFieldMap(disc, PilotPersonaMap, WriteFieldArchive(spec), MakeFieldMapStream());
}

} // namespace Varnoth::Test
