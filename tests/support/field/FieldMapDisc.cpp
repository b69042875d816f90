#include "tests/support/field/FieldMapDisc.h"

#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/graphics/MdlWriter.h"
#include "tests/support/graphics/SpriteFileWriter.h"
#include "tests/support/graphics/VramStreamWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace Varnoth::Test
{

FBytes FieldPlaceholderFile(std::size_t length)
{
    constexpr std::string_view Text = "It's CDMAKE Dummy !";
    FBytes bytes(std::max(length, Text.size()), 0);
    std::copy(Text.begin(), Text.end(), bytes.begin());
    bytes.resize(length);
    return bytes;
}

void AddFieldMap(FGameDiscBuilder& disc, std::int32_t map, std::optional<FBytes> archive,
                 std::optional<FBytes> stream)
{
    if (archive)
        disc.AddIndexedFile(FieldMapDirectory, FieldArchiveFileOf(map), std::move(*archive));
    if (stream)
        disc.AddIndexedFile(FieldMapDirectory, FieldStreamFileOf(map), std::move(*stream));
}

void AddFieldPlaceholder(FGameDiscBuilder& disc, std::int32_t file, std::size_t length)
{
    disc.AddIndexedFile(FieldMapDirectory, file, FieldPlaceholderFile(length));
}

void SetFieldRecord(FGameDiscBuilder& disc, std::int32_t file, FDiscFileRecord record)
{
    disc.SetIndexRecord(FieldMapDirectory, file, record);
}

FBytes PackFieldFile(FByteSpan data)
{
    FPackedLzss packed = PackLzss(data);
    if (!packed.WholeGroups)
        packed = PackLzss(data, ELzssPacking::Literals);
    if (!packed.WholeGroups)
        throw std::logic_error("the fixture's file cannot be packed in whole groups");
    return std::move(packed.Bytes);
}

void AddPartySpriteFile(FGameDiscBuilder& disc, std::int32_t code, const FBytes& file)
{
    disc.AddIndexedFile(FieldMapDirectory, PartySpriteFileNumber(code), PackFieldFile(file));
}

void AddExtraAnimationSet(FGameDiscBuilder& disc, std::int32_t file, const FBytes& spriteFile, bool packed)
{
    disc.AddIndexedFile(FieldMapDirectory, file, packed ? PackFieldFile(spriteFile) : spriteFile);
}

FBytes MakeFieldSpriteFile(std::size_t length, std::uint32_t seed)
{
    FSpriteFileSpec spec;
    spec.Animations = {FSpriteAnimationSpec{.Lists = {{1}}}};
    spec.Cells = {FSpriteCellSpec{.Width = 4, .Height = 2, .Units = {0x1111, 0x2222}}};
    spec.Frames = {
        FSpriteFrameSpec{.Extent = 4, .AreaWidth = 1, .AreaHeight = 2, .Parts = {0}, .Positions = {0}}};
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x7FFF)};
    FBytes bytes = WriteSpriteFile(spec).Bytes;
    if (bytes.size() < length)
    {
        const FBytes tail = MakeGameLikeContent(length - bytes.size(), seed);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
}

FPartySpriteFuzzInput ReadPartySpriteFuzzInput(FByteSpan input)
{
    FPartySpriteFuzzInput read;
    if (input.empty())
        return read;
    const std::uint8_t mode = input[0];
    read.PackHere = (mode & 1) != 0;
    read.OverPrevious = (mode & 2) != 0;
    read.Slot = ((mode >> 2) & 3) % 3;
    const FByteSpan file = input.subspan(1, std::min(input.size() - 1, PartySpriteFuzzFileBytes));
    read.File.assign(file.begin(), file.end());
    return read;
}

FBytes MakePartySpriteFuzzInput(const FPartySpriteFuzzInput& input)
{
    FBytes bytes{static_cast<std::uint8_t>((input.PackHere ? 1 : 0) | (input.OverPrevious ? 2 : 0) |
                                           ((input.Slot & 3) << 2))};
    bytes.insert(bytes.end(), input.File.begin(), input.File.end());
    return bytes;
}

