/*
 * Turns the bytes of a gear's model pack into an FGearModelPack, or into an error naming the piece
 * that does not fit. ParseGearModelPack reads the outer section table and hands the sections to
 * the other readers in a fixed order, because the skeleton needs the number of parts and the cloth
 * meshes need the header's cloth count. The readers declared in the header take absolute positions
 * in one shared byte span and check a range before loading from it. The first failure ends the
 * parse, and the partly filled pack is dropped.
 */
#include "core/gear/GearModelPack.h"

#include "core/gear/SectionContainer.h"

namespace Varnoth
{

namespace
{

// Makes no range check of its own: the caller has already shown that the two bytes at this
// position lie inside the file.
std::int16_t I16At(FByteSpan bytes, std::uint64_t at) noexcept
{
    return LoadI16Le(bytes.data() + at);
}

} // namespace

// Walks the blocks one behind another, since a block's start follows from the size of the one
// before. The list ends at the count or at the first foreign tag, whichever comes first, and
// neither is an error. With a count of 2 at position 0 the first block starts at 4 + 4 * 2 = 12.
TResult<std::vector<FModelTexture>> ParseGearTextureList(FByteSpan bytes, std::uint64_t position)
{
    const std::uint64_t size = bytes.size();
    if (!RangeInside(size, position, 4))
        return FError("the gear's texture list lies past its file");
    const std::uint64_t count = LoadU32Le(bytes.data() + position);
    // The console skips the count's values in 32 bits, so a count of 0x40000000 would wrap its first
    // block back onto them; taken in 64 bits such a start lies past the file.
    std::uint64_t at = position + 4 + 4 * count;
    // Nothing is reserved from the count, which is just a number in the file at this point; the
    // list grows with blocks whose bytes were found present.
    std::vector<FModelTexture> textures;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // Room for a full block header is demanded before the tag is looked at, so a block that
        // merely ends the list needs its 16 bytes too.
        if (!RangeInside(size, at, 16))
            return FError("the gear's texture list runs past its file");
        const std::uint32_t tag = LoadU32Le(bytes.data() + at);
        if (tag != GearTextureTag::Image && tag != GearTextureTag::Palette)
            break;
        FModelTexture texture;
        texture.PlaceSelector = tag == GearTextureTag::Palette ? 1 : 0;
        texture.X = I16At(bytes, at + 4);
        texture.Y = I16At(bytes, at + 6);
        texture.OffsetX = I16At(bytes, at + 8);
        texture.OffsetY = I16At(bytes, at + 10);
        texture.Width = I16At(bytes, at + 12);
        texture.Height = I16At(bytes, at + 14);
        // Both sides are tested before the multiplication, because a negative one would turn into
        // a huge unsigned number. A block without texels stays in the list and takes up its 16
        // header bytes alone. A 16 x 2 image has 32 texels or 64 bytes, so the next block starts
        // 80 bytes on.
        const std::uint64_t texels = texture.Width > 0 && texture.Height > 0
                                         ? std::uint64_t(texture.Width) * std::uint64_t(texture.Height)
                                         : 0;
        if (!RangeInside(size, at + 16, 2 * texels))
            return FError("a gear's texture block runs past its file");
        texture.Texels.resize(texels);
        for (std::uint64_t t = 0; t < texels; ++t)
            texture.Texels[t] = LoadU16Le(bytes.data() + at + 16 + 2 * t);
        textures.push_back(std::move(texture));
        at += 16 + 2 * texels;
    }
    return textures;
}

// The list carries no count, so the ending entry is required and reaching the file's end first is
// an error. With 3 parts, entry 0x00000002 is a bone drawing part 2 under entry 0, while
// 0x00010003 names part 3 and ends the list.
TResult<std::vector<std::uint32_t>> ParseGearSkeleton(FByteSpan bytes, std::uint64_t position,
                                                      std::uint64_t partCount)
{
    std::vector<std::uint32_t> entries;
    for (std::uint64_t at = position;; at += 4)
    {
        if (!RangeInside(bytes.size(), at, 4))
            return FError("the gear's skeleton runs past its file");
        const std::uint32_t entry = LoadU32Le(bytes.data() + at);
        const std::uint16_t part = GearSkeletonPart(entry);
        const std::uint16_t parent = GearSkeletonParent(entry);
        if (part != 0xFFFF && part >= partCount)
        {
            // A list that ends at once is refused, so a successful result holds at least one
            // entry.
            if (entries.empty())
                return FError("the gear has no bones");
            return entries;
        }
        // The console reads entries to the file's end, but a model keeps a bone's parent in signed 16
        // bits with a root bone in front: past this a parent turns negative.
        if (entries.size() >= MaxGearSkeletonEntries)
            return FError("the gear's skeleton has more bones than a model can hold");
        // A parent must be an entry already read: with two entries kept, parents 0 and 1 pass and
        // 2 fails. The first entry therefore has no parent, loops cannot arise, and one forward
        // pass meets parents before their children.
        if (parent != GearNoParent && parent >= entries.size())
            return FError("a gear's bone comes before its parent");
        entries.push_back(entry);
    }
}

