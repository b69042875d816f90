/*
 * Reads the subtitle lines that the boot executable lists for its movies and turns a movie's
 * subtitle file into images to lay over the picture. ReadMovieSubtitles collects the entries with
 * their cues, and FindMovieSubtitleEntry picks one by movie number. LoadMovieSubtitles fetches
 * that entry's file through the file index records and passes bytes and cues to
 * ParseMovieSubtitleFile, whose track then answers ImageAt frame by frame. IsKnownMovieTable
 * stands apart: it compares the executable's movie table with a catalogue's digest.
 */
#include "core/disc/MovieSubtitles.h"

#include "core/base/Bytes.h"
#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t FileNumberBaseAddress = 0x80010A74;
constexpr std::uint32_t ListAddress = 0x80017208;
// Exclusive end of the list: from 0x80017208 there is room for 447 entries of 8 bytes, which
// bounds the walk even without a terminator.
constexpr std::uint32_t ListEnd = 0x80018000;
constexpr std::uint32_t EntryBytes = 8;
constexpr std::uint32_t HeaderBytes = 16;
constexpr std::uint32_t CueBytes = 24;

// The subtitle lines are drawn over a 320 x 224 movie picture.
constexpr std::uint32_t MaxColumns = 20;
constexpr std::uint32_t PictureLines = 224;
constexpr std::uint32_t TopLineUnit = 48;

constexpr std::uint32_t MovieTableAddress = 0x800107AC;
constexpr std::uint32_t MovieTableBytes = 680;

constexpr std::size_t PaletteEntries = 16;
constexpr std::size_t PaletteBytes = PaletteEntries * 4;
constexpr std::int32_t StripPixels = 16;
constexpr std::uint32_t OpaqueAlpha = 128;

// The 4 bytes of each palette entry as an image pixel: the colour bytes reversed and premultiplied by the
// alpha, which counts as opaque from 128 up, then the alpha scaled to 255.
std::array<std::array<std::uint8_t, 4>, PaletteEntries> ConvertPalette(FByteSpan bytes)
{
    std::array<std::array<std::uint8_t, 4>, PaletteEntries> pixels{};
    for (std::size_t v = 0; v < PaletteEntries; ++v)
    {
        const std::uint8_t* entry = bytes.data() + 4 * v;
        // Without this cap an alpha of 255 would scale a colour of 255 to 508, which does not fit
        // a byte.
        const std::uint32_t alpha = std::min<std::uint32_t>(entry[3], OpaqueAlpha);
        // Rounded division by 128: 255 at alpha 64 gives (16,320 + 64) >> 7 = 128, and at alpha
        // 128 it stays 255.
        const auto scaled = [alpha](std::uint32_t value)
        { return static_cast<std::uint8_t>((value * alpha + 64) >> 7); };
        pixels[v] = {scaled(entry[2]), scaled(entry[1]), scaled(entry[0]), scaled(255)};
    }
    return pixels;
}

// One cue record, or none when it would not fit the picture or is malformed.
std::optional<FMovieSubtitleCue> ReadCue(const std::uint8_t* record)
{
    // Not checked here, as the file's length is unknown until ParseMovieSubtitleFile has its
    // bytes.
    const std::uint32_t fileOffset = LoadU32Le(record + 0);
    const std::uint16_t heightWord = LoadU16Le(record + 4);
    const std::uint16_t topWord = LoadU16Le(record + 6);
    const std::uint16_t firstColumn = LoadU16Le(record + 10);
    const std::uint16_t endColumn = LoadU16Le(record + 12);
    const std::uint16_t startFrame = LoadU16Le(record + 16);
    const std::uint16_t endFrame = LoadU16Le(record + 18);

    // The height is stored times 8: 128 means 16 lines, and a word with any of its low three bits
    // set is refused.
    const std::uint32_t height = heightWord >> 3;
    if ((heightWord & 7) != 0 || height == 0 || topWord % TopLineUnit != 0)
        return std::nullopt;
    // Columns are 16 pixels wide and the end is exclusive, so an end of 20 reaches the right edge
    // at 320.
    if (firstColumn >= endColumn || endColumn > MaxColumns)
        return std::nullopt;
    const std::uint32_t top = topWord / TopLineUnit;
    if (top + height > PictureLines)
        return std::nullopt;

    FMovieSubtitleCue cue;
    cue.StartFrame = startFrame;
    cue.EndFrame = endFrame;
    // Columns 2 to 18 give X 32 and width 256, always whole 16-pixel strips as the file parser
    // demands.
    cue.X = static_cast<std::int32_t>(firstColumn) * 16;
    cue.Y = static_cast<std::int32_t>(top);
    cue.Width = static_cast<std::int32_t>(endColumn - firstColumn) * 16;
    cue.Height = static_cast<std::int32_t>(height);
    cue.FileOffset = fileOffset;
    return cue;
}

} // namespace

