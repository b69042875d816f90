/*
 * Carries out a GPU device's work in desktop OpenGL 4.5. Create checks the version, sets the clip
 * and pixel-store state the other methods count on, and makes the shared framebuffers, vertex
 * array and uniform buffer. Textures, buffers and separable shader programs go back to the caller
 * as plain GL names; DoDraw joins them through a framebuffer and a cached pipeline. The methods
 * share one context and its state, so framebuffer clears and blits set the scissor and colour mask
 * themselves instead of relying on what a draw left. CheckGl turns GL's error flags into the
 * errors that are returned.
 */
#include "platform/Gpu/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Varnoth::Gpu
{
namespace
{

// What GL wants to know of one pixel format: how it is stored, and the layout and component type
// of the bytes that go in or come out.
struct FGlFormat
{
    GLenum Internal = 0;
    GLenum Format = 0;
    GLenum Type = 0;
};

// An unknown format yields zeros, which GL rejects as a storage format, so DoCreateTexture then
// fails through CheckGl. Integer formats need the _INTEGER layouts: GL refuses to transfer their
// texels with a plain one.
FGlFormat GlFormatOf(EPixelFormat format) noexcept
{
    switch (format)
    {
    case EPixelFormat::R8Uint:
        return {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE};
    case EPixelFormat::R16Uint:
        return {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT};
    case EPixelFormat::R32Uint:
        return {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT};
    case EPixelFormat::R16Sint:
        return {GL_R16I, GL_RED_INTEGER, GL_SHORT};
    case EPixelFormat::R32Sint:
        return {GL_R32I, GL_RED_INTEGER, GL_INT};
    case EPixelFormat::R16G16B16A16Sint:
        return {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT};
    case EPixelFormat::R32G32B32A32Uint:
        return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
    case EPixelFormat::R8G8B8A8:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case EPixelFormat::FloatRgba:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case EPixelFormat::R32Float:
        return {GL_R32F, GL_RED, GL_FLOAT};
    case EPixelFormat::DepthStencil:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case EPixelFormat::Unknown:
        break;
    }
    return {};
}

bool IsSignedFormat(EPixelFormat format) noexcept
{
    return format == EPixelFormat::R16Sint || format == EPixelFormat::R32Sint ||
           format == EPixelFormat::R16G16B16A16Sint;
}

// Creation and copying both take the target from here, so they agree on it. More than one sample
// wins over layers: such a texture is made without an array.
GLenum TargetOf(const FGpuTextureDesc& desc) noexcept
{
    if (desc.Samples > 1)
        return GL_TEXTURE_2D_MULTISAMPLE;
    return desc.IsLayered() ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
}

GLenum BlendFactorOf(EBlendFactor factor) noexcept
{
    switch (factor)
    {
    case EBlendFactor::Zero:
        return GL_ZERO;
    case EBlendFactor::One:
        return GL_ONE;
    case EBlendFactor::SourceColour:
        return GL_SRC_COLOR;
    case EBlendFactor::InverseSourceColour:
        return GL_ONE_MINUS_SRC_COLOR;
    case EBlendFactor::SourceAlpha:
        return GL_SRC_ALPHA;
    case EBlendFactor::InverseSourceAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case EBlendFactor::DestinationColour:
        return GL_DST_COLOR;
    case EBlendFactor::InverseDestinationColour:
        return GL_ONE_MINUS_DST_COLOR;
    case EBlendFactor::DestinationAlpha:
        return GL_DST_ALPHA;
    case EBlendFactor::InverseDestinationAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case EBlendFactor::ConstantColour:
        return GL_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum BlendOperationOf(EBlendOperation operation) noexcept
{
    switch (operation)
    {
    case EBlendOperation::Add:
        return GL_FUNC_ADD;
    case EBlendOperation::Subtract:
        return GL_FUNC_SUBTRACT;
    case EBlendOperation::ReverseSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case EBlendOperation::Min:
        return GL_MIN;
    case EBlendOperation::Max:
        return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// The enumerator's value is the index, so ECompare must keep the table's order. The mask with 7
// keeps the index inside the eight entries; a value of 8 would read entry 0.
GLenum CompareOf(ECompare compare) noexcept
{
    static const GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return table[static_cast<std::size_t>(compare) & 7];
}

// Indexed as in CompareOf, so EStencilOperation must keep this order too.
GLenum StencilOperationOf(EStencilOperation operation) noexcept
{
    static const GLenum table[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return table[static_cast<std::size_t>(operation) & 7];
}

// Reads the log of a shader or a program, which need different calls. GL's length counts the
// closing null and the written count does not: "bad\n" has length 5 with 4 written, and the
// trimming leaves "bad". At least one byte is allocated, so an absent log still has a buffer and
// comes back empty.
std::string ReadLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
    else
        glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<std::size_t>(std::max(written, 0)));
    while (!log.empty() && (log.back() == '\n' || log.back() == '\0'))
        log.pop_back();
    return log;
}

} // namespace

// The context must be current already, since the version query and all that follows go to the
// current one. Create takes ownership of it: on a failure the context is destroyed, by the
// device's destructor once the device holds it.
TResult<std::unique_ptr<FGlDevice>> FGlDevice::Create(std::unique_ptr<FHeadlessGlContext> context)
{
    if (epoxy_gl_version() < 45 || epoxy_is_desktop_gl() == 0)
        return MakeError("the OpenGL context is version ", epoxy_gl_version() / 10, ".",
                         epoxy_gl_version() % 10, ", not desktop 4.5");
    std::unique_ptr<FGlDevice> device(new FGlDevice());
    device->Context = std::move(context);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &device->MaxSize);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &device->UniformAlignment);
    // DoDraw rounds its offsets into the uniform buffer up to this. At least 16 also means that
    // the rounding never divides by zero.
    device->UniformAlignment = std::max(device->UniformAlignment, 16);
    // Rows count from the top as the engine's do, and depth runs from 0 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glCreateVertexArrays(1, &device->VertexArray);
    glCreateFramebuffers(1, &device->Framebuffer);
    glCreateFramebuffers(1, &device->ClearFramebuffer);
    glCreateFramebuffers(1, &device->StretchRead);
    glCreateFramebuffers(1, &device->StretchDraw);
    device->UniformBufferBytes = 1 << 20;
    glCreateBuffers(1, &device->UniformBuffer);
    glNamedBufferData(device->UniformBuffer, static_cast<GLsizeiptr>(device->UniformBufferBytes), nullptr,
                      GL_STREAM_DRAW);
    // Rows are packed without padding. With GL's default of 4, the 3-byte rows of an R8 texture 3
    // texels wide would each take 4 bytes and no longer fit the size DoReadTexture reckons.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (FOptionalError error = device->CheckGl("device start"))
        return std::move(*error);
    return device;
}

TResult<std::unique_ptr<IGpuDevice>> FGlDevice::CreateHeadless()
{
    TResult<std::unique_ptr<FHeadlessGlContext>> context = FHeadlessGlContext::Create();
    if (!context)
        return std::move(context).Error();
    TResult<std::unique_ptr<FGlDevice>> device = Create(std::move(*context));
    if (!device)
        return std::move(device).Error();
    return std::unique_ptr<IGpuDevice>(std::move(*device));
}

// GL names can be deleted only while the context exists, so the context goes last, after glFinish
// has waited for the work already sent.
FGlDevice::~FGlDevice()
{
    DetachObjects();
    for (const auto& [key, sampler] : Samplers)
        glDeleteSamplers(1, &sampler);
    for (const auto& [key, pipeline] : Pipelines)
        glDeleteProgramPipelines(1, &pipeline);
    glDeleteBuffers(1, &UniformBuffer);
    glDeleteFramebuffers(1, &StretchDraw);
    glDeleteFramebuffers(1, &StretchRead);
    glDeleteFramebuffers(1, &ClearFramebuffer);
    glDeleteFramebuffers(1, &Framebuffer);
    glDeleteVertexArrays(1, &VertexArray);
    glFinish();
    Context.reset();
}

// GL keeps an error until it is read, so what is found here may come from any call since the last
// check. The loop clears the remaining flags, which would otherwise be blamed on the next
// operation. GL_INVALID_OPERATION, for instance, is written as 0x0502.
FOptionalError FGlDevice::CheckGl(const char* operation)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return std::nullopt;
    while (glGetError() != GL_NO_ERROR)
    {
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
    return MakeError("OpenGL reports error ", code, " in ", operation);
}

void FGlDevice::Finish() noexcept
{
    glFinish();
}

void FGlDevice::DestroyTexture(std::uint32_t handle) noexcept
{
    glDeleteTextures(1, &handle);
}

void FGlDevice::DestroyBuffer(std::uint32_t handle) noexcept
{
    glDeleteBuffers(1, &handle);
}

void FGlDevice::DestroyShader(std::uint32_t handle) noexcept
{
    // Pipelines made with the program go with it.
    for (auto it = Pipelines.begin(); it != Pipelines.end();)
    {
        // GL may give a deleted program's name to a new program, and the cache is keyed by those
        // names: a leftover entry would hand the new program a pipeline made with the old one. The
        // handle can stand on either side of the key.
        if (it->first.first == handle || it->first.second == handle)
        {
            glDeleteProgramPipelines(1, &it->second);
            it = Pipelines.erase(it);
        }
        else
            ++it;
    }
    glDeleteProgram(handle);
}

// Makes fixed storage with one level, sets its sampling, labels it and then fills it. Data, when
// given, covers the whole texture; for a layered one, all layers follow one another without gaps.
// On a GL error the name is deleted, so the caller gets either a handle or an error and has
// nothing to free after a failure.
TResult<std::uint32_t> FGlDevice::DoCreateTexture(const FGpuTextureDesc& desc, const FTextureData* data)
{
    const FGlFormat format = GlFormatOf(desc.Format);
    const GLenum target = TargetOf(desc);
    GLuint texture = 0;
    glCreateTextures(target, 1, &texture);
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        glTextureStorage2DMultisample(texture, static_cast<GLsizei>(desc.Samples), format.Internal,
                                      desc.Extent.X, desc.Extent.Y, GL_TRUE);
    else if (target == GL_TEXTURE_2D_ARRAY)
        glTextureStorage3D(texture, 1, format.Internal, desc.Extent.X, desc.Extent.Y,
                           static_cast<GLsizei>(desc.ArraySize));
    else
        glTextureStorage2D(texture, 1, format.Internal, desc.Extent.X, desc.Extent.Y);
    if (target != GL_TEXTURE_2D_MULTISAMPLE)
    {
        // One level and no filtering between texels unless a sampler asks for it: an integer texture with
        // a linear filter (or mipmaps it lacks) would be incomplete and read as zero.
        glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTextureParameteri(texture, GL_TEXTURE_BASE_LEVEL, 0);
        glTextureParameteri(texture, GL_TEXTURE_MAX_LEVEL, 0);
        glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (!desc.Name.empty())
        glObjectLabel(GL_TEXTURE, texture, static_cast<GLsizei>(desc.Name.size()), desc.Name.data());
    if (data)
    {
        // GL counts the row length in texels, not bytes: a pitch of 1,024 bytes at 4 bytes per
        // texel gives 256. The pitch has to be a whole number of texels.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(data->Pitch / BytesPerTexel(desc.Format)));
        if (target == GL_TEXTURE_2D_ARRAY)
            glTextureSubImage3D(texture, 0, 0, 0, 0, desc.Extent.X, desc.Extent.Y,
                                static_cast<GLsizei>(desc.ArraySize), format.Format, format.Type,
                                data->Bytes.data());
        else
            glTextureSubImage2D(texture, 0, 0, 0, desc.Extent.X, desc.Extent.Y, format.Format, format.Type,
                                data->Bytes.data());
        // Zero means rows as wide as the transfer itself; left as it was, the value would stride
        // later uploads by this pitch.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    if (FOptionalError error = CheckGl("texture creation"))
    {
        glDeleteTextures(1, &texture);
        return MakeError("texture ", desc.Name, ": ", *error);
    }
    return std::uint32_t{texture};
}

// Replaces a rectangle of level 0, in layer 0 when the texture is layered. `source` starts at the
// rectangle's first texel, and `pitch` is the distance in bytes from one row to the next, which
// may be more than the rectangle's width.
FOptionalError FGlDevice::DoUpdateTexture2D(FGpuTexture& texture, const FUpdateTextureRegion2D& region,
                                            std::uint64_t pitch, std::span<const std::uint8_t> source)
{
    const FGpuTextureDesc& desc = texture.GetDesc();
    const FGlFormat format = GlFormatOf(desc.Format);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / BytesPerTexel(desc.Format)));
    if (desc.IsLayered())
        glTextureSubImage3D(texture.GetHandle(), 0, static_cast<GLint>(region.DestinationX),
                            static_cast<GLint>(region.DestinationY), 0, static_cast<GLsizei>(region.Width),
                            static_cast<GLsizei>(region.Height), 1, format.Format, format.Type,
                            source.data());
    else
        glTextureSubImage2D(texture.GetHandle(), 0, static_cast<GLint>(region.DestinationX),
                            static_cast<GLint>(region.DestinationY), static_cast<GLsizei>(region.Width),
                            static_cast<GLsizei>(region.Height), format.Format, format.Type, source.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return CheckGl("texture update");
}

// Reads a rectangle of level 0, layer 0 into tightly packed rows: 16 × 8 texels of 4 bytes give
// 512 bytes. The call holds the CPU until earlier GPU work on the texture is done.
TResult<std::vector<std::uint8_t>> FGlDevice::DoReadTexture(const FGpuTexture& texture, const FIntRect& rect)
{
    const FGpuTextureDesc& desc = texture.GetDesc();
    const FGlFormat format = GlFormatOf(desc.Format);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rect.Width()) *
                                    static_cast<std::size_t>(rect.Height()) * BytesPerTexel(desc.Format));
    glGetTextureSubImage(texture.GetHandle(), 0, rect.Min.X, rect.Min.Y, 0, rect.Width(), rect.Height(), 1,
                         format.Format, format.Type, static_cast<GLsizei>(bytes.size()), bytes.data());
    if (FOptionalError error = CheckGl("texture read"))
        return std::move(*error);
    return bytes;
}

TResult<std::uint32_t> FGlDevice::DoCreateBuffer(const FGpuBufferDesc& desc,
                                                 std::span<const std::uint8_t> data)
{
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    // Without storage flags GL allows neither mapping for access nor later uploads from the CPU,
    // so the contents are settled here. Without data they start undefined.
    glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(desc.Bytes), data.empty() ? nullptr : data.data(),
                         0);
    if (!desc.Name.empty())
        glObjectLabel(GL_BUFFER, buffer, static_cast<GLsizei>(desc.Name.size()), desc.Name.data());
    if (FOptionalError error = CheckGl("buffer creation"))
    {
        glDeleteBuffers(1, &buffer);
        return MakeError("buffer ", desc.Name, ": ", *error);
    }
    return std::uint32_t{buffer};
}