// Writes straight into the pack, so after an error it may hold the header and some of the
// descriptions, and the caller has to discard it. The pack should come in without descriptions, as
// new ones are appended and must match the meshes by index.
FOptionalError ParseGearHeader(FByteSpan bytes, std::uint64_t position, FGearModelPack& pack)
{
    const std::uint64_t size = bytes.size();
    if (!RangeInside(size, position, FGearModelHeader::Bytes))
        return FError("the gear's header runs past its file");
    const std::uint8_t* header = bytes.data() + position;
    FGearModelHeader& values = pack.Header;
    values.Value = LoadI16Le(header + 2);
    values.HalfWidth = LoadI16Le(header + 4);
    values.HalfDepth = LoadI16Le(header + 6);
    values.ModelScale = LoadI16Le(header + 8);
    values.DefaultRecord = header[10];
    values.Flags = LoadI16Le(header + 12);
    values.TrailCount = header[14];
    values.TextureAnimationCount = header[16];
    values.ClothCount = header[18];

    // Descriptions have no fixed stride: the spheres of one lie before the next. One with 2
    // spheres takes 36 + 2 * 10 = 56 bytes, so the next start is known once its spheres are read.
    std::uint64_t at = position + FGearModelHeader::Bytes;
    for (std::uint32_t cloth = 0; cloth < values.ClothCount; ++cloth)
    {
        if (!RangeInside(size, at, FGearClothDescription::Bytes))
            return FError("a gear's cloth description runs past its file");
        FGearClothDescription description;
        description.Bone = I16At(bytes, at);
        description.Pull = I16At(bytes, at + 2);
        description.Scale = I16At(bytes, at + 4);
        description.OffsetX = I16At(bytes, at + 6);
        description.OffsetY = I16At(bytes, at + 8);
        description.OffsetZ = I16At(bytes, at + 10);
        description.TextureX = I16At(bytes, at + 12);
        description.TextureY = I16At(bytes, at + 14);
        description.USpan = I16At(bytes, at + 16);
        description.VSpan = I16At(bytes, at + 18);
        description.ClutX = I16At(bytes, at + 20);
        // Colour components sit two bytes apart and the byte after each is skipped: A is at 22, 24
        // and 26, B at 28, 30 and 32.
        for (std::size_t c = 0; c < 3; ++c)
        {
            description.ColourA[c] = bytes[at + 22 + 2 * c];
            description.ColourB[c] = bytes[at + 28 + 2 * c];
        }
        description.SphereCount = I16At(bytes, at + 34);
        at += FGearClothDescription::Bytes;
        for (std::int32_t sphere = 0; sphere < description.SphereCount; ++sphere)
        {
            if (!RangeInside(size, at, FGearClothDescription::SphereBytes))
                return FError("a gear's cloth spheres run past its file");
            description.Spheres.push_back(FGearClothSphere{I16At(bytes, at), I16At(bytes, at + 2),
                                                           I16At(bytes, at + 4), I16At(bytes, at + 6),
                                                           I16At(bytes, at + 8)});
            at += FGearClothDescription::SphereBytes;
        }
        pack.ClothDescriptions.push_back(std::move(description));
    }
    return std::nullopt;
}

