/*
 * Stands between callers and a GPU backend: each public operation checks its arguments on the CPU
 * and returns an error value at the first failed check, and only then hands over to the backend's
 * matching Do function. Creation wraps the handle that comes back in a shared object, which
 * carries a link to the device and gives the handle back when its last owner lets go. That link is
 * shared by the device and its objects, so an object may outlive the device. The checks lean on
 * one another: the arithmetic on contents, updates and rectangles expects a description that
 * already passed the creation check.
 */
#include "platform/Gpu/GpuDevice.h"

#include <cstdint>

namespace Varnoth::Gpu
{

// Runs when the last reference goes. The link itself stays alive through this object's share of
// it, so testing its device pointer is valid even after the device is destroyed; a null pointer
// there means the handle is simply dropped.
FGpuTexture::~FGpuTexture()
{
    if (Link && Link->Device)
        Link->Device->DestroyTexture(Handle);
}

FGpuBuffer::~FGpuBuffer()
{
    if (Link && Link->Device)
        Link->Device->DestroyBuffer(Handle);
}

FGpuShader::~FGpuShader()
{
    if (Link && Link->Device)
        Link->Device->DestroyShader(Handle);
}

// Only the address of the device is stored here, and no virtual function is called through it,
// since the derived backend is not constructed yet at this point.
IGpuDevice::IGpuDevice() : ObjectLink(std::make_shared<FGpuObjectLink>(this)) {}

// The derived backend is already destroyed when this body runs, so its Destroy functions can no
// longer be called. Clearing the link here keeps objects that live on from calling into a dead
// device. It does no harm if the backend has detached earlier in its own destructor.
IGpuDevice::~IGpuDevice()
{
    DetachObjects();
}

// One write reaches every texture, buffer and shader at once, because they all hold the same link
// object and not a device pointer of their own.
void IGpuDevice::DetachObjects() noexcept
{
    ObjectLink->Device = nullptr;
}

// Decides whether a texture can exist at all. What it refuses here the later checks take for
// granted: a nonzero texel size, a positive extent and at least one layer.
FOptionalError CheckTextureDesc(const FGpuTextureDesc& desc, std::int32_t maxTextureSize)
{
    // Must come before any use of the texel size: CheckTextureUpdate takes a remainder by it,
    // which would divide by zero.
    if (BytesPerTexel(desc.Format) == 0)
        return MakeError("texture ", desc.Name, " has no pixel format");
    // The extent is signed, so negative sizes are caught here too, before other checks cast it to
    // an unsigned 64-bit number, where -1 would turn into a huge size.
    if (desc.Extent.X <= 0 || desc.Extent.Y <= 0)
        return MakeError("texture ", desc.Name, " of ", desc.Extent.X, " x ", desc.Extent.Y,
                         " texels is empty");
    if (desc.Extent.X > maxTextureSize || desc.Extent.Y > maxTextureSize)
        return MakeError("texture ", desc.Name, " of ", desc.Extent.X, " x ", desc.Extent.Y,
                         " texels is larger than the device's largest of ", maxTextureSize);
    if (desc.Mips != 1 || desc.Depth != 1)
        return MakeError("texture ", desc.Name, " asks for ", desc.Mips, " levels and depth ", desc.Depth,
                         "; only one level of depth 1 is made");
    if (desc.ArraySize == 0 || desc.ArraySize > 2048)
        return MakeError("texture ", desc.Name, " asks for ", desc.ArraySize, " layers, not 1 to 2048");
    if (desc.Samples != 1 && desc.Samples != 2 && desc.Samples != 4 && desc.Samples != 8)
        return MakeError("texture ", desc.Name, " asks for ", desc.Samples, " samples, not 1, 2, 4 or 8");
    if (desc.Samples > 1 && desc.IsLayered())
        return MakeError("texture ", desc.Name, " cannot be multisampled and layered at once");
    return std::nullopt;
}

// Checks that the first contents cover the whole texture. For example, 4 x 3 texels of 4 bytes
// with a pitch of 20 have rows of 16 bytes and need 20 * 2 + 16 = 56 bytes.
FOptionalError CheckTextureData(const FGpuTextureDesc& desc, const FTextureData& data)
{
    const std::uint64_t row = static_cast<std::uint64_t>(desc.Extent.X) * BytesPerTexel(desc.Format);
    // The layers follow one another at the same pitch with no gap between them, so 2 layers of 3
    // rows count as 6 rows.
    const std::uint64_t rows = static_cast<std::uint64_t>(desc.Extent.Y) * desc.ArraySize;
    if (desc.Samples > 1)
        return MakeError("texture ", desc.Name, " is multisampled and takes no contents");
    if (data.Pitch < row)
        return MakeError("texture ", desc.Name, " contents have rows of ", data.Pitch, " bytes, short of ",
                         row);
    // The last row needs only its texels, not the padding after them. Taking 1 from the row count
    // relies on a checked description; zero rows would wrap around.
    const std::uint64_t needed = data.Pitch * (rows - 1) + row;
    if (data.Bytes.size() < needed)
        return MakeError("texture ", desc.Name, " contents hold ", data.Bytes.size(), " bytes of the ",
                         needed, " its ", rows, " rows need");
    return std::nullopt;
}

FOptionalError CheckTextureUpdate(const FGpuTextureDesc& desc, const FUpdateTextureRegion2D& region,
                                  std::uint64_t pitch, std::uint64_t sourceBytes)
{
    if (desc.Samples > 1)
        return MakeError("texture ", desc.Name, " is multisampled and cannot be updated");
    // An empty region is refused and not ignored. This also keeps the height minus 1 further down
    // from wrapping around.
    if (region.Width == 0 || region.Height == 0)
        return MakeError("texture ", desc.Name, " update of ", region.Width, " x ", region.Height,
                         " is empty");
    // Widened before adding: in 32 bits a destination of 4294967295 with a width of 2 would wrap
    // to 1 and seem to lie inside the texture.
    const std::uint64_t right = std::uint64_t{region.DestinationX} + region.Width;
    const std::uint64_t bottom = std::uint64_t{region.DestinationY} + region.Height;
    if (right > static_cast<std::uint64_t>(desc.Extent.X) ||
        bottom > static_cast<std::uint64_t>(desc.Extent.Y))
        return MakeError("texture ", desc.Name, " update of ", region.Width, " x ", region.Height, " at (",
                         region.DestinationX, ", ", region.DestinationY, ") passes its ", desc.Extent.X,
                         " x ", desc.Extent.Y, " texels");
    const std::uint32_t bytes = BytesPerTexel(desc.Format);
    const std::uint64_t row = std::uint64_t{region.Width} * bytes;
    // The pitch must also be a whole number of texels, as OpenGL takes the row length of its
    // source in texels and not in bytes. With 4-byte texels a pitch of 16 can be expressed and one
    // of 18 cannot.
    if (pitch < row || pitch % bytes != 0)
        return MakeError("texture ", desc.Name, " update rows of ", pitch, " bytes do not hold ",
                         region.Width, " texels of ", bytes, " bytes");
    // As for first contents, the last row may stop at its final texel: 3 x 2 texels of 4 bytes at
    // a pitch of 16 need 16 + 12 = 28 bytes.
    const std::uint64_t needed = pitch * (region.Height - 1) + row;
    if (sourceBytes < needed)
        return MakeError("texture ", desc.Name, " update source holds ", sourceBytes, " bytes of the ",
                         needed, " its region needs");
    return std::nullopt;
}

// The maximum corner is exclusive: in a texture 64 texels wide, 60 to 64 is a valid span of four
// columns and 60 to 65 is not. Empty and reversed rectangles are errors as well, so the backend
// gets at least one texel.
FOptionalError CheckTextureRect(const FGpuTextureDesc& desc, const FIntRect& rect)
{
    if (rect.Min.X < 0 || rect.Min.Y < 0 || rect.Width() <= 0 || rect.Height() <= 0 ||
        rect.Max.X > desc.Extent.X || rect.Max.Y > desc.Extent.Y)
        return MakeError("texture ", desc.Name, " has no rectangle (", rect.Min.X, ", ", rect.Min.Y, ") to (",
                         rect.Max.X, ", ", rect.Max.Y, ") in its ", desc.Extent.X, " x ", desc.Extent.Y,
                         " texels");
    return std::nullopt;
}

// Checks run in an order that later ones depend on: the shaders come first because the other
// messages quote the pixel shader's label, and the targets come before the viewport and scissor,
// which are measured against their size.
FOptionalError CheckDraw(const FDrawCall& draw)
{
    if (!draw.VertexShader || !draw.PixelShader)
        return MakeError("draw has no ", draw.VertexShader ? "pixel" : "vertex", " shader");
    if (draw.VertexShader->GetStage() != EShaderStage::Vertex ||
        draw.PixelShader->GetStage() != EShaderStage::Pixel)
        return MakeError("draw of ", draw.PixelShader->GetLabel(), " has its shader stages swapped");
    if (draw.VertexCount == 0 || draw.InstanceCount == 0)
        return MakeError("draw of ", draw.PixelShader->GetLabel(), " has ", draw.VertexCount,
                         " vertices and ", draw.InstanceCount, " instances");
    // Holds the common size of the targets seen so far; it means nothing until anyTarget is set.
    FIntPoint targetSize{0, 0};
    bool anyTarget = false;
    for (const FGpuTexture* target : draw.ColourTargets)
    {
        // Slots may be left empty, also between used ones, so a draw can fill slots 0 and 2 only.
        if (!target)
            continue;
        const FGpuTextureDesc& desc = target->GetDesc();
        if (!(desc.Flags & TextureRenderTargetable))
            return MakeError("draw of ", draw.PixelShader->GetLabel(), " writes texture ", desc.Name,
                             ", which is no render target");
        if (anyTarget && !(desc.Extent == targetSize))
            return MakeError("draw of ", draw.PixelShader->GetLabel(), " writes targets of different sizes");
        targetSize = desc.Extent;
        anyTarget = true;
    }
    // A draw with a depth target and no colour is allowed; the depth target then supplies the size
    // for the checks below.
    if (draw.DepthTarget)
    {
        if (anyTarget && !(draw.DepthTarget->GetDesc().Extent == targetSize))
            return MakeError("draw of ", draw.PixelShader->GetLabel(), " has a depth target of another size");
        targetSize = draw.DepthTarget->GetDesc().Extent;
        anyTarget = true;
    }
    if (!anyTarget)
        return MakeError("draw of ", draw.PixelShader->GetLabel(), " has no render target");
    const FIntRect& v = draw.Viewport;
    if (v.Min.X < 0 || v.Min.Y < 0 || v.Width() <= 0 || v.Height() <= 0 || v.Max.X > targetSize.X ||
        v.Max.Y > targetSize.Y)
        return MakeError("draw of ", draw.PixelShader->GetLabel(), " has a viewport (", v.Min.X, ", ",
                         v.Min.Y, ") to (", v.Max.X, ", ", v.Max.Y, ") outside its ", targetSize.X, " x ",
                         targetSize.Y, " target");
    // Unlike the viewport, the scissor may have zero width or height, which is a valid way to draw
    // nothing. It is not looked at when the scissor is off.
    if (draw.ScissorEnabled)
    {
        const FIntRect& s = draw.Scissor;
        if (s.Min.X < 0 || s.Min.Y < 0 || s.Width() < 0 || s.Height() < 0 || s.Max.X > targetSize.X ||
            s.Max.Y > targetSize.Y)
            return MakeError("draw of ", draw.PixelShader->GetLabel(), " has a scissor rectangle (", s.Min.X,
                             ", ", s.Min.Y, ") to (", s.Max.X, ", ", s.Max.Y, ") outside its ", targetSize.X,
                             " x ", targetSize.Y, " target");
    }
    if (draw.RangeSource)
    {
        // With a base of 100, a first vertex of 6, 3 vertices and a stride of 16, the draw reads
        // vertices 106 to 108 and ends at byte 109 * 16 = 1744, so a buffer of exactly 1744 bytes
        // passes.
        const std::uint64_t first = std::uint64_t{draw.RangeBase} + draw.FirstVertex;
        const std::uint64_t end = (first + draw.VertexCount) * std::uint64_t{draw.RangeStride};
        // A stride of zero needs its own test, as it would make the end zero and let a range of
        // any length through.
        if (draw.RangeStride == 0 || end > draw.RangeSource->GetDesc().Bytes)
            return MakeError("draw of ", draw.PixelShader->GetLabel(), " reads vertices ", first, " to ",
                             first + draw.VertexCount, " of ", draw.RangeStride, " bytes past the ",
                             draw.RangeSource->GetDesc().Bytes, " bytes of buffer ",
                             draw.RangeSource->GetDesc().Name);
    }
    // A binding without a buffer is an error, whereas a texture binding may be left without a
    // texture.
    for (const FBufferBinding& binding : draw.Buffers)
        if (!binding.Buffer)
            return MakeError("draw of ", draw.PixelShader->GetLabel(), " binds no buffer at ",
                             binding.Binding);
    return std::nullopt;
}

TResult<FGpuTextureRef> IGpuDevice::CreateTexture(const FGpuTextureDesc& desc, const FTextureData* data)
{
    // The size limit is asked of the backend, so the same description can pass on one device and
    // fail on another.
    if (FOptionalError error = CheckTextureDesc(desc, MaxTextureSize()))
        return std::move(*error);
    if (data)
        if (FOptionalError error = CheckTextureData(desc, *data))
            return std::move(*error);
    TResult<std::uint32_t> handle = DoCreateTexture(desc, data);
    if (!handle)
        return std::move(handle).Error();
    // From here the object owns the handle, and destroying the object returns it to the device.
    return std::make_shared<FGpuTexture>(desc, *handle, ObjectLink);
}

FOptionalError IGpuDevice::UpdateTexture2D(FGpuTexture& texture, const FUpdateTextureRegion2D& region,
                                           std::uint64_t pitch, std::span<const std::uint8_t> source)
{
    if (FOptionalError error = CheckTextureUpdate(texture.GetDesc(), region, pitch, source.size()))
        return error;
    return DoUpdateTexture2D(texture, region, pitch, source);
}

TResult<std::vector<std::uint8_t>> IGpuDevice::ReadTexture(const FGpuTexture& texture, const FIntRect& rect)
{
    if (FOptionalError error = CheckTextureRect(texture.GetDesc(), rect))
        return std::move(*error);
    if (texture.GetDesc().Samples > 1)
        return MakeError("texture ", texture.GetDesc().Name, " is multisampled and cannot be read");
    return DoReadTexture(texture, rect);
}

// Empty data is accepted and passed on, for a buffer without first contents; otherwise the data
// must fill the buffer exactly.
TResult<FGpuBufferRef> IGpuDevice::CreateBuffer(const FGpuBufferDesc& desc,
                                                std::span<const std::uint8_t> data)
{
    constexpr std::uint64_t largest = std::uint64_t{1} << 30;
    if (desc.Bytes == 0 || desc.Bytes > largest)
        return MakeError("buffer ", desc.Name, " of ", desc.Bytes, " bytes is empty or past ", largest);
    // A stride of zero means that the buffer has no element size, and it must be excluded before
    // the remainder. With a stride of 16, 80 bytes pass and 84 do not.
    if (desc.Stride != 0 && desc.Bytes % desc.Stride != 0)
        return MakeError("buffer ", desc.Name, " of ", desc.Bytes, " bytes is no whole number of ",
                         desc.Stride, "-byte elements");
    if (!data.empty() && data.size() != desc.Bytes)
        return MakeError("buffer ", desc.Name, " of ", desc.Bytes, " bytes is given ", data.size(), " bytes");
    TResult<std::uint32_t> handle = DoCreateBuffer(desc, data);
    if (!handle)
        return std::move(handle).Error();
    return std::make_shared<FGpuBuffer>(desc, *handle, ObjectLink);
}

// The rectangle needs no check, since it is taken from the extent that was checked when the
// texture was created.
FOptionalError IGpuDevice::ClearTexture(FGpuTexture& texture, const FClearValue& value)
{
    return DoClearTexture(texture, value, FIntRect{{0, 0}, texture.GetDesc().Extent});
}

FOptionalError IGpuDevice::ClearTexture(FGpuTexture& texture, const FClearValue& value, const FIntRect& rect)
{
    if (FOptionalError error = CheckTextureRect(texture.GetDesc(), rect))
        return error;
    return DoClearTexture(texture, value, rect);
}

FOptionalError IGpuDevice::CopyTexture(const FGpuTexture& source, FGpuTexture& destination,
                                       const FTextureCopy& copy)
{
    const FGpuTextureDesc& from = source.GetDesc();
    const FGpuTextureDesc& to = destination.GetDesc();
    // The caller's copy is const, so the default size is filled in on a local one, and that is
    // what the backend receives.
    FTextureCopy whole = copy;
    // Both sides must be zero to mean the whole source. A size of 0 x 5 is left as it is and
    // refused below.
    if (whole.Size.X == 0 && whole.Size.Y == 0)
        whole.Size = from.Extent;
    // The formats may differ as long as their texels have the same size and both or neither hold
    // integers.
    if (BytesPerTexel(from.Format) != BytesPerTexel(to.Format) ||
        IsIntegerFormat(from.Format) != IsIntegerFormat(to.Format))
        return MakeError("texture ", from.Name, " of ", PixelFormatName(from.Format),
                         " cannot be copied into ", to.Name, " of ", PixelFormatName(to.Format));
    if (from.Samples != to.Samples)
        return MakeError("texture ", from.Name, " cannot be copied into ", to.Name,
                         " of another sample count");
    // Makes sure that the corner sums below fit in 32 bits, so it must run before the rectangles
    // are built. A position of 2147483647 with a size of 1 adds up to 2147483648 in 64 bits and is
    // refused, where a signed 32-bit sum would overflow.
    const auto fits = [](const FIntPoint& at, const FIntPoint& size)
    {
        return at.X >= 0 && at.Y >= 0 && size.X > 0 && size.Y > 0 &&
               std::int64_t{at.X} + size.X <= INT32_MAX && std::int64_t{at.Y} + size.Y <= INT32_MAX;
    };
    if (!fits(whole.SourcePosition, whole.Size) || !fits(whole.DestinationPosition, whole.Size))
        return MakeError("texture ", from.Name, " copy of ", whole.Size.X, " x ", whole.Size.Y, " from (",
                         whole.SourcePosition.X, ", ", whole.SourcePosition.Y, ") to (",
                         whole.DestinationPosition.X, ", ", whole.DestinationPosition.Y, ") is out of range");
    const FIntRect sourceRect{whole.SourcePosition,
                              {whole.SourcePosition.X + whole.Size.X, whole.SourcePosition.Y + whole.Size.Y}};
    const FIntRect destinationRect{
        whole.DestinationPosition,
        {whole.DestinationPosition.X + whole.Size.X, whole.DestinationPosition.Y + whole.Size.Y}};
    // Both ends are checked separately, because the textures may differ in size; a copy of the
    // whole source fails here if it does not fit at the destination position.
    if (FOptionalError error = CheckTextureRect(from, sourceRect))
        return error;
    if (FOptionalError error = CheckTextureRect(to, destinationRect))
        return error;
    return DoCopyTexture(source, destination, whole);
}

FOptionalError IGpuDevice::StretchTexture(const FGpuTexture& source, FGpuTexture& destination,
                                          const FTextureStretch& stretch)
{
    const FGpuTextureDesc& from = source.GetDesc();
    const FGpuTextureDesc& to = destination.GetDesc();
    // Compares the objects themselves: a stretch would read from and write to the same texels,
    // even where the two rectangles are apart.
    if (&source == &destination)
        return MakeError("texture ", from.Name, " cannot be stretched into itself");
    if (from.Format == EPixelFormat::DepthStencil || to.Format == EPixelFormat::DepthStencil ||
        IsIntegerFormat(from.Format) != IsIntegerFormat(to.Format))
        return MakeError("texture ", from.Name, " of ", PixelFormatName(from.Format),
                         " cannot be stretched into ", to.Name, " of ", PixelFormatName(to.Format));
    // Testing the source alone is enough, as the check above has made sure that both formats are
    // integer or neither is.
    if (stretch.Filter == ESamplerFilter::Bilinear && IsIntegerFormat(from.Format))
        return MakeError("texture ", from.Name, " of ", PixelFormatName(from.Format),
                         " holds integers and cannot be filtered");
    if (from.Samples > 1 || to.Samples > 1)
        return MakeError("texture ", from.Samples > 1 ? from.Name : to.Name,
                         " is multisampled and cannot be stretched");
    if (!(to.Flags & TextureRenderTargetable))
        return MakeError("texture ", from.Name, " cannot be stretched into ", to.Name,
                         ", which is no render target");
    // The two rectangles may differ in size, which is the point of a stretch, but neither may be
    // empty or reversed, so mirroring by swapped corners is not available.
    if (FOptionalError error = CheckTextureRect(from, stretch.Source))
        return error;
    if (FOptionalError error = CheckTextureRect(to, stretch.Destination))
        return error;
    return DoStretchTexture(source, destination, stretch);
}

FOptionalError IGpuDevice::ResolveTexture(const FGpuTexture& source, FGpuTexture& destination)
{
    const FGpuTextureDesc& from = source.GetDesc();
    const FGpuTextureDesc& to = destination.GetDesc();
    // This also rules out resolving a texture into itself, as no texture has both several samples
    // and one.
    if (from.Samples < 2 || to.Samples != 1)
        return MakeError("texture ", from.Name, " of ", from.Samples, " samples cannot be resolved into ",
                         to.Name, " of ", to.Samples);
    // The formats must be equal, so looking at the source is enough to exclude depth-stencil and
    // integer texels, for which an average of samples is not offered.
    if (from.Format != to.Format || from.Format == EPixelFormat::DepthStencil || IsIntegerFormat(from.Format))
        return MakeError("texture ", from.Name, " of ", PixelFormatName(from.Format),
                         " cannot be resolved into ", to.Name, " of ", PixelFormatName(to.Format));
    // There is no rectangle to choose: a resolve covers the whole texture, so the extents have to
    // match.
    if (!(from.Extent == to.Extent))
        return MakeError("texture ", from.Name, " of ", from.Extent.X, " x ", from.Extent.Y,
                         " texels cannot be resolved into ", to.Name, " of ", to.Extent.X, " x ",
                         to.Extent.Y);
    if (!(to.Flags & TextureRenderTargetable))
        return MakeError("texture ", from.Name, " cannot be resolved into ", to.Name,
                         ", which is no render target");
    return DoResolveTexture(source, destination);
}

// Nothing is checked beforehand; a source that does not compile comes back as the backend's error.
// The stage and label are kept in the shader object, where CheckDraw reads them to match stages
// and to name the draw in its messages.
TResult<FGpuShaderRef> IGpuDevice::CompileShader(EShaderStage stage, const std::string& label,
                                                 const std::string& source)
{
    TResult<std::uint32_t> handle = DoCompileShader(stage, label, source);
    if (!handle)
        return std::move(handle).Error();
    return std::make_shared<FGpuShader>(label, stage, *handle, ObjectLink);
}

// The pointers in the draw are borrowed, so the shaders, textures and buffers they name must stay
// alive for the length of this call.
FOptionalError IGpuDevice::Draw(const FDrawCall& draw)
{
    if (FOptionalError error = CheckDraw(draw))
        return error;
    return DoDraw(draw);
}

} // namespace Varnoth::Gpu