const FMovieTableCatalogue& BuiltInMovieTableCatalogue()
{
    static const FMovieTableCatalogue catalogue;
    return catalogue;
}

// A missing base word gives an empty list. A zero header address or an unreadable entry ends the
// walk, while a bad header or cue range skips just that entry.
FMovieSubtitles ReadMovieSubtitles(const FBootExecutable& executable)
{
    FMovieSubtitles subtitles;
    const FByteSpan baseWord = executable.View(FileNumberBaseAddress, 4);
    if (baseWord.empty())
        return subtitles;
    const std::uint32_t base = LoadU32Le(baseWord.data());

    for (std::uint32_t address = ListAddress; address + EntryBytes <= ListEnd; address += EntryBytes)
    {
        const FByteSpan entry = executable.View(address, EntryBytes);
        if (entry.empty())
            break;
        const std::uint32_t headerAddress = LoadU32Le(entry.data());
        if (headerAddress == 0)
            break;
        const FByteSpan header = executable.View(headerAddress, HeaderBytes);
        if (header.empty())
            continue;
        const std::uint32_t cueStart = LoadU32Le(header.data() + 4);
        const std::uint32_t cueEnd = LoadU32Le(header.data() + 8);
        // The order test comes first, so the subtraction cannot wrap; 72 bytes, for example, make
        // three cues.
        if (cueStart >= cueEnd || (cueEnd - cueStart) % CueBytes != 0)
            continue;
        // The records must lie inside the loaded text, which bounds their number by the executable's size.
        const FByteSpan cues = executable.View(cueStart, cueEnd - cueStart);
        if (cues.empty())
            continue;

        FMovieSubtitleEntry movie;
        // The list counts movies from 1 and callers from 0; a stored 0 becomes -1.
        movie.MovieNumber = static_cast<std::int32_t>(LoadU32Le(entry.data() + 4) - 1u);
        // In 64 bits the sum cannot wrap onto a small record number; a base and a file number of 0 give a
        // number that names no record.
        movie.FileIndexNumber = std::uint64_t{base} + LoadU32Le(header.data()) - 1;
        // A malformed cue is dropped alone, and the movie is kept even if no cue remains.
        for (std::size_t offset = 0; offset < cues.size(); offset += CueBytes)
            if (const std::optional<FMovieSubtitleCue> cue = ReadCue(cues.data() + offset))
                movie.Cues.push_back(*cue);
        subtitles.push_back(std::move(movie));
    }
    return subtitles;
}

// The first match wins. The pointer leads into the given list, so it must not outlive or be used
// after a change to it.
const FMovieSubtitleEntry* FindMovieSubtitleEntry(const FMovieSubtitles& subtitles, std::int32_t movieNumber)
{
    for (const FMovieSubtitleEntry& entry : subtitles)
        if (entry.MovieNumber == movieNumber)
            return &entry;
    return nullptr;
}

// The cursor only moves forward, so frames must be asked for in rising order and cues must be
// sorted by time. With cues 10-20 and 25-30, frame 19 shows the first, 20 to 24 show nothing, and
// going back to 15 afterwards shows nothing either.
std::shared_ptr<const FMovieSubtitleImage> FMovieSubtitleTrack::ImageAt(std::uint32_t frame)
{
    while (Cursor < Cues.size() && std::int64_t{frame} >= Cues[Cursor].EndFrame)
        ++Cursor;
    if (Cursor >= Cues.size() || std::int64_t{frame} < Cues[Cursor].StartFrame || Cursor >= Images.size())
        return nullptr;
    return Images[Cursor];
}

