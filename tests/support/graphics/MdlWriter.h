#pragma once

// MDL models built in code for tests, fuzz seeds and benchmarks: parts with their vertices, normals,
// primitive groups (indices and packet data, led by texture words where asked) and MIMe keys and resets,
// models of parts and model lists. Each field that a broken file gets wrong can be written as given.
//
// The layout it writes: a part's header, then its vertices, normals, primitive groups, packet source and
// MIMe data (keys, reset count and offset, the delta lists, the reset list); a model's header and part
// headers, then each part's data in order; a list's count and offsets, then the models.

#include "core/base/Bytes.h"
#include "core/graphics/Mdl.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

struct FMdlPrimitiveSpec
{
    std::array<std::uint16_t, 4> Indices{};
    FBytes Data = {};                             // the kind's packet data; missing bytes are written 0
    std::vector<std::uint32_t> TextureWords = {}; // written before the data
};

struct FMdlGroupSpec
{
    std::uint8_t Kind = 0;
    std::vector<FMdlPrimitiveSpec> Primitives = {};
    std::optional<std::int16_t> CountWord = std::nullopt;
};

struct FMdlMimeSpec
{
    std::vector<std::vector<FMdlDelta>> VertexDeltas = {}; // one list per key
    std::vector<std::vector<FMdlDelta>> NormalDeltas = {}; // written when the part's flag bit 4 is set
    std::vector<std::uint16_t> Resets = {};
    std::optional<std::uint32_t> KeyCountWord = std::nullopt;
    std::optional<std::uint32_t> ResetCountWord = std::nullopt;
};

struct FMdlPartSpec
{
    std::uint8_t Flags = 0;
    std::vector<FShortVector> Vertices = {};
    std::optional<std::vector<FShortVector>> Normals =
        std::nullopt; // none: the normal offset is the vertices'
    std::vector<FMdlGroupSpec> Groups = {};
    std::optional<FMdlMimeSpec> Mime = std::nullopt;
    FShortVector BoundsMin = {};
    FShortVector BoundsMax = {};
    std::int32_t LightData = 1;
    // Fields as written, for broken parts.
    std::optional<std::uint16_t> VertexCountWord = std::nullopt;
    std::optional<std::uint16_t> GroupCountWord = std::nullopt;
    std::optional<std::uint32_t> VertexOffset = std::nullopt;
    std::optional<std::uint32_t> NormalOffset = std::nullopt;
    std::optional<std::uint32_t> GroupOffset = std::nullopt;
    std::optional<std::uint32_t> PacketOffset = std::nullopt;
    std::optional<std::uint32_t> MimeOffset = std::nullopt;
};

struct FMdlModelSpec
{
    std::vector<FMdlPartSpec> Parts = {};
    std::uint8_t Flags = 0; // byte 4
    std::optional<std::uint32_t> PartCountWord = std::nullopt;
};

FBytes WriteMdlPart(const FMdlPartSpec& spec);
FBytes WriteMdlModel(const FMdlModelSpec& spec);
FBytes WriteMdlModelList(const std::vector<FBytes>& models);

// A part with one primitive of every kind 0-16 over four vertices with normals; textured kinds of 8 or 12
// bytes of data are led, the first time, by a texture-page and a CLUT word.
FMdlPartSpec EveryKindPart();

} // namespace Varnoth::Test
