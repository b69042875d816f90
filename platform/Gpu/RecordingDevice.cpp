/*
 * Stands in for a graphics device by keeping textures as byte arrays in memory and writing down
 * the calls it receives. Creating, updating, clearing, copying, resolving and reading textures
 * work on real bytes, while draws and stretches leave pixels alone and are just recorded. One
 * mutex guards the texture and buffer maps, the handle counter and both records. Operations change
 * the maps under the lock, release it, and then call Note, which takes the lock again.
 */
#include "platform/Gpu/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace Varnoth::Gpu
{

// The body runs before the members are destroyed, so the maps, the records and the mutex still
// exist while DetachObjects works.
FRecordingDevice::~FRecordingDevice()
{
    DetachObjects();
}

// Locks Mutex itself, so callers close their own locked block first. Because the change and its
// entry are locked separately, entries from two threads may stand in another order than their
// changes.
void FRecordingDevice::Note(std::string kind, std::string name, std::string detail)
{
    std::lock_guard lock(Mutex);
    Record->push_back({std::move(kind), std::move(name), std::move(detail)});
}

// A null name is recorded as empty text, since a std::string must not be built from a null
// pointer.
void FRecordingDevice::BeginCommand(const char* name)
{
    Note("command", name ? name : "");
}

// Returns a copy taken under the lock, so later calls do not alter what the caller holds.
std::vector<FRecordedCall> FRecordingDevice::Calls() const
{
    std::lock_guard lock(Mutex);
    return *Record;
}

// Holds the full state of each draw in order; Calls has a one-line entry for the same draw.
std::vector<FRecordedDraw> FRecordingDevice::Draws() const
{
    std::lock_guard lock(Mutex);
    return DrawRecord;
}

// Counts textures created and not yet destroyed; buffers and shaders do not enter into it.
std::size_t FRecordingDevice::LiveTextures() const
{
    std::lock_guard lock(Mutex);
    return Textures.size();
}

// An unknown or already destroyed handle returns early and leaves no entry. The name is copied out
// before the erase, because the entry is written once the texture is gone.
void FRecordingDevice::DestroyTexture(std::uint32_t handle) noexcept
{
    std::string name;
    {
        std::lock_guard lock(Mutex);
        const auto it = Textures.find(handle);
        if (it == Textures.end())
            return;
        name = it->second.Name;
        Textures.erase(it);
    }
    Note("destroy texture", name);
}

void FRecordingDevice::DestroyBuffer(std::uint32_t handle) noexcept
{
    std::string name;
    {
        std::lock_guard lock(Mutex);
        // For an unknown handle the lookup inserts an empty name, which the next line removes
        // again; unlike DestroyTexture, an entry with an empty name is still recorded.
        name = BufferNames[handle];
        BufferNames.erase(handle);
    }
    Note("destroy buffer", name);
}

// DoCompileShader stores nothing under its handle, so there is nothing to free.
void FRecordingDevice::DestroyShader(std::uint32_t handle) noexcept
{
    (void)handle;
}

// Keeps one level and one value a texel, with array layers stacked as further rows. A 4 x 2
// R16Uint texture of 3 layers has a pitch of 4 * 2 = 8 bytes and 2 * 3 = 6 rows, 48 bytes in all,
// zero unless data is given.
TResult<std::uint32_t> FRecordingDevice::DoCreateTexture(const FGpuTextureDesc& desc,
                                                         const FTextureData* data)
{
    FMemoryTexture texture;
    texture.Name = desc.Name;
    texture.BytesPerTexel = BytesPerTexel(desc.Format);
    texture.Pitch = static_cast<std::uint64_t>(desc.Extent.X) * texture.BytesPerTexel;
    const std::uint64_t rows = static_cast<std::uint64_t>(desc.Extent.Y) * desc.ArraySize;
    texture.Bytes.assign(static_cast<std::size_t>(texture.Pitch * rows), 0);
    // Source rows lie data->Pitch apart and may be padded; just the texture's own pitch is copied
    // from each. The data must hold the rows of every layer, one layer after another.
    if (data)
        for (std::uint64_t r = 0; r < rows; ++r)
            std::memcpy(texture.Bytes.data() + r * texture.Pitch, data->Bytes.data() + r * data->Pitch,
                        static_cast<std::size_t>(texture.Pitch));
    std::uint32_t handle = 0;
    {
        std::lock_guard lock(Mutex);
        // Textures, buffers and shaders draw from the same counter, so a texture and a buffer do
        // not share a number.
        handle = NextHandle++;
        Textures.emplace(handle, std::move(texture));
    }
    Note("create texture", desc.Name,
         JoinText(desc.Extent.X, " x ", desc.Extent.Y, " ", PixelFormatName(desc.Format),
                  desc.Samples > 1 ? JoinText(" ", desc.Samples, " samples") : std::string(),
                  data ? " with data" : ""));
    return handle;
}

// Writes to the first layer. The region must fit the texture and the source must reach the end of
// its last row, as the copy relies on these numbers alone. With 4-byte texels, a width of 3 and a
// pitch of 16, each row copies 12 bytes and skips 4.
FOptionalError FRecordingDevice::DoUpdateTexture2D(FGpuTexture& texture, const FUpdateTextureRegion2D& region,
                                                   std::uint64_t pitch, std::span<const std::uint8_t> source)
{
    {
        std::lock_guard lock(Mutex);
        FMemoryTexture& memory = Textures.at(texture.GetHandle());
        const std::size_t row = static_cast<std::size_t>(region.Width) * memory.BytesPerTexel;
        for (std::uint32_t r = 0; r < region.Height; ++r)
            std::memcpy(memory.Bytes.data() + (region.DestinationY + r) * memory.Pitch +
                            std::uint64_t{region.DestinationX} * memory.BytesPerTexel,
                        source.data() + r * pitch, row);
    }
    Note("update texture", texture.GetDesc().Name,
         JoinText(region.DestinationX, ", ", region.DestinationY, " ", region.Width, " x ", region.Height,
                  " pitch ", pitch));
    return std::nullopt;
}

// Returns the rows packed without padding, and records no entry. For R16Uint at a pitch of 16, the
// rectangle (1, 1) to (3, 4) gives rows of 4 bytes, 12 in all, starting at byte 1 * 16 + 1 * 2 =
// 18.
TResult<std::vector<std::uint8_t>> FRecordingDevice::DoReadTexture(const FGpuTexture& texture,
                                                                   const FIntRect& rect)
{
    std::lock_guard lock(Mutex);
    const FMemoryTexture& memory = Textures.at(texture.GetHandle());
    const std::size_t row = static_cast<std::size_t>(rect.Width()) * memory.BytesPerTexel;
    std::vector<std::uint8_t> bytes(row * static_cast<std::size_t>(rect.Height()));
    for (std::int32_t r = 0; r < rect.Height(); ++r)
        std::memcpy(bytes.data() + static_cast<std::size_t>(r) * row,
                    memory.Bytes.data() + static_cast<std::uint64_t>(rect.Min.Y + r) * memory.Pitch +
                        static_cast<std::uint64_t>(rect.Min.X) * memory.BytesPerTexel,
                    row);
    return bytes;
}

TResult<std::uint32_t> FRecordingDevice::DoCreateBuffer(const FGpuBufferDesc& desc,
                                                        std::span<const std::uint8_t> data)
{
    std::uint32_t handle = 0;
    {
        std::lock_guard lock(Mutex);
        handle = NextHandle++;
        // Only the name is kept, for the entry written on destruction; the contents are not
        // stored.
        BufferNames[handle] = desc.Name;
    }
    Note("create buffer", desc.Name, JoinText(desc.Bytes, " bytes", data.empty() ? "" : " with data"));
    return handle;
}

// Clears the rectangle in every layer of the texture. A clear of the full extent is recorded with
// an empty detail, a partial one with its corners.
FOptionalError FRecordingDevice::DoClearTexture(FGpuTexture& texture, const FClearValue& value,
                                                const FIntRect& rect)
{
    const FGpuTextureDesc& desc = texture.GetDesc();
    const bool whole = rect == FIntRect{{0, 0}, desc.Extent};
    {
        std::lock_guard lock(Mutex);
        FMemoryTexture& memory = Textures.at(texture.GetHandle());
        // Integer textures of one channel take the red value; others are cleared to zero bytes here.
        const auto word = static_cast<std::uint32_t>(value.Colour[0]);
        // The limit of 4 bytes also keeps the copy below from reading past the 32-bit word.
        const bool integer = IsIntegerFormat(desc.Format) && memory.BytesPerTexel <= 4;
        const std::uint64_t rows = static_cast<std::uint64_t>(desc.Extent.Y) * desc.ArraySize;
        for (std::uint64_t r = 0; r < rows; ++r)
        {
            // Turns the stacked row into a row within its layer: at height 4, row 5 is row 1 of
            // the second layer. A height of 0 gives no rows, so the remainder never divides by
            // zero.
            const auto y = static_cast<std::int32_t>(r % static_cast<std::uint64_t>(desc.Extent.Y));
            if (y < rect.Min.Y || y >= rect.Max.Y)
                continue;
            std::uint8_t* row = memory.Bytes.data() + r * memory.Pitch;
            for (std::int32_t x = rect.Min.X; x < rect.Max.X; ++x)
            {
                std::uint8_t* texel = row + static_cast<std::uint64_t>(x) * memory.BytesPerTexel;
                if (integer)
                    std::memcpy(texel, &word, memory.BytesPerTexel);
                else
                    std::fill(texel, texel + memory.BytesPerTexel, std::uint8_t{0});
            }
        }
    }
    Note("clear texture", desc.Name,
         whole ? std::string()
               : JoinText("(", rect.Min.X, ", ", rect.Min.Y, ") to (", rect.Max.X, ", ", rect.Max.Y, ")"));
    return std::nullopt;
}

// Positions and size are in texels, and the row length comes from the source's texel size, so both
// textures need texels of equal size. The memmove allows a source row to overlap its destination
// row, as can happen when both are the same texture.
FOptionalError FRecordingDevice::DoCopyTexture(const FGpuTexture& source, FGpuTexture& destination,
                                               const FTextureCopy& copy)
{
    {
        std::lock_guard lock(Mutex);
        const FMemoryTexture& from = Textures.at(source.GetHandle());
        FMemoryTexture& to = Textures.at(destination.GetHandle());
        const std::size_t row = static_cast<std::size_t>(copy.Size.X) * from.BytesPerTexel;
        for (std::int32_t r = 0; r < copy.Size.Y; ++r)
            std::memmove(
                to.Bytes.data() + static_cast<std::uint64_t>(copy.DestinationPosition.Y + r) * to.Pitch +
                    static_cast<std::uint64_t>(copy.DestinationPosition.X) * to.BytesPerTexel,
                from.Bytes.data() + static_cast<std::uint64_t>(copy.SourcePosition.Y + r) * from.Pitch +
                    static_cast<std::uint64_t>(copy.SourcePosition.X) * from.BytesPerTexel,
                row);
    }
    Note("copy texture", destination.GetDesc().Name, source.GetDesc().Name);
    return std::nullopt;
}

// Reading the destination afterwards gives the bytes it had before.
FOptionalError FRecordingDevice::DoStretchTexture(const FGpuTexture& source, FGpuTexture& destination,
                                                  const FTextureStretch& stretch)
{
    // Drawn nowhere, as draws are.
    const FIntRect& from = stretch.Source;
    const FIntRect& to = stretch.Destination;
    Note("stretch texture", destination.GetDesc().Name,
         JoinText(source.GetDesc().Name, " (", from.Min.X, ", ", from.Min.Y, ") to (", from.Max.X, ", ",
                  from.Max.Y, ") into (", to.Min.X, ", ", to.Min.Y, ") to (", to.Max.X, ", ", to.Max.Y, ")",
                  stretch.Filter == ESamplerFilter::Bilinear ? " bilinear" : " point"));
    return std::nullopt;
}

FOptionalError FRecordingDevice::DoResolveTexture(const FGpuTexture& source, FGpuTexture& destination)
{
    // A multisampled texture is kept as one value a texel, which the resolve copies.
    {
        std::lock_guard lock(Mutex);
        const FMemoryTexture& from = Textures.at(source.GetHandle());
        FMemoryTexture& to = Textures.at(destination.GetHandle());
        // Replaces the whole array while the destination keeps its own pitch, so both textures
        // must agree in extent, layers and texel size.
        to.Bytes = from.Bytes;
    }
    Note("resolve texture", destination.GetDesc().Name, source.GetDesc().Name);
    return std::nullopt;
}

// Succeeds for any source, since nothing is compiled, and leaves no entry in the record.
TResult<std::uint32_t> FRecordingDevice::DoCompileShader(EShaderStage stage, const std::string& label,
                                                         const std::string& source)
{
    (void)stage;
    (void)source;
    std::lock_guard lock(Mutex);
    (void)label;
    return NextHandle++;
}

// Stores names instead of texture and buffer pointers, so a recorded draw stays readable after
// those objects are destroyed. Both shaders must be set, as their labels are read without a test.
FOptionalError FRecordingDevice::DoDraw(const FDrawCall& draw)
{
    std::string targets;
    for (const FGpuTexture* target : draw.ColourTargets)
        if (target)
            targets += (targets.empty() ? "" : ", ") + target->GetDesc().Name;
    FRecordedDraw recorded;
    recorded.VertexShader = draw.VertexShader->GetLabel();
    recorded.PixelShader = draw.PixelShader->GetLabel();
    // Empty slots are skipped, so targets A, none, B are recorded as A, B and the slot numbers are
    // lost.
    for (const FGpuTexture* target : draw.ColourTargets)
        if (target)
            recorded.Targets.push_back(target->GetDesc().Name);
    recorded.Viewport = draw.Viewport;
    recorded.ScissorEnabled = draw.ScissorEnabled;
    recorded.Scissor = draw.Scissor;
    recorded.Blend = draw.Blend;
    recorded.DepthStencil = draw.DepthStencil;
    recorded.Rasterizer = draw.Rasterizer;
    recorded.StencilReference = draw.StencilReference;
    recorded.FirstVertex = draw.FirstVertex;
    recorded.VertexCount = draw.VertexCount;
    recorded.InstanceCount = draw.InstanceCount;
    recorded.RangeBase = draw.RangeBase;
    // Unlike targets, an empty binding is kept with its unit and an empty name, which shows that
    // the unit was bound to nothing.
    for (const FTextureBinding& binding : draw.Textures)
        recorded.Textures.emplace_back(binding.Unit,
                                       binding.Texture ? binding.Texture->GetDesc().Name : std::string());
    for (const FBufferBinding& binding : draw.Buffers)
        recorded.Buffers.emplace_back(binding.Binding,
                                      binding.Buffer ? binding.Buffer->GetDesc().Name : std::string());
    recorded.UniformBlocks = draw.UniformBlocks;
    {
        std::lock_guard lock(Mutex);
        DrawRecord.push_back(std::move(recorded));
    }
    Note("draw", draw.PixelShader->GetLabel(),
         JoinText(targets, " (", draw.Viewport.Min.X, ", ", draw.Viewport.Min.Y, ") to (",
                  draw.Viewport.Max.X, ", ", draw.Viewport.Max.Y, ")"));
    return std::nullopt;
}

} // namespace Varnoth::Gpu