FGameDiscBuilder MakePartySpriteFuzzDisc(const FPartySpriteFuzzInput& input)
{
    static const FBytes previous = PackFieldFile(MakeFieldSpriteFile(30000, 1));
    FGameDiscBuilder disc;
    disc.AddIndexedFile(FieldMapDirectory, PartySpriteFileNumber(0), previous);
    if (input.File.empty())
        return disc;
    FBytes file = input.File;
    if (input.PackHere)
    {
        file.resize((file.size() + 7) / 8 * 8, 0);
        file = PackLzss(file, ELzssPacking::Literals).Bytes;
    }
    disc.AddIndexedFile(FieldMapDirectory, PartySpriteFileNumber(1), std::move(file));
    return disc;
}

std::vector<std::string> FieldMapMessageTexts()
{
    return {"A", "B", "C"};
}

FFieldArchiveSpec MakeFieldMapArchiveSpec()
{
    FFieldArchiveSpec spec;
    spec.Slots[2] = {512, 256, true};
    spec.Lights = {FFieldLightRecord{0, 4096, 0, 128, 128, 128}, FFieldLightRecord{-4096, 0, 0, 10, 20, 30}};
    spec.Ambient = {16, 32, 48};
    spec.Actors = {MakeActorDefinition(0x0001, 1, 100, 0, 200), MakeActorDefinition(0x0040, 7),
                   MakeActorDefinition(0x0000, 0, 0xFFF0, 5, 6)};
    for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
        spec.Sections[k] = MakeGameLikeContent(32 + 8 * k, static_cast<std::uint32_t>(k));

    FMdlPartSpec plain;
    plain.Vertices = {{-5, 0, 10}, {4, 3, 12}};
    plain.BoundsMin = {-5, 0, 10};
    plain.BoundsMax = {4, 3, 12};
    FMdlPartSpec textured = EveryKindPart();
    textured.BoundsMin = {0, 0, 0};
    textured.BoundsMax = {100, 100, 0};
    spec.Sections[FieldArchiveSection::Models] =
        WriteMdlModelList({WriteMdlModel({{plain}}), WriteMdlModel({{textured}})});
    spec.Sections[FieldArchiveSection::Walkmesh] = WriteWalkmeshSection(MakeStackedWalkmesh(1));

    std::vector<FEncodedMessage> messages;
    for (const std::string& text : FieldMapMessageTexts())
        messages.push_back({*EncodeMessageText(text), 10, 2});
    const std::optional<FBytes> table = MakeMessageTable(messages);
    if (!table)
        throw std::logic_error("the fixture's message table does not fit");
    spec.Sections[FieldArchiveSection::Messages] = *table;
    spec.Sections[FieldArchiveSection::Encounters] = MakeGameLikeContent(600, 66);
    spec.Sections[FieldArchiveSection::Areas] = MakeGameLikeContent(50, 88);
    return spec;
}

FBytes MakeFieldMapStream()
{
    return WriteVramStream({{.XBase = 320, .YBase = 256, .Width = 16, .Rows = {2}}});
}

TResult<FFieldArchiveImageList> FFakeArchiveImages::ReadFieldArchiveImages(const FFieldArchive& archive) const
{
    ++Calls;
    SeenImageSection = archive.Sections[FieldArchiveSection::Images];
    if (Fault)
        return FError(*Fault);
    return FFieldArchiveImageList{Images, TimImageCount};
}

FBytes MakeFieldMapFuzzInput(const FBytes& archive, const FBytes& stream)
{
    FBytes input;
    AppendU32Le(input, static_cast<std::uint32_t>(archive.size()));
    input.insert(input.end(), archive.begin(), archive.end());
    input.insert(input.end(), stream.begin(), stream.end());
    return input;
}

std::pair<FByteSpan, FByteSpan> ReadFieldMapFuzzInput(FByteSpan input)
{
    const std::uint64_t length = ReadU32Le(input, 0).value_or(0);
    const FByteSpan rest = input.subspan(std::min<std::size_t>(input.size(), 4));
    const std::size_t archive = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), length));
    return {rest.first(archive), rest.subspan(archive)};
}

FVramImage MakeTestImage(std::uint16_t x, std::uint16_t y, std::uint16_t texel)
{
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = 1;
    image.Height = 1;
    image.Units = {texel};
    return image;
}

} // namespace Varnoth::Test
