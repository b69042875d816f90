/*
 * Turns specs of gear models, motions, variants and battle tables into the bytes a reader would
 * find on a disc, and converts fuzz inputs to structures and back. Small writers append
 * little-endian fields, WriteSectionContainer wraps their results, and containers nest to form
 * whole packs. The test specs derive their values from a seed, so equal seeds repeat and different
 * ones tell files apart. Several writers take a count word that replaces the true count, which
 * lets a test build inconsistent data. The placing functions decide the file numbers, and
 * MakeGearDisc uses them all but the field's to fill one disc.
 */
#include "tests/support/gear/GearFileWriters.h"

#include "core/battle/BattleProgram.h"
#include "core/gear/GearModel.h"
#include "core/gear/SceneModels.h"
#include "tests/support/base/SampleBytes.h"

namespace Varnoth::Test
{

namespace
{

void Append(FBytes& out, FByteSpan bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The cast keeps the two's complement bits, so -2 is written as FE FF.
void AppendI16(FBytes& out, std::int16_t value)
{
    AppendU16Le(out, static_cast<std::uint16_t>(value));
}

} // namespace

// Layout: a 32-bit count, one 32-bit offset per section, then the bodies without padding. Offsets
// count from the start of the container. Sections of 5 and 3 bytes get offsets 12 and 17 in a
// container of 20 bytes. No end offset is stored, and an empty section shares its offset with the
// one after it.
FBytes WriteSectionContainer(const std::vector<FBytes>& sections)
{
    FBytes out;
    AppendU32Le(out, static_cast<std::uint32_t>(sections.size()));
    std::uint64_t at = 4 + 4 * sections.size();
    for (const FBytes& section : sections)
    {
        AppendU32Le(out, static_cast<std::uint32_t>(at));
        at += section.size();
    }
    for (const FBytes& section : sections)
        Append(out, section);
    return out;
}

// Writes only the head of a container. The count word is independent of the offsets passed, so the
// two may disagree.
FBytes WriteSectionTable(std::uint32_t countWord, const std::vector<std::uint32_t>& offsets)
{
    FBytes out;
    AppendU32Le(out, countWord);
    for (const std::uint32_t offset : offsets)
        AppendU32Le(out, offset);
    return out;
}

std::vector<std::uint16_t> GearTextureTexels(const FGearTextureSpec& spec)
{
    // Given texels are used as they are, even if their number does not match width × height.
    if (spec.Texels)
        return *spec.Texels;
    std::vector<std::uint16_t> texels;
    // Both sizes are tested, because two negative ones would multiply to a positive count: -2 × -3
    // is 6. Each texel takes two pattern bytes, the low one first.
    if (spec.Width > 0 && spec.Height > 0)
        for (std::int32_t i = 0; i < spec.Width * spec.Height; ++i)
            texels.push_back(static_cast<std::uint16_t>(PatternByte(2 * i, spec.Tag + spec.X) |
                                                        (PatternByte(2 * i + 1, spec.Tag + spec.X) << 8)));
    return texels;
}

// The texture a reader should return for the spec. It takes its texels from the same function as
// WriteGearTextureList, so the expected and the written ones cannot drift apart.
FModelTexture ExpectedGearTexture(const FGearTextureSpec& spec)
{
    FModelTexture texture;
    texture.PlaceSelector = spec.Tag == GearTextureTag::Palette ? 1 : 0;
    texture.X = spec.X;
    texture.Y = spec.Y;
    texture.OffsetX = spec.OffsetX;
    texture.OffsetY = spec.OffsetY;
    texture.Width = spec.Width;
    texture.Height = spec.Height;
    texture.Texels = GearTextureTexels(spec);
    return texture;
}

// After the count come one word per counted texture and then the blocks. A block is 16 bytes and
// its texels, so a 3 × 2 image takes 28.
FBytes WriteGearTextureList(const std::vector<FGearTextureSpec>& textures,
                            std::optional<std::uint32_t> countWord)
{
    FBytes out;
    // The override changes the count and the number of skipped words, never the number of blocks.
    // With two textures, a count of 18 still writes 18 words, while 19 writes none; this keeps a
    // huge count from producing a huge file.
    const std::uint32_t count = countWord.value_or(static_cast<std::uint32_t>(textures.size()));
    AppendU32Le(out, count);
    // The values the reader skips; a count word far above the blocks gets none written.
    if (count <= textures.size() + 16)
        for (std::uint32_t i = 0; i < count; ++i)
            AppendU32Le(out, 0xC0DE0000u + i);
    for (const FGearTextureSpec& texture : textures)
    {
        AppendU32Le(out, texture.Tag);
        for (const std::int16_t value :
             {texture.X, texture.Y, texture.OffsetX, texture.OffsetY, texture.Width, texture.Height})
            AppendI16(out, value);
        for (const std::uint16_t texel : GearTextureTexels(texture))
            AppendU16Le(out, texel);
    }
    return out;
}

FBytes WriteGearSkeleton(const std::vector<std::uint32_t>& entries, std::int16_t stopPart)
{
    FBytes out;
    for (const std::uint32_t entry : entries)
        AppendU32Le(out, entry);
    // The list carries no count, so this last entry marks its end. It is added after the caller's
    // entries, which must not include it.
    AppendU32Le(out, GearSkeletonEntry(stopPart, GearNoParent));
    return out;
}

// The fixed part is 36 bytes: eleven 16-bit values, two colours of six bytes and the sphere count.
// Each sphere adds 10 bytes, so two spheres make 56.
FBytes WriteGearClothDescription(const FGearClothDescription& description)
{
    FBytes out;
    for (const std::int16_t value :
         {description.Bone, description.Pull, description.Scale, description.OffsetX, description.OffsetY,
          description.OffsetZ, description.TextureX, description.TextureY, description.USpan,
          description.VSpan, description.ClutX})
        AppendI16(out, value);
    for (const std::array<std::uint8_t, 3>& colour : {description.ColourA, description.ColourB})
        for (const std::uint8_t channel : colour)
        {
            AppendU8(out, channel);
            AppendU8(out, 0xEE); // not read
        }
    // Taken from the description and not from the list, so a caller who adds spheres has to raise
    // SphereCount too, unless a mismatch is wanted.
    AppendI16(out, description.SphereCount);
    for (const FGearClothSphere& sphere : description.Spheres)
        for (const std::int16_t value : {sphere.Bone, sphere.Radius, sphere.X, sphere.Y, sphere.Z})
            AppendI16(out, value);
    return out;
}

// The header proper is 20 bytes, followed directly by the cloth descriptions. ClothCount is
// written as given and is not compared with the number of cloths passed.
FBytes WriteGearHeader(const FGearModelHeader& header, const std::vector<FGearClothDescription>& cloths)
{
    FBytes out;
    AppendU16Le(out, 0xBEEF); // not read
    for (const std::int16_t value : {header.Value, header.HalfWidth, header.HalfDepth, header.ModelScale})
        AppendI16(out, value);
    AppendU8(out, header.DefaultRecord);
    // A fixed byte that is not part of the spec; it brings Flags to the even offset 12. The 0x93
    // after each count below likewise keeps the counts two bytes apart.
    AppendU8(out, 0x91);
    AppendI16(out, header.Flags);
    for (const std::uint8_t value : {header.TrailCount, header.TextureAnimationCount, header.ClothCount})
    {
        AppendU8(out, value);
        AppendU8(out, 0x93);
    }
    for (const FGearClothDescription& cloth : cloths)
        Append(out, WriteGearClothDescription(cloth));
    return out;
}

// The overrides replace only the count words; the arrays are written in full either way. Three
// strands with six segments, as MakeTestClothMesh makes them, take 48 bytes.
FBytes WriteGearClothMesh(const FGearClothMesh& mesh, std::optional<std::uint16_t> anchorCountWord,
                          std::optional<std::uint16_t> segmentTotalWord)
{
    FBytes out;
    AppendU16Le(out, anchorCountWord.value_or(static_cast<std::uint16_t>(mesh.Anchors.size())));
    AppendU16Le(out, mesh.QuadCount);
    for (const FShortVector& anchor : mesh.Anchors)
        for (const std::int16_t value : {anchor.X, anchor.Y, anchor.Z})
            AppendI16(out, value);
    // No count of its own is written for this array, so it needs one length per anchor to fit the
    // anchor count above.
    for (const std::uint16_t length : mesh.StrandLengths)
        AppendU16Le(out, length);
    AppendU16Le(out, segmentTotalWord.value_or(static_cast<std::uint16_t>(mesh.SegmentLengths.size())));
    for (const std::uint16_t length : mesh.SegmentLengths)
        AppendU16Le(out, length);
    // These are single bytes and also have no count, so they should be as many as the segment
    // lengths.
    Append(out, mesh.SegmentValues);
    return out;
}

FBytes WriteGearModelPack(const FGearModelPackSpec& spec)
{
    // The fourth section is itself a container, with the header and its cloth descriptions first
    // and one mesh per section after it.
    std::vector<FBytes> header{WriteGearHeader(spec.Header, spec.Cloths)};
    for (const FGearClothMesh& mesh : spec.Meshes)
        header.push_back(WriteGearClothMesh(mesh));
    std::vector<FBytes> sections{WriteGearTextureList(spec.Textures), WriteMdlModel(spec.Model),
                                 WriteGearSkeleton(spec.Skeleton, spec.SkeletonStop),
                                 WriteSectionContainer(header)};
    // Extra sections go last, so the four known ones keep their indices.
    sections.insert(sections.end(), spec.ExtraSections.begin(), spec.ExtraSections.end());
    return WriteSectionContainer(sections);
}

// Strand s gets s + 1 segments, so three strands have lengths 1, 2 and 3 and six segments in all.
// The uneven lengths expose a reader that assumes equal strands.
FGearClothMesh MakeTestClothMesh(std::uint32_t seed, std::size_t strands)
{
    FGearClothMesh mesh;
    mesh.QuadCount = static_cast<std::uint16_t>(strands * 2 + seed);
    for (std::size_t s = 0; s < strands; ++s)
    {
        mesh.Anchors.push_back({static_cast<std::int16_t>(100 * s + seed), static_cast<std::int16_t>(-50),
                                static_cast<std::int16_t>(7 * s)});
        mesh.StrandLengths.push_back(static_cast<std::uint16_t>(s + 1));
        for (std::size_t k = 0; k <= s; ++k)
        {
            // Strand 2, segment 1 and seed 5 give 200 + 20 + 1 + 5 = 226.
            mesh.SegmentLengths.push_back(static_cast<std::uint16_t>(200 + 10 * s + k + seed));
            // The size before the push serves as the pattern index, so the bytes run on across
            // strands instead of starting again at each one.
            mesh.SegmentValues.push_back(
                static_cast<std::uint8_t>(PatternByte(mesh.SegmentValues.size(), seed)));
        }
    }
    return mesh;
}

FGearClothDescription MakeTestClothDescription(std::uint32_t seed, std::size_t spheres)
{
    FGearClothDescription cloth;
    // A pattern byte of 0 to 255 becomes -300 to 465, so both signs occur. Each field uses an
    // index of its own, which makes swapped fields show up.
    const auto value = [seed](int i) { return static_cast<std::int16_t>(PatternByte(i, seed) * 3 - 300); };
    cloth.Bone = 1;
    cloth.Pull = value(1);
    cloth.Scale = 4096;
    cloth.OffsetX = value(3);
    cloth.OffsetY = value(4);
    cloth.OffsetZ = value(5);
    cloth.TextureX = value(6);
    cloth.TextureY = value(7);
    cloth.USpan = value(8);
    cloth.VSpan = value(9);
    cloth.ClutX = value(10);
    cloth.ColourA = {PatternByte(11, seed), PatternByte(12, seed), PatternByte(13, seed)};
    cloth.ColourB = {PatternByte(14, seed), PatternByte(15, seed), PatternByte(16, seed)};
    cloth.SphereCount = static_cast<std::int16_t>(spheres);
    // Coordinates use pattern indices from 20, 30 and 40 on, which stay apart for up to ten
    // spheres. The radius of 40 + s differs for each sphere.
    for (std::size_t s = 0; s < spheres; ++s)
        cloth.Spheres.push_back({static_cast<std::int16_t>(s), static_cast<std::int16_t>(40 + s),
                                 value(20 + int(s)), value(30 + int(s)), value(40 + int(s))});
    return cloth;
}

// The parts, skeleton, cloth and header counts are made to agree with each other: one cloth
// description, one mesh and a ClothCount of 1. Code that changes one of them has to change the
// others.
FGearModelPackSpec MakeTestGearModelPackSpec(std::uint32_t seed, std::size_t parts)
{
    FGearModelPackSpec spec;
    // Gives 0 to 63, small enough to be added to a base: the image's X lies between 640 and 703.
    const auto small = [seed](int i) { return static_cast<std::int16_t>(PatternByte(i, seed) % 64); };
    spec.Textures = {{.Tag = GearTextureTag::Image,
                      .X = static_cast<std::int16_t>(640 + small(0)),
                      .Y = 0,
                      .OffsetX = small(1),
                      .OffsetY = small(2),
                      .Width = 3,
                      .Height = 2},
                     {.Tag = GearTextureTag::Palette,
                      .X = 0,
                      .Y = static_cast<std::int16_t>(480 + small(3)),
                      .OffsetX = small(4),
                      .OffsetY = 1,
                      .Width = 16,
                      .Height = 1}};
    for (std::size_t p = 0; p < parts; ++p)
    {
        FMdlPartSpec part;
        // Shifts each part's vertices so that parts can be told apart. Part 1 with seed 9 has base
        // 12 and its second vertex at X = 22.
        const auto base = static_cast<std::int16_t>(10 * p + seed % 7);
        part.Vertices = {{base, 0, 0}, {static_cast<std::int16_t>(base + 10), 0, 0}, {0, base, 0}};
        part.Groups = {{0, {FMdlPrimitiveSpec{{0, 1, 2, 0}, {1, 2, 3, 0x20}}}}};
        spec.Model.Parts.push_back(part);
    }
    // The root has part -1 and no parent. Entry p + 1 then holds part p with parent p, the entry
    // just before it, so the bones form a single chain.
    spec.Skeleton.push_back(GearSkeletonEntry(-1, GearNoParent));
    for (std::size_t p = 0; p < parts; ++p)
        spec.Skeleton.push_back(
            GearSkeletonEntry(static_cast<std::int16_t>(p), static_cast<std::uint16_t>(p)));
    // The first number that is not a part. Two parts give the stop entry part 2.
    spec.SkeletonStop = static_cast<std::int16_t>(parts);
    spec.Header = {.Value = small(5),
                   .HalfWidth = static_cast<std::int16_t>(300 + small(6)),
                   .HalfDepth = static_cast<std::int16_t>(200 + small(7)),
                   .ModelScale = 4096,
                   .DefaultRecord = 0x81,
                   .Flags = GearModelFlags::NoShadow,
                   .TrailCount = 2,
                   .TextureAnimationCount = 1,
                   .ClothCount = 1};
    spec.Cloths = {MakeTestClothDescription(seed, 2)};
    spec.Meshes = {MakeTestClothMesh(seed, 3)};
    return spec;
}

// Two sections, scripts and sounds. The first section of the scripts is again a container, holding
// the records, so a record lies three containers deep and the scripts proper start at index 1.
FBytes WriteGearMotionPack(const FGearMotionPackSpec& spec)
{
    std::vector<FBytes> scripts{WriteSectionContainer(spec.Records)};
    scripts.insert(scripts.end(), spec.Scripts.begin(), spec.Scripts.end());
    return WriteSectionContainer({WriteSectionContainer(scripts), WriteSectionContainer(spec.Sounds)});
}

FGearMotionPackSpec MakeTestGearMotionPackSpec(std::uint32_t seed, std::size_t sounds)
{
    FGearMotionPackSpec spec;
    // Records of 12, 16 and 20 bytes. They are plain pattern bytes and do not follow the layout of
    // WriteGearRecord.
    for (std::uint32_t r = 0; r < 3; ++r)
        spec.Records.push_back(PatternBytes(12 + 4 * r, seed + r));
    spec.Scripts = {PatternBytes(10, seed + 10), PatternBytes(6, seed + 11)};
    // The first sound is empty to cover that case; the next ones have 9, 10 and more bytes.
    for (std::uint32_t s = 0; s < sounds; ++s)
        spec.Sounds.push_back(PatternBytes(s == 0 ? 0 : 8 + s, seed + 20 + s));
    return spec;
}

// A record is 24 bytes and then the body. The pattern fills the two bytes before Duration and the
// four before RotationKeys, which have no field in the spec.
FBytes WriteGearRecord(const FGearRecordSpec& spec)
{
    // The seed depends on Duration, so the filler changes between records.
    const FBytes pattern = PatternBytes(6, static_cast<std::uint32_t>(spec.Duration) + 0x5EC0);
    FBytes out(pattern.begin(), pattern.begin() + 2);
    AppendI16(out, spec.Duration);
    AppendI16(out, spec.Flags);
    AppendI16(out, spec.SinglePose);
    Append(out, FByteSpan(pattern).subspan(2, 4));
    AppendI16(out, spec.RotationKeys);
    AppendI16(out, spec.TranslationKeys);
    AppendI16(out, spec.Length);
    AppendI16(out, spec.KeptValue16);
    AppendU32Le(out, static_cast<std::uint32_t>(spec.KeptValue32));
    Append(out, spec.Body);
    return out;
}

// One rotation key and one translation key: the body is the three angles followed by the three
// translation values, 12 bytes, which makes a record of 36.
FBytes MakePoseRecord(FShortVector angles, FShortVector translation)
{
    FGearRecordSpec spec{.Duration = 4, .SinglePose = 1, .RotationKeys = 1, .TranslationKeys = 1};
    for (const std::int16_t v : {angles.X, angles.Y, angles.Z, translation.X, translation.Y, translation.Z})
        AppendU16Le(spec.Body, static_cast<std::uint16_t>(v));
    return WriteGearRecord(spec);
}

// The body always holds four steps of three values, 100 × step + axis, so step 2 on axis 1 is 201.
// The length and the events are written as passed and may disagree with that.
FBytes MakeRootStreamRecord(std::int16_t length, std::int16_t events)
{
    FGearRecordSpec spec{.Duration = 4,
                         .Length = length,
                         .KeptValue16 = events,
                         .KeptValue32 = static_cast<std::int32_t>(RootStreamKeyEventsAt)};
    AppendU16Le(spec.Body, 0);      // the root's rotation stream at the start of the streams
    AppendU16Le(spec.Body, 0xFFFF); // no translation stream
    spec.Body.push_back(0);
    spec.Body.push_back(0);
    for (std::int32_t step = 0; step < 4; ++step)
        for (std::int32_t axis = 0; axis < 3; ++axis)
            AppendU16Le(spec.Body, static_cast<std::uint16_t>(100 * step + axis));
    return WriteGearRecord(spec);
}

// One count byte, the operations, then the pack. Reading stops at the first operation that does
// not fit, and its bytes become part of the pack: a count of 3 with room for only two operations
// gives two and leaves the rest. Empty input gives an empty result.
FGearReadFuzzInput SplitGearReadFuzzInput(FByteSpan input)
{
    FGearReadFuzzInput out;
    const std::uint64_t count = input.empty() ? 0 : input[0];
    std::uint64_t at = input.empty() ? 0 : 1;
    for (std::uint64_t n = 0; n < count && at + GearReadFuzzOperationBytes <= input.size(); ++n)
    {
        out.Operations.push_back(
            {input[at], input[at + 1], LoadU16Le(input.data() + at + 2), LoadU32Le(input.data() + at + 4)});
        // This step has to equal the eight bytes that MakeGearReadFuzzInput writes per operation,
        // or the two are no longer inverses.
        at += GearReadFuzzOperationBytes;
    }
    out.Pack.assign(input.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at, input.size())),
                    input.end());
    return out;
}