// The arrays lie back to back with no offsets between them, so the position has to be carried
// through them in file order.
TResult<FGearClothMesh> ParseGearCloth(FByteSpan bytes, std::uint64_t position)
{
    const std::uint64_t size = bytes.size();
    if (!RangeInside(size, position, 4))
        return FError("a gear's cloth lies past its file");
    const std::uint64_t anchors = LoadU16Le(bytes.data() + position);
    FGearClothMesh mesh;
    mesh.QuadCount = LoadU16Le(bytes.data() + position + 2);
    // Anchors (6 bytes each), strand lengths (2 each) and the segment total.
    if (!RangeInside(size, position + 4, 8 * anchors + 2))
        return FError("a gear's cloth runs past its file");
    std::uint64_t at = position + 4;
    mesh.Anchors.reserve(anchors);
    for (std::uint64_t i = 0; i < anchors; ++i, at += 6)
        mesh.Anchors.push_back(FShortVector{I16At(bytes, at), I16At(bytes, at + 2), I16At(bytes, at + 4)});
    // Up to 65,535 strands of up to 65,535 segments: the sum is taken in 64 bits.
    std::uint64_t strandSum = 0;
    mesh.StrandLengths.reserve(anchors);
    for (std::uint64_t i = 0; i < anchors; ++i, at += 2)
    {
        mesh.StrandLengths.push_back(LoadU16Le(bytes.data() + at));
        strandSum += mesh.StrandLengths.back();
    }
    // Strands of 3, 4 and 2 segments need a total of 9, followed by 27 bytes: 18 of lengths and 9
    // of values. The total has 16 bits, so strands adding up to more than 65,535 cannot match and
    // are refused.
    const std::uint64_t total = LoadU16Le(bytes.data() + at);
    at += 2;
    if (total != strandSum || !RangeInside(size, at, 3 * total))
        return FError("a gear's cloth has a link count its columns do not add up to");
    mesh.SegmentLengths.reserve(total);
    for (std::uint64_t i = 0; i < total; ++i)
        mesh.SegmentLengths.push_back(LoadU16Le(bytes.data() + at + 2 * i));
    const std::uint8_t* values = bytes.data() + at + 2 * total;
    mesh.SegmentValues.assign(values, values + total);
    return mesh;
}

TResult<FGearModelPack> ParseGearModelPack(FByteSpan bytes)
{
    TResult<std::vector<std::uint32_t>> sections = ReadSectionContainer(bytes, 0, "model pack");
    if (!sections)
        return std::move(sections).Error();
    // Section 2's start serves as the end of the parts. Were it the lower of the two, the length
    // subtraction below would wrap to a huge number.
    if (sections->size() < 4 || (*sections)[2] < (*sections)[1])
        return FError("a gear's model pack lacks its textures, parts, skeleton or header");

    FGearModelPack pack;
    TResult<std::vector<FModelTexture>> textures = ParseGearTextureList(bytes, (*sections)[0]);
    if (!textures)
        return std::move(textures).Error();
    pack.Textures = std::move(*textures);

    // The model reader gets the parts' bytes alone, so its positions count from the section's
    // start, unlike those of the gear readers.
    TResult<FMdlModel> parts = ReadMdlModel(bytes.subspan((*sections)[1], (*sections)[2] - (*sections)[1]));
    if (!parts)
        return std::move(parts).Error();
    pack.Parts = std::move(*parts);

    TResult<std::vector<std::uint32_t>> skeleton =
        ParseGearSkeleton(bytes, (*sections)[2], pack.Parts.size());
    if (!skeleton)
        return std::move(skeleton).Error();
    pack.Skeleton = std::move(*skeleton);

    // Read against the whole file, so that the entries can be used below as absolute positions.
    TResult<std::vector<std::uint32_t>> header =
        ReadSectionContainer(bytes, (*sections)[3], "header container");
    if (!header)
        return std::move(header).Error();
    if (FOptionalError error = ParseGearHeader(bytes, (*header)[0], pack))
        return std::move(*error);
    // Entry 0 is the header, hence the one extra: 2 cloths need 3 entries. Further entries are
    // ignored.
    if (header->size() < std::uint64_t{pack.Header.ClothCount} + 1)
        return FError("a gear's header container lacks a mesh for each cloth");
    for (std::size_t cloth = 0; cloth < pack.Header.ClothCount; ++cloth)
    {
        TResult<FGearClothMesh> mesh = ParseGearCloth(bytes, (*header)[cloth + 1]);
        if (!mesh)
            return std::move(mesh).Error();
        // Meshes are added in the order of the descriptions, so the same index in both lists means
        // the same cloth.
        pack.ClothMeshes.push_back(std::move(*mesh));
    }
    return pack;
}

} // namespace Varnoth