// The file starts with 64 palette bytes; each cue's offset counts from the start of the file,
// palette included. One bad cue fails the whole track, which keeps Images in step with Cues.
TResult<FMovieSubtitleTrack> ParseMovieSubtitleFile(FByteSpan bytes, std::span<const FMovieSubtitleCue> cues)
{
    if (bytes.size() < PaletteBytes)
        return FError("a movie's subtitle file is too short for its colours");
    const auto palette = ConvertPalette(bytes);

    FMovieSubtitleTrack track;
    track.Cues.assign(cues.begin(), cues.end());
    track.Images.reserve(cues.size());
    for (const FMovieSubtitleCue& cue : cues)
    {
        // The executable's lines are whole strips; other cues could make an image larger than the file's
        // pixels explain.
        if (cue.Width < 0 || cue.Height < 0 || cue.Width % StripPixels != 0)
            return MakeError("a movie's subtitle line of ", cue.Width, "x", cue.Height,
                             " pixels is not made of 16-pixel strips");
        const std::uint64_t strips = static_cast<std::uint64_t>(cue.Width / StripPixels);
        const std::uint64_t height = static_cast<std::uint64_t>(cue.Height);
        // A strip row is 16 pixels of 4 bits, or 8 bytes. A 256x16 line is thus 16 strips of 128
        // bytes, 2,048 in all.
        const std::uint64_t stripBytes = height * 8;
        // In 64 bits: the offset is the executable's own 32-bit word, and a sum that wrapped in 32 bits would
        // let a line far past the file pass.
        if (bytes.size() < strips * stripBytes + cue.FileOffset)
            return FError("a movie's subtitle line lies past the end of its file");

        auto image = std::make_shared<FMovieSubtitleImage>();
        image->X = cue.X;
        image->Y = cue.Y;
        image->Width = cue.Width;
        image->Height = cue.Height;
        const std::size_t width = static_cast<std::size_t>(cue.Width);
        // Allocated only after the range check, so an image takes at most eight times the file's
        // size.
        image->Pixels.assign(width * static_cast<std::size_t>(height) * 4, 0);
        for (std::size_t strip = 0; strip < strips; ++strip)
        {
            const std::uint8_t* source = bytes.data() + cue.FileOffset + strip * stripBytes;
            for (std::size_t j = 0; j < StripPixels * height; ++j)
            {
                const std::uint8_t pair = source[j / 2];
                // The low half of a byte is the left pixel: 0x21 gives colour 1, then colour 2.
                const std::uint8_t value = (j & 1) == 0 ? pair & 0x0F : pair >> 4;
                const std::size_t row = j / StripPixels;
                // Strips are stored one after another, each top to bottom. In strip 1, j = 35
                // lands in row 2, column 16 + 3 = 19.
                const std::size_t column = StripPixels * strip + j % StripPixels;
                std::copy_n(palette[value].begin(), 4, image->Pixels.begin() + 4 * (row * width + column));
            }
        }
        track.Images.push_back(std::move(image));
    }
    return track;
}

TResult<FMovieSubtitleTrack> LoadMovieSubtitles(const FIso9660& disc,
                                                std::span<const FDiscFileRecord> records,
                                                const FMovieSubtitleEntry& entry)
{
    // The size test also keeps the later cast to an unsigned size from turning a negative into a
    // huge one.
    if (entry.FileIndexNumber >= records.size() || records[entry.FileIndexNumber].Size <= 0)
        return MakeError("movie ", entry.MovieNumber, "'s subtitles name a file the disc does not have");
    const FDiscFileRecord& record = records[entry.FileIndexNumber];
    TResult<FBytes> bytes = ReadIndexedFileSectors(disc, record);
    if (bytes.HasError())
        return std::move(bytes).Error();
    // A replacement file may be shorter than the record says.
    const std::size_t size = std::min<std::size_t>(bytes->size(), static_cast<std::size_t>(record.Size));
    // Bytes beyond the record's size are cut off, so the parser's range check counts only the
    // file's own.
    return ParseMovieSubtitleFile(FByteSpan(*bytes).first(size), entry.Cues);
}

bool IsKnownMovieTable(const FBootExecutable& executable, const FMovieTableCatalogue& catalogue)
{
    const FByteSpan table = executable.View(MovieTableAddress, MovieTableBytes);
    if (table.empty() || catalogue.Digest.empty())
        return false;
    // The comparison is of text, so the catalogue's digest must be written in the same form as
    // Sha1ToHex gives.
    return Sha1ToHex(ComputeSha1(table)) == catalogue.Digest;
}

} // namespace Varnoth
