/*
 * Fills video memory with small test textures, has render passes draw into RGBA8 textures through
 * a command queue, and compares the pixels read back with a reference picture, a function of (x,
 * y) or ImageMagick's count. UploadPicture and DrawOnQueue share MakePicture, which takes the
 * texture's extent from the picture it uploads. Work handed to the queue writes its result through
 * references and reports through GoogleTest, so a failed assertion there leaves the result's
 * pixels empty. The pixel helpers assume rows packed without gaps, four bytes a pixel.
 */
#include "tests/support/Private/Rendering/GpuPictureChecks.h"

#include "Private/Rendering/RenderFrame.h"
#include "Private/Rendering/RenderResources.h"
#include "tests/support/base/Tools.h"
#include "tests/support/graphics/VramPng.h"

#include <exception>
#include <iterator>

namespace Varnoth::Test
{
namespace
{

// A texel stores the position in this table, so reordering entries changes the drawn picture.
// Entry 0 has the value 0, which the reference renderer discards, and entries 2, 4, 6, 9 and 12
// carry bit 15. A new channel must keep c / 4 even: 10 does (10 / 4 is 2), 4 does not (4 / 4 is
// 1).
constexpr std::uint16_t Palette[16] = {
    0,
    Console(8, 16, 24),
    Console(24, 8, 16, true),
    Console(2, 10, 18),
    0x8000, // black with the semi-transparency bit: drawn, not transparent
    Console(26, 26, 1),
    Console(17, 3, 25, true),
    Console(9, 19, 11),
    Console(0, 27, 16),
    Console(18, 0, 9, true),
    Console(25, 25, 25),
    Console(3, 8, 27),
    Console(16, 16, 0, true),
    Console(11, 2, 19),
    Console(27, 17, 8),
    Console(1, 24, 26),
};

} // namespace

std::uint16_t DirectColour(std::int32_t u, std::int32_t v)
{
    static constexpr std::uint16_t colours[8] = {0,
                                                 Console(8, 17, 26),
                                                 Console(24, 1, 10, true),
                                                 0x8000,
                                                 Console(19, 25, 2),
                                                 Console(10, 10, 10, true),
                                                 Console(3, 16, 24),
                                                 Console(26, 9, 17)};
    // u + v must not be negative, because % keeps the sign and would index before the table. Texel
    // (5, 6) gives 11 % 8 = 3, the black with bit 15 set.
    return colours[(u + v) % 8];
}

FVramImage Image(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 std::vector<std::uint16_t> units)
{
    FVramImage image;
    // The casts narrow without a check, so positions must fit 16 unsigned bits and sizes 16 signed
    // ones. The number of units is not compared with width * height either: FillTexturePages
    // passes none and fills Units itself before each upload.
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.Units = std::move(units);
    return image;
}

void FillTexturePages(FVram& vram, std::int32_t directWidth, std::uint32_t seed)
{
    FVramImage clut4 = Image(Clut4.X, Clut4.Y, 16, 1);
    clut4.Units.assign(std::begin(Palette), std::end(Palette));
    vram.Upload(clut4);
    FVramImage clut8 = Image(Clut8.X, Clut8.Y, 256, 1);
    clut8.Units.resize(256, 0);
    // The 8-bit texels hold indices 0 to 23, so the other 232 entries stay 0. As 5 and 16 share no
    // factor, the first 16 entries take each palette colour once and the last 8 repeat the start.
    // With seed 2, entry 3 is Palette[17 % 16], which is Palette[1].
    for (std::size_t i = 0; i < 24; ++i)
        clut8.Units[i] = Palette[(i * 5 + seed) % 16];
    vram.Upload(clut8);

    FVramImage four = Image(Page4.X, 0, 8, 32);
    for (std::int32_t v = 0; v < 32; ++v)
        for (std::int32_t unit = 0; unit < 8; ++unit)
        {
            std::uint16_t value = 0;
            // Four texels go into a unit, the leftmost in the lowest four bits, so 8 units make 32
            // texels. With seed 0, unit 1 of row 2 holds the indices 8, 9, 10 and 11, packed as
            // 0xBA98.
            for (std::int32_t n = 0; n < 4; ++n)
                value = static_cast<std::uint16_t>(
                    value | (((unit * 4 + n + 2 * v + static_cast<std::int32_t>(seed)) % 16) << (4 * n)));
            four.Units.push_back(value);
        }
    vram.Upload(four);
    FVramImage eight = Image(Page8.X, 0, 16, 32);
    // Two texels go into a unit, the even one in the low byte, so 16 units make 32 texels. Unit 5
    // of row 1 holds texels 10 and 11: 31 % 24 = 7 and 34 % 24 = 10, packed as 0x0A07.
    for (std::int32_t v = 0; v < 32; ++v)
        for (std::int32_t unit = 0; unit < 16; ++unit)
            eight.Units.push_back(static_cast<std::uint16_t>(((3 * (unit * 2) + v) % 24) |
                                                             (((3 * (unit * 2 + 1) + v) % 24) << 8)));
    vram.Upload(eight);
    // A unit is a whole texel here, so the width in units is also the width in texels.
    FVramImage direct = Image(Page15.X, Page15.Y, directWidth, 32);
    for (std::int32_t v = 0; v < 32; ++v)
        for (std::int32_t u = 0; u < directWidth; ++u)
            direct.Units.push_back(DirectColour(u, v));
    vram.Upload(direct);
}

FRgbaColour PixelAt(const FRgbaImage& picture, std::int32_t x, std::int32_t y)
{
    // Nothing checks x and y against the picture, so the caller must stay inside it. The casts
    // come before the multiplication to keep a large picture from overflowing 32 bits. In a
    // picture 320 wide, (5, 2) is pixel 645, at byte 2580.
    const std::uint8_t* p =
        picture.Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) +
                                 static_cast<std::size_t>(x)) *
                                    4;
    return {p[0], p[1], p[2], p[3]};
}

