#include "core/battledraw/MarkerModel.h"

#include "core/base/Bytes.h"
#include "core/disc/BootExecutable.h"

#include <limits>

namespace Varnoth
{

namespace
{

// The model's 12-byte header and its first 28-byte object entry; the entry's offsets count from the
// object table, which starts right after the header.
constexpr std::uint32_t HeaderBytes = 12;
constexpr std::uint32_t ObjectEntryBytes = 28;
constexpr std::uint64_t ObjectTable = std::uint64_t{MarkerModelAddress} + HeaderBytes;
constexpr std::size_t VertexOffsetAt = HeaderBytes + 0;
constexpr std::size_t VertexCountAt = HeaderBytes + 4;
constexpr std::size_t PrimitiveOffsetAt = HeaderBytes + 16;
constexpr std::size_t PrimitiveCountAt = HeaderBytes + 20;
constexpr std::uint64_t VertexBytes = 8;

// A primitive: its header (output length, input length in words, flag, mode), then its words.
constexpr std::uint32_t PrimitiveHeaderBytes = 4;
constexpr std::uint8_t NoLightFlag = 0x01;
constexpr std::uint8_t QuadOrTexturedModes = 0x0C;
constexpr std::uint8_t ShadingModes = 0x1C;
constexpr std::uint8_t GouraudTriangle = 0x10;
constexpr std::uint32_t GouraudBytes = 20;
constexpr std::uint32_t FlatBytes = 12;
constexpr std::size_t GouraudIndicesAt = 12;
constexpr std::size_t FlatIndicesAt = 4;
constexpr std::size_t ColourStride = 4;

constexpr std::string_view NoModel = "the executable holds no marker model";
constexpr std::string_view VerticesPast = "the marker model's vertices lie past the executable";
constexpr std::string_view PrimitivesPast = "the marker model's primitives lie past the executable";
constexpr std::string_view NotUnlitTriangle =
    "the marker model holds a primitive other than an unlit triangle";
constexpr std::string_view IndexPast = "a marker model's triangle names a vertex past its vertices";

// The bytes at a console address worked out in 64 bits; empty when any of them lies past 2^32 or outside
// the executable's text (a range of 0 bytes inside or at the end of the text is present).
bool ViewAt(const FBootExecutable& executable, std::uint64_t address, std::uint64_t length, FByteSpan& view)
{
    constexpr std::uint64_t AddressSpace = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    if (address >= AddressSpace || length > AddressSpace - address)
        return false;
    const auto start = static_cast<std::uint32_t>(address);
    const auto count = static_cast<std::uint32_t>(length);
    if (!executable.Contains(start, count))
        return false;
    view = executable.View(start, count);
    return view.size() == length;
}

} // namespace

TResult<FMarkerModel> LoadMarkerModel(const FBootExecutable& executable)
{
    FByteSpan head;
    if (!ViewAt(executable, MarkerModelAddress, HeaderBytes + ObjectEntryBytes, head))
        return FError(std::string(NoModel));

    // The vertices: x, y and z of each, its fourth word dropped.
    const std::uint32_t vertexCount = LoadU32Le(head.data() + VertexCountAt);
    FByteSpan vertices;
    if (!ViewAt(executable, ObjectTable + LoadU32Le(head.data() + VertexOffsetAt), VertexBytes * vertexCount,
                vertices))
        return FError(std::string(VerticesPast));
    FMarkerModel model;
    model.Vertices.reserve(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v)
    {
        const std::uint8_t* at = vertices.data() + VertexBytes * v;
        model.Vertices.push_back({static_cast<std::int16_t>(LoadU16Le(at)),
                                  static_cast<std::int16_t>(LoadU16Le(at + 2)),
                                  static_cast<std::int16_t>(LoadU16Le(at + 4))});
    }

    // The primitives, each read before it is kept: their count alone reserves nothing.
    const std::uint32_t primitiveCount = LoadU32Le(head.data() + PrimitiveCountAt);
    std::uint64_t address = ObjectTable + LoadU32Le(head.data() + PrimitiveOffsetAt);
    for (std::uint32_t p = 0; p < primitiveCount; ++p)
    {
        FByteSpan header;
        if (!ViewAt(executable, address, PrimitiveHeaderBytes, header))
            return FError(std::string(PrimitivesPast));
        const std::uint8_t inputWords = header[1];
        const std::uint8_t flag = header[2];
        const std::uint8_t mode = header[3];
        if ((mode & QuadOrTexturedModes) != 0 || (flag & NoLightFlag) == 0)
            return FError(std::string(NotUnlitTriangle));
        const bool gouraud = (mode & ShadingModes) == GouraudTriangle;
        FByteSpan body;
        if (!ViewAt(executable, address + PrimitiveHeaderBytes, gouraud ? GouraudBytes : FlatBytes, body))
            return FError(std::string(PrimitivesPast));

        FMarkerTriangle triangle;
        triangle.Mode = mode;
        const std::size_t indices = gouraud ? GouraudIndicesAt : FlatIndicesAt;
        for (std::size_t k = 0; k < triangle.Indices.size(); ++k)
        {
            const std::uint16_t index = LoadU16Le(body.data() + indices + 2 * k);
            if (index >= vertexCount)
                return FError(std::string(IndexPast));
            triangle.Indices[k] = index;
            const std::uint8_t* colour = body.data() + (gouraud ? ColourStride * k : 0);
            triangle.Colours[k] = {colour[0], colour[1], colour[2]};
        }
        model.Triangles.push_back(triangle);
        address += PrimitiveHeaderBytes + std::uint64_t{4} * inputWords;
    }
    return model;
}

} // namespace Varnoth
