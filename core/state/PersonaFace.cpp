// The persona's faces, made from its dialogue face, and its name in the game's glyph codes.

#include "core/state/PersonaFace.h"

#include "core/disc/DiscFileIndex.h"
#include "core/text/GlyphCharacterMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

namespace Varnoth
{

namespace
{

// LoadPersonaFace looks up the face's disc record by this pair of numbers.
constexpr std::int32_t FaceDirectory = 4;
constexpr std::int32_t FaceFile = 99;
// Both the width and the height of the dialogue face in pixels. MakeTaps also clamps to it, so
// taps may leave the crop but not the face.
constexpr std::int32_t FaceSide = 64;
// One entry for each value an 8-bit pixel can hold, so a pixel's index needs no range check before
// it reads the palette or the used flags.
constexpr std::size_t PaletteColours = 256;
// The top bit of a 16-bit console colour. A colour word of 0 is drawn as transparent, while
// 0x8000, black with this bit set, is drawn.
constexpr std::uint16_t MaskBit = 0x8000;
// The largest picture made: it must fit the console's video memory.
constexpr std::int32_t MaxPictureSide = 512;
// The filter reaches this many output steps to each side of its centre. MakeTaps depends on the
// same reach: its 3.5 is this 3 plus the half step to the centre.
constexpr double FilterLobes = 3.0;

// Splits a 15-bit colour with red in the lowest five bits, then green, then blue. Bit 15 is
// dropped, so 0x03E0 and 0x83E0 both give green 31 and nothing else.
FPersonaColour ColourOf(std::uint16_t c) noexcept
{
    return {static_cast<double>(c & 31), static_cast<double>((c >> 5) & 31),
            static_cast<double>((c >> 10) & 31)};
}

// The Lanczos weight of a tap `u` source pixels (in output steps) from the centre.
double LanczosWeight(double u) noexcept
{
    // The weight is symmetric, so the sign of `u` is dropped. The test below returns the limit
    // value 1 at the centre, where the formula would divide 0 by 0.
    const double distance = std::fabs(u);
    if (distance < 1e-9)
        return 1.0;
    if (distance >= FilterLobes)
        return 0.0;
    constexpr double Pi = std::numbers::pi;
    // This is sinc(u) times sinc(u / 3) multiplied out. At u = 0.5 it gives about 0.61 and at u =
    // 1.5 about -0.14; the negative weights sharpen edges and cause the ringing that is clamped
    // later.
    return std::sin(distance * Pi / FilterLobes) * std::sin(distance * Pi) * (FilterLobes / (Pi * Pi)) /
           (u * u);
}

// One tap of an output: the clamped source index and its share.
struct FTap
{
    std::int32_t Source = 0;
    double Weight = 0.0;
};

// The normalised taps of each of `count` outputs over a span of `side` source pixels from `start`.
std::vector<std::vector<FTap>> MakeTaps(std::int32_t start, std::int32_t side, std::int32_t count)
{
    // Source pixels per output pixel. The 40-pixel crop at 22 outputs gives about 1.82, and the
    // filter is widened by this factor so that shrinking averages over the pixels it skips.
    const double scale = static_cast<double>(side) / static_cast<double>(count);
    std::vector<std::vector<FTap>> outputs(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Output i is centred on the middle of its step: with start 10 and scale 1.82, output 0 is
        // centred at about 10.91.
        const double centre = (i + 0.5) * scale + start;
        const auto first = static_cast<std::int64_t>(std::floor(centre - FilterLobes * scale));
        // The same as the centre plus three steps. Rounding both ends outwards may include a pixel
        // beyond the filter's reach, but its weight is 0 and the loop skips it.
        const auto last = static_cast<std::int64_t>(std::ceil((i + 3.5) * scale + start));
        std::vector<FTap>& taps = outputs[static_cast<std::size_t>(i)];
        double sum = 0.0;
        for (std::int64_t j = first; j <= last; ++j)
        {
            // Source pixel j has its middle at j + 0.5. Dividing by the scale turns the distance
            // into output steps, the unit that LanczosWeight expects.
            const double weight = LanczosWeight((static_cast<double>(j) + 0.5 - centre) / scale);
            if (weight == 0.0)
                continue;
            // The weight is taken from the unclamped position and only the index is clamped, so
            // taps beyond the face repeat its edge pixel. At 48 outputs over 64 pixels, output 0
            // reads pixel 0 for j = -3 to 0.
            taps.push_back({static_cast<std::int32_t>(std::clamp<std::int64_t>(j, 0, FaceSide - 1)), weight});
            sum += weight;
        }
        // Taps that cancel out give no colour rather than a division by nothing.
        for (FTap& tap : taps)
            tap.Weight = sum != 0.0 ? tap.Weight / sum : 0.0;
    }
    return outputs;
}

// Sums the weighted colours that `sample` gives for each tap's source index, so one function
// serves both the row pass and the column pass. The weights add up to 1 but some are negative, so
// a channel can end below 0 or above 31.
FPersonaColour Accumulate(const std::vector<FTap>& taps, const auto& sample)
{
    FPersonaColour total;
    for (const FTap& tap : taps)
    {
        const FPersonaColour c = sample(tap.Source);
        total.Red += c.Red * tap.Weight;
        total.Green += c.Green * tap.Weight;
        total.Blue += c.Blue * tap.Weight;
    }
    return total;
}

// The square root is left out because nearestIndex only compares distances, and squaring keeps
// their order.
double SquaredDistance(const FPersonaColour& a, const FPersonaColour& b) noexcept
{
    const double red = a.Red - b.Red;
    const double green = a.Green - b.Green;
    const double blue = a.Blue - b.Blue;
    return red * red + green * green + blue * blue;
}

// Compares with 64 - Side rather than adding X and Side, which could overflow for huge values. For
// the crop {10, 4, 40} the limit is 24, and a side above 64 makes the limit negative, which no
// accepted X or Y can meet.
bool CropFits(const FPersonaCrop& crop) noexcept
{
    return crop.Side > 0 && crop.X >= 0 && crop.Y >= 0 && crop.X <= FaceSide - crop.Side &&
           crop.Y <= FaceSide - crop.Side;
}

FError CropError(const FPersonaCrop& crop)
{
    return MakeError("the persona face's crop of ", crop.Side, " pixels at (", crop.X, ", ", crop.Y,
                     ") leaves the 64 x 64 face");
}

// The dialogue face ready for shrinking: its first 256 colours, the palette indexes its pixels use and
// its pixels' colours, mirrored left to right.
struct FMirroredFace
{
    std::vector<std::uint16_t> Palette;
    // Marked from the whole face, not just the crop, so a colour found only outside the crop can
    // still be matched.
    std::array<bool, PaletteColours> Used{};
    std::vector<FPersonaColour> Pixels;
};

TResult<FMirroredFace> ReadMirroredFace(FByteSpan face)
{
    const TResult<FTimImage> tim = ReadTimImage(face);
    // The width counts 16-bit words, so 32 words make 64 pixels of 8 bits. The tests run left to
    // right: the image must have been read and have a CLUT before the CLUT's size is looked at.
    if (!tim || tim->PixelMode != 8 || !tim->Clut || tim->Clut->Units.size() < PaletteColours ||
        tim->Picture.Width * 16 / 8 != FaceSide || tim->Picture.Height != FaceSide)
        return FError("Yzq's dialogue face is not a 64 x 64 picture of 256 colours");
    FMirroredFace mirrored;
    mirrored.Palette.assign(tim->Clut->Units.begin(),
                            tim->Clut->Units.begin() + static_cast<std::ptrdiff_t>(PaletteColours));
    mirrored.Pixels.resize(static_cast<std::size_t>(FaceSide * FaceSide));
    for (std::int32_t y = 0; y < FaceSide; ++y)
        for (std::int32_t x = 0; x < FaceSide; ++x)
        {
            // Column x takes its pixel from column 63 - x. Crops are therefore given in mirrored
            // coordinates, and x = 10 is column 53 of the stored face.
            const std::uint8_t index =
                tim->GetIndex(static_cast<std::uint32_t>(FaceSide - 1 - x), static_cast<std::uint32_t>(y));
            mirrored.Used[index] = true;
            mirrored.Pixels[static_cast<std::size_t>(y * FaceSide + x)] = ColourOf(mirrored.Palette[index]);
        }
    return mirrored;
}

// The crop of the mirrored face's colours shrunk to `side` x `side`: every row across first, then the
// columns of that.
std::vector<FPersonaColour> Shrink(const std::vector<FPersonaColour>& working, std::int32_t side,
                                   const FPersonaCrop& crop)
{
    const std::vector<std::vector<FTap>> across = MakeTaps(crop.X, crop.Side, side);
    const std::vector<std::vector<FTap>> down = MakeTaps(crop.Y, crop.Side, side);
    // All 64 rows are kept, not just the crop's, because the column taps below also read rows
    // above and below the crop.
    std::vector<FPersonaColour> rows(static_cast<std::size_t>(FaceSide * side));
    for (std::int32_t y = 0; y < FaceSide; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            rows[static_cast<std::size_t>(y * side + x)] =
                Accumulate(across[static_cast<std::size_t>(x)], [&](std::int32_t source)
                           { return working[static_cast<std::size_t>(y * FaceSide + source)]; });
    std::vector<FPersonaColour> picture(static_cast<std::size_t>(side * side));
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            picture[static_cast<std::size_t>(y * side + x)] =
                Accumulate(down[static_cast<std::size_t>(y)], [&](std::int32_t source)
                           { return rows[static_cast<std::size_t>(source * side + x)]; });
    return picture;
}

} // namespace

TResult<FBytes> LoadPersonaFace(const FIso9660& disc, const FDiscFileIndex& index)
{
    const FDiscFileRecord* record = index.Find(FaceDirectory, FaceFile);
    if (record == nullptr || record->Size <= 0)
        return FError("the disc lacks Yzq's dialogue face");
    return ReadIndexedFile(disc, *record);
}

TResult<FTimImage> MakePersonaFacePicture(FByteSpan face, std::int32_t size, const FPersonaCrop& crop,
                                          bool withLine)
{
    // Also serves as the offset of the shrunk picture inside the result: 1 with a line, 0 without.
    const std::int32_t line = withLine ? 1 : 0;
    // The picture keeps two pixels a word, and the crop is a square inside the face.
    if (size % 2 != 0 || size <= 2 * line || size > MaxPictureSide)
        return MakeError("a persona face of ", size, " x ", size, " pixels cannot be made");
    if (!CropFits(crop))
        return CropError(crop);

    const TResult<FMirroredFace> read = ReadMirroredFace(face);
    if (!read)
        return read.Error();
    // `read` owns the face, so these references are valid only while it lives, which is to the end
    // of this function.
    const FMirroredFace& mirrored = *read;
    const std::vector<std::uint16_t>& palette = mirrored.Palette;
    const std::array<bool, PaletteColours>& used = mirrored.Used;

    auto clut = std::make_shared<std::vector<std::uint16_t>>(PaletteColours);
    for (std::size_t i = 0; i < PaletteColours; ++i)
        (*clut)[i] = palette[i] != 0 ? static_cast<std::uint16_t>(palette[i] | MaskBit) : std::uint16_t{0};

    // The first palette index that no pixel of the face uses. Giving it to the line changes no
    // face colour, and nearestIndex skips unused indexes, so no face pixel takes the line's
    // colour.
    const auto freeIndex = std::find(used.begin(), used.end(), false);
    std::uint8_t lineIndex = 0;
    if (withLine)
    {
        if (freeIndex == used.end())
            return FError("Yzq's dialogue face leaves no colour for the small face's line");
        lineIndex = static_cast<std::uint8_t>(freeIndex - used.begin());
        (*clut)[lineIndex] = MaskBit;
    }

    // The crop shrunk to M x M.
    const std::int32_t shrunk = size - 2 * line;
    const std::vector<FPersonaColour> picture = Shrink(mirrored.Pixels, shrunk, crop);

    // Each shrunk colour back to the nearest non-zero colour that the face uses.
    const auto nearestIndex = [&](FPersonaColour colour)
    {
        // The filter can overshoot the 0 to 31 scale, so each channel is brought back before
        // distances are measured. This changes only the local copy.
        colour = {std::clamp(colour.Red, 0.0, 31.0), std::clamp(colour.Green, 0.0, 31.0),
                  std::clamp(colour.Blue, 0.0, 31.0)};
        std::uint8_t best = 0;
        double bestDistance = 0.0;
        // Tells the first candidate from later ones, since a best distance of 0 is also a real
        // exact match.
        bool found = false;
        for (std::size_t i = 0; i < PaletteColours; ++i)
        {
            // Palette value 0 is skipped because it would make a hole in the face. If no candidate
            // remains, the result is index 0.
            if (!used[i] || palette[i] == 0)
                continue;
            const double distance = SquaredDistance(colour, ColourOf(palette[i]));
            // The strict comparison keeps the lowest index when two palette entries are equally
            // near.
            if (!found || distance < bestDistance)
            {
                best = static_cast<std::uint8_t>(i);
                bestDistance = distance;
                found = true;
            }
        }
        return best;
    };

    FTimImage out;
    out.PixelMode = 8;
    out.Clut.emplace();
    out.Clut->Width = static_cast<std::int16_t>(PaletteColours);
    out.Clut->Height = 1;
    // Copied before the same vector is moved into the palette view below, which leaves `clut`
    // empty.
    out.Clut->Units = *clut;
    out.Picture.Width = static_cast<std::int16_t>(size / 2);
    out.Picture.Height = static_cast<std::int16_t>(size);
    // Two pixels share each word and are merged in with OR, so the words must start at 0.
    out.Picture.Units.assign(static_cast<std::size_t>(size / 2 * size), 0);
    out.Picture.PaletteView = FPaletteView{PixelKindIndex8, std::move(clut)};
    for (std::int32_t i = 0; i < size; ++i)
        for (std::int32_t j = 0; j < size; ++j)
        {
            // Line pixels never read the shrunk picture, which has no row or column for them: at
            // size 24, i = 1 reads its row 0 and i = 22 its row 21.
            const bool onLine = line == 1 && (i == 0 || j == 0 || i == size - 1 || j == size - 1);
            const std::uint8_t index =
                onLine ? lineIndex
                       : nearestIndex(picture[static_cast<std::size_t>((i - line) * shrunk + (j - line))]);
            std::uint16_t& word = out.Picture.Units[static_cast<std::size_t>(i * (size / 2) + j / 2)];
            // The left pixel of a pair goes into the low byte and the right one into the high
            // byte. Pixel j = 5 lands in the high byte of the row's word 2.
            word = static_cast<std::uint16_t>(word | (index << (8 * (j & 1))));
        }
    // A TIM's header, its CLUT block and its picture block.
    out.Length = 8 + 12 + 2 * PaletteColours + 12 + static_cast<std::uint64_t>(size) * size;
    return out;
}

TResult<std::vector<FPersonaColour>> ShrinkPersonaFace(FByteSpan face, std::int32_t side,
                                                       const FPersonaCrop& crop)
{
    // Odd sides are accepted here because no pixels are packed into words. For the colours of the
    // small face, the side is 22, not 24.
    if (side <= 0 || side > MaxPictureSide)
        return MakeError("a shrunk persona face of ", side, " x ", side, " pixels cannot be made");
    if (!CropFits(crop))
        return CropError(crop);
    const TResult<FMirroredFace> mirrored = ReadMirroredFace(face);
    if (!mirrored)
        return mirrored.Error();
    return Shrink(mirrored->Pixels, side, crop);
}

TResult<FTimImage> LoadPersonaFaceLarge(FByteSpan face)
{
    return MakePersonaFacePicture(face, 48, {0, 0, 64}, false);
}

TResult<FTimImage> LoadPersonaFaceSmall(FByteSpan face)
{
    // The filter also reads a few pixels around this crop. Its top row reaches up to y = -1, which
    // is clamped to row 0.
    return MakePersonaFacePicture(face, 24, {10, 4, 40}, true);
}

FByteSpan GetPersonaName()
{
    // Each character's glyph as message bytes (a lead byte unless 0, then the code byte); a character
    // without a glyph writes the 0 byte that ends the name.
    static const FBytes name = []
    {
        FBytes bytes;
        for (const char character : std::string_view("Yzq"))
        {
            const std::optional<FGlyphCode> code = CharacterToGlyphCode(character);
            if (!code)
                break;
            // The low byte is the lead byte and goes first. A value of 0x2A00 would write 2A
            // alone, and 0x2AF8 would write F8 then 2A.
            const std::uint16_t value = code->FontValue();
            if ((value & 0xFF) != 0)
                bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
            if ((value >> 8) == 0)
                break;
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
        // Reached after a full name and after either early break, so the bytes end in 0 on each
        // path.
        bytes.push_back(0);
        return bytes;
    }();
    // The bytes are static, so the returned span stays valid after the call.
    return name;
}

} // namespace Varnoth