std::string Describe(const FRgbaColour& c)
{
    // to_string gives the digits of a byte channel, where streaming the byte itself would print a
    // character.
    return "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ", " +
           std::to_string(c.A) + ")";
}

void ExpectSamePicture(const FRgbaImage& gpu, const FRgbaImage& reference, const std::string& what)
{
    // The sizes must agree before the loop, which indexes the reference by the byte count of the
    // other picture. A failed ASSERT returns from this function only, and the calling test goes
    // on.
    ASSERT_EQ(gpu.Width, reference.Width) << what;
    ASSERT_EQ(gpu.Height, reference.Height) << what;
    ASSERT_EQ(gpu.Pixels.size(), reference.Pixels.size()) << what;
    std::size_t differing = 0;
    std::size_t first = 0;
    // The && lets the counter rise only at a pixel that differs, so first is set once, at the
    // earliest one, while the count still runs to the end.
    for (std::size_t i = 0; i < gpu.Pixels.size(); i += 4)
        if (std::memcmp(&gpu.Pixels[i], &reference.Pixels[i], 4) != 0 && differing++ == 0)
            first = i / 4;
    if (differing == 0)
        return;
    // what becomes part of two file names, so it must be usable as one, and two failures with the
    // same what share their files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "varnoth-failed-pictures";
    // An existing folder is no error here. The results of the two writes are dropped, so a picture
    // that can't be written does not replace the report of the pixels.
    std::filesystem::create_directories(folder);
    (void)WriteRgbaPng(folder / (what + "-gpu.png"), gpu);
    (void)WriteRgbaPng(folder / (what + "-reference.png"), reference);
    // Turns the pixel number back into a position: 645 in a picture 320 wide is column 5 of row 2.
    const auto x = static_cast<std::int32_t>(first % static_cast<std::size_t>(gpu.Width));
    const auto y = static_cast<std::int32_t>(first / static_cast<std::size_t>(gpu.Width));
    FAIL() << what << ": " << differing << " pixels differ, the first at (" << x << ", " << y
           << "): " << Describe(PixelAt(gpu, x, y)) << " instead of " << Describe(PixelAt(reference, x, y))
           << "; pictures in " << folder.string();
}