// Clears a rectangle in one of two ways: depth and multisampled textures as an attachment of
// ClearFramebuffer, the others directly in their storage. The direct way reaches all layers and
// pays no heed to scissor or write masks.
FOptionalError FGlDevice::DoClearTexture(FGpuTexture& texture, const FClearValue& value, const FIntRect& rect)
{
    const FGpuTextureDesc& desc = texture.GetDesc();
    const bool whole = rect == FIntRect{{0, 0}, desc.Extent};
    if (desc.Format == EPixelFormat::DepthStencil || desc.Samples > 1)
    {
        const GLenum attachment =
            desc.Format == EPixelFormat::DepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        glNamedFramebufferTexture(ClearFramebuffer, attachment, texture.GetHandle(), 0);
        glNamedFramebufferDrawBuffer(
            ClearFramebuffer, desc.Format == EPixelFormat::DepthStencil ? GL_NONE : GL_COLOR_ATTACHMENT0);
        // A draw's scissor and write masks would hold back a framebuffer clear.
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        if (whole)
            glDisable(GL_SCISSOR_TEST);
        else
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(rect.Min.X, rect.Min.Y, rect.Width(), rect.Height());
        }
        if (desc.Format == EPixelFormat::DepthStencil)
            glClearNamedFramebufferfi(ClearFramebuffer, GL_DEPTH_STENCIL, 0, value.Depth, value.Stencil);
        else
            glClearNamedFramebufferfv(ClearFramebuffer, GL_COLOR, 0, value.Colour.data());
        glDisable(GL_SCISSOR_TEST);
        // Detached so that a later clear of the other kind does not find a depth and a colour
        // texture side by side, perhaps of different sizes or sample counts.
        glNamedFramebufferTexture(ClearFramebuffer, attachment, 0, 0);
        return CheckGl("target clear");
    }
    const auto clear = [&](GLenum format, GLenum type, const void* data)
    {
        if (whole)
            glClearTexImage(texture.GetHandle(), 0, format, type, data);
        else
            glClearTexSubImage(texture.GetHandle(), 0, rect.Min.X, rect.Min.Y, 0, rect.Width(), rect.Height(),
                               static_cast<GLsizei>(desc.ArraySize), format, type, data);
    };
    if (IsIntegerFormat(desc.Format))
    {
        // An integer format is cleared with integer words. Each colour component is cut to a whole
        // number, so 3.9 becomes 3. Four words are passed even for a one-channel format, which
        // takes the first.
        GLint words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = static_cast<GLint>(value.Colour[static_cast<std::size_t>(i)]);
        clear(GL_RGBA_INTEGER, IsSignedFormat(desc.Format) ? GL_INT : GL_UNSIGNED_INT, words);
    }
    else
        clear(GL_RGBA, GL_FLOAT, value.Colour.data());
    return CheckGl("texture clear");
}