FBytes MakeGearReadFuzzInput(const FGearReadFuzzInput& input)
{
    // The count has one byte, so the split returns the same operations only for up to 255 of them.
    FBytes out{static_cast<std::uint8_t>(input.Operations.size())};
    for (const FGearReadFuzzOperation& operation : input.Operations)
    {
        out.push_back(operation.Operation);
        out.push_back(operation.Selector);
        AppendU16Le(out, operation.Value16);
        AppendU32Le(out, operation.Value32);
    }
    Append(out, input.Pack);
    return out;
}

FGearSkeletonFuzzInput SplitGearSkeletonFuzzInput(FByteSpan input)
{
    FGearSkeletonFuzzInput out;
    const std::uint64_t count = input.size() >= 2 ? LoadU16Le(input.data()) : 0;
    // Keeps the position inside the input. A single byte is too short for the count and is
    // dropped, leaving no entries and no operations.
    std::uint64_t at = std::min<std::uint64_t>(2, input.size());
    for (std::uint64_t n = 0; n < count && at + 4 <= input.size(); ++n, at += 4)
        out.Entries.push_back(LoadU32Le(input.data() + at));
    out.Operations.assign(input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
    return out;
}

FBytes MakeGearSkeletonFuzzInput(const FGearSkeletonFuzzInput& input)
{
    FBytes out;
    // A 16-bit count: up to 65535 entries come back from the split unchanged.
    AppendU16Le(out, static_cast<std::uint16_t>(input.Entries.size()));
    for (const std::uint32_t entry : input.Entries)
        AppendU32Le(out, entry);
    Append(out, input.Operations);
    return out;
}

// Returns exactly the number of pieces asked for, however short the input is. A length beyond the
// end is cut to what is left: a prefix of 10 followed by 3 bytes gives a piece of 3, and later
// pieces and the rest are empty.
std::vector<FBytes> SplitLengthPrefixedPieces(FByteSpan input, std::size_t pieces, FBytes& rest)
{
    std::vector<FBytes> out(pieces);
    std::uint64_t at = 0;
    for (FBytes& bytes : out)
    {
        // With fewer than four bytes left the length counts as zero, and the next line consumes
        // those bytes.
        const std::uint64_t length = at + 4 <= input.size() ? LoadU32Le(input.data() + at) : 0;
        at = std::min<std::uint64_t>(at + 4, input.size());
        const std::uint64_t taken = std::min<std::uint64_t>(length, input.size() - at);
        bytes.assign(input.begin() + static_cast<std::ptrdiff_t>(at),
                     input.begin() + static_cast<std::ptrdiff_t>(at + taken));
        at += taken;
    }
    rest.assign(input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
    return out;
}

FBytes JoinLengthPrefixedPieces(const std::vector<FBytes>& pieces, FByteSpan rest)
{
    FBytes out;
    for (const FBytes& piece : pieces)
    {
        AppendU32Le(out, static_cast<std::uint32_t>(piece.size()));
        Append(out, piece);
    }
    Append(out, rest);
    return out;
}

FGearAnimationFuzzInput SplitGearAnimationFuzzInput(FByteSpan input)
{
    FGearAnimationFuzzInput out;
    // Model pack first, motion pack second; the remainder goes straight into Operations.
    // MakeGearAnimationFuzzInput must join them in the same order.
    std::vector<FBytes> pieces = SplitLengthPrefixedPieces(input, 2, out.Operations);
    out.ModelPack = std::move(pieces[0]);
    out.MotionPack = std::move(pieces[1]);
    return out;
}

FBytes MakeGearAnimationFuzzInput(const FGearAnimationFuzzInput& input)
{
    return JoinLengthPrefixedPieces({input.ModelPack, input.MotionPack}, input.Operations);
}

// The first section is a part list: a count, a fixed 16-bit word and the words of each part. What
// follows depends on whether there are parts.
FBytes WriteGearVariantArchive(const FGearVariantSpec& spec)
{
    FBytes list;
    AppendI16(list, spec.CountWord.value_or(static_cast<std::int16_t>(spec.Parts.size())));
    AppendU16Le(list, 0x7777);
    for (const FGearVariantPart& part : spec.Parts)
        for (const std::uint16_t word : part.Words)
            AppendU16Le(list, word);
    std::vector<FBytes> sections{list};
    // Only a variant with no parts and no count override is a texture variant. An override of 0
    // still writes the two packs, so a test can pair a zero count with them.
    if (spec.Parts.empty() && !spec.CountWord)
        sections.push_back(WriteGearTextureList(spec.Textures));
    else
    {
        sections.push_back(spec.MotionPack);
        sections.push_back(spec.ModelPack);
    }
    sections.insert(sections.end(), spec.ExtraSections.begin(), spec.ExtraSections.end());
    return WriteSectionContainer(sections);
}

// Seed 1 gives the words 1 and 0xFFFE. The packs use seed + 100 and two parts, which sets them
// apart from packs made with the seed itself.
FGearVariantSpec MakeTestGearVariantSpec(std::uint32_t seed)
{
    FGearVariantSpec spec;
    spec.Parts = {{{1, static_cast<std::uint16_t>(seed), 3, 4}},
                  {{5, 6, static_cast<std::uint16_t>(~seed), 8}}};
    spec.MotionPack = WriteGearMotionPack(MakeTestGearMotionPackSpec(seed + 100));
    spec.ModelPack = WriteGearModelPack(MakeTestGearModelPackSpec(seed + 100, 2));
    return spec;
}

FBattleObjectTables MakeTestBattleObjectTables(std::uint32_t seed)
{
    FBattleObjectTables tables;
    // First files lie ten apart, which leaves room for the model, the motion and up to three
    // variants. With seed 5, gear 2 starts at 21 and has (2 + 5) % 4 = 3 variants.
    for (std::size_t gear = 0; gear < FBattleObjectTables::GearCount; ++gear)
        tables.GearModels[gear] = {static_cast<std::uint8_t>(1 + 10 * gear),
                                   static_cast<std::uint8_t>((gear + seed) % 4)};
    for (std::size_t group = 0; group < FBattleObjectTables::ExtensionGroupCount; ++group)
        tables.ExtensionGroups[group] = static_cast<std::uint8_t>(3 * group + 1);
    // Place 1 with seed 5 has X = 512 + 64 + 5 = 581. WriteBattleObjectTables stores only ImageX
    // and ImageY of a placement.
    for (std::size_t place = 0; place < FBattleObjectTables::PlacementCount; ++place)
        tables.GearPlacements[place] = {
            static_cast<std::int16_t>(512 + 64 * place + seed % 16),
            static_cast<std::int16_t>(256 * (place % 2) + PatternByte(place, seed)), 0, 0};
    return tables;
}

void WriteBattleObjectTables(FBytes& image, const FBattleObjectTables& tables)
{
    using namespace BattleObjectTablesImage;
    // Bytes past the end are dropped, so an image too short for the tables receives just the part
    // that fits and keeps its length.
    const auto put = [&image](std::uint64_t at, std::uint8_t value)
    {
        if (at < image.size())
            image[at] = value;
    };
    for (std::size_t gear = 0; gear < FBattleObjectTables::GearCount; ++gear)
    {
        put(GearModels + 2 * gear, tables.GearModels[gear].FirstFile);
        put(GearModels + 2 * gear + 1, tables.GearModels[gear].VariantCount);
    }
    for (std::size_t group = 0; group < FBattleObjectTables::ExtensionGroupCount; ++group)
        put(ExtensionGroups + group, tables.ExtensionGroups[group]);
    for (std::size_t place = 0; place < FBattleObjectTables::PlacementCount; ++place)
    {
        const FModelPlacement& placement = tables.GearPlacements[place];
        // Four bytes per placement, X and then Y, each low byte first: 581 is written as 45 02.
        const std::uint64_t at = GearPlaces + 4 * place;
        const auto x = static_cast<std::uint16_t>(placement.ImageX);
        const auto y = static_cast<std::uint16_t>(placement.ImageY);
        put(at, static_cast<std::uint8_t>(x));
        put(at + 1, static_cast<std::uint8_t>(x >> 8));
        put(at + 2, static_cast<std::uint8_t>(y));
        put(at + 3, static_cast<std::uint8_t>(y >> 8));
    }
}

FBytes MakeBattleObjectTablesImage(const FBattleObjectTables& tables, std::uint64_t length)
{
    FBytes image = MakeBattleProgramImage({.Length = length});
    WriteBattleObjectTables(image, tables);
    return image;
}

// The first two bytes choose the image's length, and the others overwrite it from GearModels on.
// Input of fewer than two bytes gives the fixture at its base length.
FBytes BattleObjectTablesImageFromFuzzInput(FByteSpan input)
{
    // Built once at the greatest length and then only copied, so that each fuzz run is cheap.
    static const FBytes fixture = MakeBattleProgramImage(
        {.Length = BattleObjectTablesFuzzLengthBase + BattleObjectTablesFuzzLengthRange});
    // The remainder keeps the length below base plus range, and so within the fixture.
    const std::uint64_t selector = input.size() >= 2 ? LoadU16Le(input.data()) : 0;
    FBytes image(fixture.begin(),
                 fixture.begin() + static_cast<std::ptrdiff_t>(BattleObjectTablesFuzzLengthBase +
                                                               selector % BattleObjectTablesFuzzLengthRange));
    // Input byte 2 lands on the first table byte; those that would pass the image's end are
    // ignored.
    for (std::uint64_t i = 2; i < input.size(); ++i)
        if (const std::uint64_t at = BattleObjectTablesImage::GearModels + i - 2; at < image.size())
            image[at] = input[i];
    return image;
}

// Inverse of the function above for images that are at least the base length, shorter than base
// plus range, and equal to the fixture before GearModels; bytes in front of the tables are not
// carried.
FBytes MakeBattleObjectTablesFuzzInput(FByteSpan image)
{
    FBytes input;
    AppendU16Le(input, static_cast<std::uint16_t>(image.size() - BattleObjectTablesFuzzLengthBase));
    input.insert(input.end(),
                 image.begin() + static_cast<std::ptrdiff_t>(BattleObjectTablesImage::GearModels),
                 image.end());
    return input;
}

// Two files per model, the motion pack first: model 42 takes the numbers 84 and 85 after
// GearModelFirstFile. PlaceBattleGear has the opposite order, both on the disc and in its
// parameters.
void PlaceGearModel(FGameDiscBuilder& disc, std::int32_t model, FBytes motionPack, FBytes modelPack)
{
    disc.AddIndexedFile(GearModelDirectory, GearModelFirstFile + 2 * model, std::move(motionPack));
    disc.AddIndexedFile(GearModelDirectory, GearModelFirstFile + 2 * model + 1, std::move(modelPack));
}

void PlaceBattleGear(FGameDiscBuilder& disc, const FGearModelEntry& entry, FBytes modelPack,
                     FBytes motionPack, std::vector<FBytes> variants)
{
    // Nothing is placed at the first file itself. An entry of 21 puts the model at 22, the motion
    // at 23 and the variants from 24 on.
    const std::int32_t first = entry.FirstFile;
    disc.AddIndexedFile(BattleGearDirectory, first + 1, std::move(modelPack));
    disc.AddIndexedFile(BattleGearDirectory, first + 2, std::move(motionPack));
    for (std::size_t v = 0; v < variants.size(); ++v)
        disc.AddIndexedFile(BattleGearDirectory, first + 3 + static_cast<std::int32_t>(v),
                            std::move(variants[v]));
}

// Pairs start at file 1, model before motion: model 0 takes 1 and 2, model 1 takes 3 and 4.
void PlaceSpecialModel(FGameDiscBuilder& disc, std::int32_t model, FBytes modelPack, FBytes motionPack)
{
    disc.AddIndexedFile(SpecialModelDirectory, 2 * model + 1, std::move(modelPack));
    disc.AddIndexedFile(SpecialModelDirectory, 2 * model + 2, std::move(motionPack));
}

void PlaceSequenceExtension(FGameDiscBuilder& disc, std::int32_t file, FBytes bytes)
{
    disc.AddIndexedFile(SequenceExtensionDirectory, file, std::move(bytes));
}

FGameDiscBuilder MakeGearDisc(const FBattleObjectTables& tables, std::uint32_t seed)
{
    FGameDiscBuilder disc;
    PlaceBattleProgram(disc, MakeBattleObjectTablesImage(tables));
    for (std::size_t gear = 0; gear < FBattleObjectTables::GearCount; ++gear)
    {
        // Seeds lie 1000 apart, so the small offsets added for variants and packs do not run into
        // the next gear's.
        const std::uint32_t gearSeed = seed + 1000 * static_cast<std::uint32_t>(gear);
        std::vector<FBytes> variants;
        for (std::uint32_t v = 1; v <= tables.GearModels[gear].VariantCount; ++v)
        {
            FGearVariantSpec variant;
            // The first variant carries parts and packs, the others only a 2 × 2 texture. X is the
            // variant's number, which also changes the generated texels, so they differ from one
            // another.
            if (v == 1)
                variant = MakeTestGearVariantSpec(gearSeed + v);
            else
                variant.Textures = {{.Tag = GearTextureTag::Image,
                                     .X = static_cast<std::int16_t>(v),
                                     .Width = 2,
                                     .Height = 2}};
            variants.push_back(WriteGearVariantArchive(variant));
        }
        PlaceBattleGear(disc, tables.GearModels[gear],
                        WriteGearModelPack(MakeTestGearModelPackSpec(gearSeed)),
                        WriteGearMotionPack(MakeTestGearMotionPackSpec(gearSeed)), std::move(variants));
    }

    FSceneGraphicsSpec scene;
    scene.Entries.push_back(
        {.Data = PatternBytes(24, seed), .Images = PatternBytes(20, seed + 1), .PaletteByte = 3});
    // Unlike the entry before it, which holds plain pattern bytes, this one has real packs and
    // sets ModelFlag: motion in Data, model in Images.
    scene.Entries.push_back({.Data = WriteGearMotionPack(MakeTestGearMotionPackSpec(seed + 2)),
                             .Images = WriteGearModelPack(MakeTestGearModelPackSpec(seed + 2)),
                             .ModelFlag = 1});
    PlaceBattleSceneGraphics(disc, 2, BuildSceneGraphics(scene));

    for (std::int32_t special = 0; special < 3; ++special)
        PlaceSpecialModel(disc, special, WriteGearModelPack(MakeTestGearModelPackSpec(seed + 50 + special)),
                          WriteGearMotionPack(MakeTestGearMotionPackSpec(seed + 50 + special)));
    // The file number is one more than the table's value. Tables from MakeTestBattleObjectTables
    // hold 1, 4, 7 and so on, which gives files 2, 5, 8.
    for (std::size_t group = 0; group < FBattleObjectTables::ExtensionGroupCount; ++group)
        PlaceSequenceExtension(disc, 1 + tables.ExtensionGroups[group],
                               WriteGearMotionPack(MakeTestGearMotionPackSpec(seed + 70 + group, 6)));
    return disc;
}

} // namespace Varnoth::Test