std::optional<FCompareTool> FindCompare()
{
    // Tried first, so it wins where both programs are installed. The word "compare" has to stay
    // ahead of the options that CountDifferingPixels appends to this list.
    if (std::optional<std::filesystem::path> magick = FindTool("magick"))
        return std::make_pair(*magick, std::vector<std::string>{"compare"});
    if (std::optional<std::filesystem::path> compare = FindTool("compare"))
        return std::make_pair(*compare, std::vector<std::string>{});
    return std::nullopt;
}

TResult<std::int64_t> CountDifferingPixels(const FCompareTool& compare, const FRgbaImage& a,
                                           const FRgbaImage& b, const std::filesystem::path& folder)
{
    const std::filesystem::path first = folder / "gpu.png";
    const std::filesystem::path second = folder / "reference.png";
    if (FOptionalError error = WriteRgbaPng(first, a))
        return std::move(*error);
    if (FOptionalError error = WriteRgbaPng(second, b))
        return std::move(*error);
    // A copy, so that the caller can use the same tool for further comparisons. The output "null:"
    // discards the difference picture, as only the count is wanted.
    std::vector<std::string> arguments = compare.second;
    arguments.insert(arguments.end(), {"-metric", "AE", first.string(), second.string(), "null:"});
    const FToolRun run = RunTool(compare.first, arguments);
    try
    {
        // compare exits with 0 for pictures alike and 1 for pictures that differ, and both come
        // with a count on the error stream. stod also reads a large count in exponent form, such
        // as 1.2e+06, where an integer parse would stop at 1. Text without a number makes it
        // throw, which leads to the error below.
        if (run.ExitCode == 0 || run.ExitCode == 1)
            return static_cast<std::int64_t>(std::stod(run.Errors));
    }
    catch (const std::exception&)
    {
    }
    return MakeError("compare gave exit code ", run.ExitCode, ": ", run.Errors);
}

Gpu::FGpuTextureDesc PictureDesc(std::string name, bool target)
{
    Gpu::FGpuTextureDesc desc = MakeTextureDesc(std::move(name), {}, Gpu::EPixelFormat::R8G8B8A8);
    desc.Flags = Gpu::TextureShaderResource | (target ? Gpu::TextureRenderTargetable : 0u);
    // The starting state matches the first use: a target is drawn into, a plain picture is
    // sampled.
    desc.InitialState = target ? Gpu::EResourceState::RenderTarget : Gpu::EResourceState::ShaderRead;
    return desc;
}

namespace
{

TResult<Gpu::FGpuTextureRef> MakePicture(Gpu::FRhiCommandList& list, Gpu::FGpuTextureDesc desc,
                                         const FRgbaImage& picture)
{
    // Replaces whatever extent the description had, so texture and contents can't disagree. The
    // second value of the contents is the length of a row in bytes, 1280 for a width of 320.
    desc.Extent = {picture.Width, picture.Height};
    const Gpu::FTextureData contents{picture.Pixels, static_cast<std::uint64_t>(picture.Width) * 4};
    return list.Device().CreateTexture(desc, &contents);
}

} // namespace

Gpu::FRdgTexture* UploadPicture(Gpu::FRenderGraphBuilder& graph, Gpu::FGpuTextureDesc desc,
                                const FRgbaImage& picture)
{
    TResult<Gpu::FGpuTextureRef> made = MakePicture(graph.CommandList(), std::move(desc), picture);
    if (!made)
    {
        // ADD_FAILURE records the failure without returning. The ASSERT macros and FAIL return
        // void and would not compile in a function with a result.
        ADD_FAILURE() << made.ErrorText();
        return nullptr;
    }
    return graph.RegisterExternalTexture(*made);
}

void FImagePicture::Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                           const FPictureTarget& where)
{
    // Image is the class's member here, which hides the function of that name. The texture is made
    // anew on each call.
    Gpu::FRdgTexture* image = UploadPicture(graph, PictureDesc("ImagePicture", false), Image);
    // The upload gives null after a failure it has already reported; then no pass is added.
    if (image && target)
        Gpu::AddDrawTexturePass(graph, image, {{0, 0}, {Image.Width, Image.Height}}, target, where.Rect);
}