// Copies texels bit for bit between level 0, layer 0 of both textures, with no scaling or
// conversion. GL wants compatible formats and a rectangle that lies inside both.
FOptionalError FGlDevice::DoCopyTexture(const FGpuTexture& source, FGpuTexture& destination,
                                        const FTextureCopy& copy)
{
    glCopyImageSubData(source.GetHandle(), TargetOf(source.GetDesc()), 0, copy.SourcePosition.X,
                       copy.SourcePosition.Y, 0, destination.GetHandle(), TargetOf(destination.GetDesc()), 0,
                       copy.DestinationPosition.X, copy.DestinationPosition.Y, 0, copy.Size.X, copy.Size.Y,
                       1);
    return CheckGl("texture copy");
}

// Copies one rectangle onto another through a read and a draw framebuffer. Unlike DoCopyTexture it
// can scale and convert between formats, but GL refuses a bilinear blit of an integer texture.
FOptionalError FGlDevice::DoStretchTexture(const FGpuTexture& source, FGpuTexture& destination,
                                           const FTextureStretch& stretch)
{
    // A layered texture is attached by its first layer, since attaching the whole array would make
    // a layered framebuffer.
    const auto attach = [](GLuint framebuffer, const FGpuTexture& texture)
    {
        if (texture.GetDesc().ArraySize > 1)
            glNamedFramebufferTextureLayer(framebuffer, GL_COLOR_ATTACHMENT0, texture.GetHandle(), 0, 0);
        else
            glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture.GetHandle(), 0);
    };
    attach(StretchRead, source);
    attach(StretchDraw, destination);
    glNamedFramebufferReadBuffer(StretchRead, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferDrawBuffer(StretchDraw, GL_COLOR_ATTACHMENT0);
    // A blit passes the scissor test (and, on some drivers, the write mask) a draw left behind.
    glDisable(GL_SCISSOR_TEST);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Rows count from the top in both, so the rectangles go as they are; a linear blit samples the
    // source at the destination's texel centres, as the engine's bilinear copy does.
    const FIntRect& from = stretch.Source;
    const FIntRect& to = stretch.Destination;
    glBlitNamedFramebuffer(StretchRead, StretchDraw, from.Min.X, from.Min.Y, from.Max.X, from.Max.Y, to.Min.X,
                           to.Min.Y, to.Max.X, to.Max.Y, GL_COLOR_BUFFER_BIT,
                           stretch.Filter == ESamplerFilter::Bilinear ? GL_LINEAR : GL_NEAREST);
    // DoResolveTexture uses the same two framebuffers, so neither method leaves a texture attached
    // for the other to find.
    glNamedFramebufferTexture(StretchRead, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(StretchDraw, GL_COLOR_ATTACHMENT0, 0, 0);
    return CheckGl("texture stretch");
}

FOptionalError FGlDevice::DoResolveTexture(const FGpuTexture& source, FGpuTexture& destination)
{
    // A blit from a multisampled framebuffer into a single-sampled one of the same size averages the
    // samples of each texel.
    glNamedFramebufferTexture(StretchRead, GL_COLOR_ATTACHMENT0, source.GetHandle(), 0);
    glNamedFramebufferTexture(StretchDraw, GL_COLOR_ATTACHMENT0, destination.GetHandle(), 0);
    glNamedFramebufferReadBuffer(StretchRead, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferDrawBuffer(StretchDraw, GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const FIntPoint extent = source.GetDesc().Extent;
    // Both rectangles are the source's full extent. Nothing is scaled, so the filter has no say
    // and GL_NEAREST will do.
    glBlitNamedFramebuffer(StretchRead, StretchDraw, 0, 0, extent.X, extent.Y, 0, 0, extent.X, extent.Y,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glNamedFramebufferTexture(StretchRead, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(StretchDraw, GL_COLOR_ATTACHMENT0, 0, 0);
    return CheckGl("texture resolve");
}

// Compiles one stage and links it alone into a separable program, so that Pipeline can pair vertex
// and pixel programs without linking them again. The handle returned names the program, not the
// shader object. Each failure path deletes what was made, and the compile or link log becomes the
// error's text.
TResult<std::uint32_t> FGlDevice::DoCompileShader(EShaderStage stage, const std::string& label,
                                                  const std::string& source)
{
    const GLuint shader =
        glCreateShader(stage == EShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
    {
        std::string log = ReadLog(shader, false);
        glDeleteShader(shader);
        return FError(log.empty() ? std::string("the compiler gives no log") : log);
    }
    const GLuint program = glCreateProgram();
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // A linked program keeps its own code, so the shader object can go at once, whether or not the
    // link worked.
    glDetachShader(program, shader);
    glDeleteShader(shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        std::string log = ReadLog(program, true);
        glDeleteProgram(program);
        return MakeError("it does not link: ", log);
    }
    glObjectLabel(GL_PROGRAM, program, static_cast<GLsizei>(label.size()), label.data());
    if (FOptionalError error = CheckGl("shader compilation"))
    {
        glDeleteProgram(program);
        return std::move(*error);
    }
    return std::uint32_t{program};
}

// Finds or makes the sampler object for a pair of filter and address mode; it then stays in the
// cache until the device goes. While bound to a unit, it overrides the texture's own filter and
// wrap settings.
std::uint32_t FGlDevice::Sampler(const FSamplerState& state)
{
    const std::pair<int, int> key{static_cast<int>(state.Filter), static_cast<int>(state.Address)};
    if (const auto it = Samplers.find(key); it != Samplers.end())
        return it->second;
    GLuint sampler = 0;
    glCreateSamplers(1, &sampler);
    const GLint filter = state.Filter == ESamplerFilter::Bilinear ? GL_LINEAR : GL_NEAREST;
    const GLint address = state.Address == ESamplerAddress::Wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, address);
    Samplers.emplace(key, sampler);
    return sampler;
}

// Finds or makes the pipeline for a pair of programs. The order in the key matters: vertex first,
// then pixel. An entry lasts until DestroyShader drops one of its programs or the device goes.
std::uint32_t FGlDevice::Pipeline(std::uint32_t vertex, std::uint32_t pixel)
{
    const std::pair<std::uint32_t, std::uint32_t> key{vertex, pixel};
    if (const auto it = Pipelines.find(key); it != Pipelines.end())
        return it->second;
    GLuint pipeline = 0;
    glCreateProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixel);
    Pipelines.emplace(key, pipeline);
    return pipeline;
}

// Performs one draw from start to end: attaches the targets, sets the fixed states, binds the
// resources, draws and unbinds. Both shaders and each bound storage buffer must be set, since they
// are dereferenced without a check; colour targets, the depth target and textures may be null.
FOptionalError FGlDevice::DoDraw(const FDrawCall& draw)
{
    // Targets.
    GLenum buffers[MaxColourTargets];
    GLsizei bufferCount = 0;
    // Each slot is written, the null ones with 0, so no target of an earlier draw stays attached.
    // The count runs to the last used slot: a target in slot 1 alone gives GL_NONE,
    // GL_COLOR_ATTACHMENT1 and a count of 2.
    for (std::size_t i = 0; i < MaxColourTargets; ++i)
    {
        const FGpuTexture* target = draw.ColourTargets[i];
        const GLenum attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
        if (target && target->GetDesc().IsLayered())
            glNamedFramebufferTextureLayer(Framebuffer, attachment, target->GetHandle(), 0, 0);
        else
            glNamedFramebufferTexture(Framebuffer, attachment, target ? target->GetHandle() : 0, 0);
        buffers[i] = target ? attachment : GL_NONE;
        if (target)
            bufferCount = static_cast<GLsizei>(i + 1);
    }
    glNamedFramebufferTexture(Framebuffer, GL_DEPTH_STENCIL_ATTACHMENT,
                              draw.DepthTarget ? draw.DepthTarget->GetHandle() : 0, 0);
    // A depth-only draw counts 0 buffers; it still passes one entry, which is GL_NONE, so no
    // colour is written.
    glNamedFramebufferDrawBuffers(Framebuffer, std::max<GLsizei>(bufferCount, 1), buffers);
    const GLenum status = glCheckNamedFramebufferStatus(Framebuffer, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        return MakeError("draw of ", draw.PixelShader->GetLabel(), " has incomplete targets (status ", status,
                         ")");
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Framebuffer);
    glViewport(draw.Viewport.Min.X, draw.Viewport.Min.Y, draw.Viewport.Width(), draw.Viewport.Height());
    if (draw.ScissorEnabled)
    {
        // Window rows count from the top, as the viewport's do.
        glEnable(GL_SCISSOR_TEST);
        glScissor(draw.Scissor.Min.X, draw.Scissor.Min.Y, draw.Scissor.Width(), draw.Scissor.Height());
    }
    else
        glDisable(GL_SCISSOR_TEST);

    // Fixed states.
    const FBlendState& blend = draw.Blend;
    if (blend.Enabled)
    {
        glEnablei(GL_BLEND, 0);
        glBlendEquationSeparatei(0, BlendOperationOf(blend.ColourOperation),
                                 BlendOperationOf(blend.AlphaOperation));
        glBlendFuncSeparatei(0, BlendFactorOf(blend.ColourSource), BlendFactorOf(blend.ColourDestination),
                             BlendFactorOf(blend.AlphaSource), BlendFactorOf(blend.AlphaDestination));
    }
    else
        glDisablei(GL_BLEND, 0);
    glColorMaski(0, (blend.WriteMask & ColourWriteRed) != 0, (blend.WriteMask & ColourWriteGreen) != 0,
                 (blend.WriteMask & ColourWriteBlue) != 0, (blend.WriteMask & ColourWriteAlpha) != 0);
    const FDepthStencilState& depth = draw.DepthStencil;
    // GL writes depth only while the depth test is on, so a draw that writes with ECompare::Always
    // still enables it. The test is off without a depth target, or when it would pass everything
    // and write nothing.
    if (draw.DepthTarget && (depth.DepthWrite || depth.DepthTest != ECompare::Always))
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(depth.DepthTest));
    }
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(depth.DepthWrite ? GL_TRUE : GL_FALSE);
    if (draw.DepthTarget && depth.StencilEnabled)
    {
        glEnable(GL_STENCIL_TEST);
        const std::pair<GLenum, const FStencilFace*> faces[] = {{GL_FRONT, &depth.Front},
                                                                {GL_BACK, &depth.Back}};
        for (const auto& [face, state] : faces)
        {
            // The reference and both masks are shared by the two faces; the test and the
            // operations are each face's own.
            glStencilFuncSeparate(face, CompareOf(state->Test), static_cast<GLint>(draw.StencilReference),
                                  depth.StencilReadMask);
            glStencilOpSeparate(face, StencilOperationOf(state->Fail), StencilOperationOf(state->DepthFail),
                                StencilOperationOf(state->Pass));
            glStencilMaskSeparate(face, depth.StencilWriteMask);
        }
    }
    else
        glDisable(GL_STENCIL_TEST);
    if (draw.Rasterizer.Cull == ECullMode::None)
        glDisable(GL_CULL_FACE);
    else
    {
        // Windings are named as they look on the target, rows counting down.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        // Clockwise triangles count as the front, so ECullMode::Clockwise culls the front and any
        // other mode that gets here culls the back.
        glCullFace(draw.Rasterizer.Cull == ECullMode::Clockwise ? GL_FRONT : GL_BACK);
    }
    glPolygonMode(GL_FRONT_AND_BACK, draw.Rasterizer.Wireframe ? GL_LINE : GL_FILL);

    // Resources.
    for (const FTextureBinding& binding : draw.Textures)
    {
        glBindTextureUnit(binding.Unit, binding.Texture ? binding.Texture->GetHandle() : 0);
        glBindSampler(binding.Unit, Sampler(binding.Sampler));
    }
    for (const FBufferBinding& binding : draw.Buffers)
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding.Binding, binding.Buffer->GetHandle());
    for (const FUniformBlock& block : draw.UniformBlocks)
    {
        const std::uint64_t size = block.Bytes.size();
        const std::uint64_t alignment = static_cast<std::uint64_t>(UniformAlignment);
        // Rounds up to the next multiple of the alignment: from 300 with 256, (300 + 255) / 256 ×
        // 256 = 512. A block of 100 bytes then leaves the offset at 612.
        std::uint64_t offset = (UniformBufferOffset + alignment - 1) / alignment * alignment;
        // A block that would run past the end goes to the start of the buffer. GL keeps updates
        // and draws in order, so earlier draws still read the bytes they were given.
        if (offset + size > UniformBufferBytes)
            offset = 0;
        if (size > UniformBufferBytes)
            return MakeError("draw of ", draw.PixelShader->GetLabel(), " has a parameter block of ", size,
                             " bytes");
        glNamedBufferSubData(UniformBuffer, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                             block.Bytes.data());
        glBindBufferRange(GL_UNIFORM_BUFFER, block.Binding, UniformBuffer, static_cast<GLintptr>(offset),
                          static_cast<GLsizeiptr>(size));
        UniformBufferOffset = offset + size;
    }
    // A program in use takes precedence over a bound pipeline, so none may be left in use.
    glUseProgram(0);
    glBindProgramPipeline(Pipeline(draw.VertexShader->GetHandle(), draw.PixelShader->GetHandle()));
    // GL's core profile does not draw without a vertex array. This one has no attributes set up,
    // so a vertex shader has to work from its vertex and instance numbers and the bound resources.
    glBindVertexArray(VertexArray);
    glDrawArraysInstanced(GL_TRIANGLES, static_cast<GLint>(draw.FirstVertex),
                          static_cast<GLsizei>(draw.VertexCount), static_cast<GLsizei>(draw.InstanceCount));

    // Nothing stays bound that a later draw might write.
    for (const FTextureBinding& binding : draw.Textures)
        glBindTextureUnit(binding.Unit, 0);
    glDisable(GL_SCISSOR_TEST); // the clears of framebuffers would keep to it
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return CheckGl("draw");
}

} // namespace Varnoth::Gpu