FRgbaImage DrawGameWindow(Gpu::FRenderCommandQueue& queue, std::shared_ptr<IScreenPicture> picture,
                          Gpu::FIntPoint size, std::uint8_t aspect)
{
    FRgbaImage window;
    // The lambda captures by reference, so the locals it uses must outlive its run. Its ASSERTs
    // leave the lambda alone, not DrawGameWindow.
    queue.Enqueue("GameWindowTest",
                  [&](Gpu::FRhiCommandList& list)
                  {
                      Gpu::FGpuTextureDesc desc = MakeTextureDesc("GameViewport", size, Gpu::EPixelFormat::R8G8B8A8);
                      desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
                      TResult<Gpu::FGpuTextureRef> texture = list.Device().CreateTexture(desc);
                      ASSERT_TRUE(texture) << texture.ErrorText();
                      FGameScreenDrawData data;
                      data.Viewport = *texture;
                      data.Picture = picture;
                      data.ViewportWidth = size.X;
                      data.ViewportHeight = size.Y;
                      data.Settings.Aspect = aspect;
                      // Comparing the text instead of a flag puts the error itself into the test's
                      // output. As an EXPECT it lets the window still be read back.
                      EXPECT_EQ(RenderGameScreen(list, data).ErrorText(), "");
                      TResult<std::vector<std::uint8_t>> read = list.Device().ReadTexture(**texture, {{0, 0}, size});
                      ASSERT_TRUE(read) << read.ErrorText();
                      window.Width = size.X;
                      window.Height = size.Y;
                      window.Pixels = std::move(*read);
                  });
    // Has to come before the return, since the queued command fills window.
    queue.Flush();
    return window;
}

void ExpectPicture(const FRgbaImage& picture,
                   const std::function<FRgbaColour(std::int32_t, std::int32_t)>& expected,
                   const std::string& what)
{
    // Counts past the fifth difference but stops reporting there: 300 wrong pixels give five
    // messages and one total. expected is called again for a reported pixel, so it must answer the
    // same for the same position.
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < picture.Height; ++y)
        for (std::int32_t x = 0; x < picture.Width; ++x)
            if (PixelAt(picture, x, y) != expected(x, y) && differing++ < 5)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is "
                              << Describe(PixelAt(picture, x, y)) << " instead of "
                              << Describe(expected(x, y));
    EXPECT_EQ(differing, 0) << what << ": pixels that differ";
}

FDrawnPicture DrawOnQueue(Gpu::FRenderCommandQueue& queue, Gpu::FGpuTextureDesc target,
                          const FRgbaImage& start, const FAddPasses& add)
{
    FDrawnPicture drawn;
    queue.Enqueue("DrawPictureTest",
                  [&](Gpu::FRhiCommandList& list)
                  {
                      // The target starts with the pixels of start, which gives blending passes a
                      // known background.
                      TResult<Gpu::FGpuTextureRef> texture = MakePicture(list, std::move(target), start);
                      ASSERT_TRUE(texture) << texture.ErrorText();
                      Gpu::FRenderGraphBuilder graph(list);
                      add(graph, graph.RegisterExternalTexture(*texture));
                      // Taken once add has added its passes and before they run, so the names are
                      // there even when Execute fails.
                      drawn.PassNames = graph.PassNames();
                      const FOptionalError error = graph.Execute();
                      ASSERT_FALSE(error) << error->What();
                      TResult<std::vector<std::uint8_t>> read =
                          list.Device().ReadTexture(**texture, {{0, 0}, {start.Width, start.Height}});
                      ASSERT_TRUE(read) << read.ErrorText();
                      drawn.Picture.Width = start.Width;
                      drawn.Picture.Height = start.Height;
                      drawn.Picture.Pixels = std::move(*read);
                  });
    return drawn;
}

} // namespace Varnoth::Test
