/*
 * Checks the assembler that puts a movie frame's bitstream together from the chunks in successive
 * video sectors. A frame starts at chunk 0, takes its chunks in order with one frame number and
 * count, and is returned by the call that adds the last, cut to the size in the header. A valid
 * chunk that does not fit drops the frame, while a sector that is no chunk is passed over and the
 * frame goes on. The helpers give each chunk its own bytes, so a lost or swapped one shows in the
 * comparison.
 */
#include "core/formats/MovieSectors.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/formats/MovieWriter.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FVideoSectorHeader;

// A chunk's 2,016 bytes, each the chunk's number plus its position.
FBytes ChunkBytes(std::uint16_t chunk)
{
    // The number counts 31 times and the sum keeps its low 8 bits: byte 200 of chunk 2 is 62 + 200
    // = 262, stored as 6.
    FBytes out(2016);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(chunk * 31 + i);
    return out;
}

// The default size fits three full chunks. A frame of fewer chunks must pass its own, as a size
// above chunks x 2,016 makes the sector invalid.
FBytes Sector(std::uint16_t chunk, std::uint16_t chunks, std::uint32_t frame = 7,
              std::uint32_t size = 3 * 2016)
{
    FVideoSectorHeader header;
    header.Chunk = chunk;
    header.Chunks = chunks;
    header.FrameNumber = frame;
    header.FrameSize = size;
    header.Width = 320;
    header.Height = 224;
    return Support::MakeVideoSectorData(header, ChunkBytes(chunk));
}

// Joins the full chunks in order, then cuts the result to the frame size, as the assembler is
// expected to do.
FBytes Expected(std::uint16_t chunks, std::size_t size)
{
    FBytes out;
    for (std::uint16_t k = 0; k < chunks; ++k)
    {
        const FBytes chunk = ChunkBytes(k);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    out.resize(size);
    return out;
}

TEST(MovieSectors, AFrameIsReturnedAfterItsLastChunk)
{
    FMovieFrameAssembler assembler;
    EXPECT_FALSE(assembler.AddMovieSector(Sector(0, 3)));
    EXPECT_FALSE(assembler.AddMovieSector(Sector(1, 3)));
    auto frame = assembler.AddMovieSector(Sector(2, 3));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->FrameNumber, 7u);
    EXPECT_EQ(frame->Width, 320);
    EXPECT_EQ(frame->Height, 224);
    EXPECT_EQ(frame->Bitstream, Expected(3, 3 * 2016));

    // A single-chunk frame follows at once.
    auto single = assembler.AddMovieSector(Sector(0, 1, 8, 100));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->FrameNumber, 8u);
    EXPECT_EQ(single->Bitstream, Expected(1, 100));
}

TEST(MovieSectors, TheFrameSizeCutsTheLastChunk)
{
    FMovieFrameAssembler assembler;
    // 5,000 bytes are two full chunks and 968 bytes of the third.
    EXPECT_FALSE(assembler.AddMovieSector(Sector(0, 3, 1, 5000)));
    EXPECT_FALSE(assembler.AddMovieSector(Sector(1, 3, 1, 5000)));
    auto frame = assembler.AddMovieSector(Sector(2, 3, 1, 5000));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Bitstream.size(), 5000u);
    EXPECT_EQ(frame->Bitstream, Expected(3, 5000));

    FMovieFrameAssembler empty;
    // A frame of size 0 is still a frame: the result is present and only its bitstream is empty.
    auto none = empty.AddMovieSector(Sector(0, 1, 1, 0));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Bitstream.empty());
}

TEST(MovieSectors, AMissingChunkDropsTheFrame)
{
    FMovieFrameAssembler assembler;
    EXPECT_FALSE(assembler.AddMovieSector(Sector(0, 3)));
    // Chunk 2 comes where 1 is due and drops the frame, so the late chunk 1 and a second chunk 2
    // cannot complete it.
    EXPECT_FALSE(assembler.AddMovieSector(Sector(2, 3)));
    EXPECT_FALSE(assembler.AddMovieSector(Sector(1, 3))); // the frame is gone
    EXPECT_FALSE(assembler.AddMovieSector(Sector(2, 3)));
    // A later chunk 0 starts a new frame.
    EXPECT_FALSE(assembler.AddMovieSector(Sector(0, 3, 9)));
    EXPECT_FALSE(assembler.AddMovieSector(Sector(1, 3, 9)));
    auto frame = assembler.AddMovieSector(Sector(2, 3, 9));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->FrameNumber, 9u);
}

TEST(MovieSectors, ChunksOfAnotherFrameDropTheFrame)
{
    struct FCase
    {
        const char* Name;
        FBytes Second;
    };
    // The size given with four chunks fits them, so that sector is valid in itself and fails only
    // against the frame begun.
    const FCase cases[] = {
        {"another frame number", Sector(1, 3, 8)},
        {"another chunk count", Sector(1, 4, 7, 3 * 2016)},
        {"a repeated chunk", Sector(0, 3, 8)}, // restarts instead
    };
    for (const FCase& c : cases)
    {
        FMovieFrameAssembler assembler;
        EXPECT_FALSE(assembler.AddMovieSector(Sector(0, 3)));
        EXPECT_FALSE(assembler.AddMovieSector(c.Second)) << c.Name;
        const bool restarted = std::string(c.Name) == "a repeated chunk";
        // Chunks 1 and 2 follow for the frame that could still be open: 8 after the restart,
        // otherwise 7. Only the restart may give a frame, which shows that the other two sectors
        // dropped it and were not just passed over.
        EXPECT_FALSE(assembler.AddMovieSector(Sector(1, 3, restarted ? 8 : 7)));
        EXPECT_EQ(assembler.AddMovieSector(Sector(2, 3, restarted ? 8 : 7)).has_value(), restarted) << c.Name;
    }
}

TEST(MovieSectors, SectorsThatAreNoChunkLeaveTheFrameUntouched)
{
    // The altered sectors start as the chunk that is due next, so their one change must be what
    // gets them refused. 2,047 bytes is one short of a sector's data.
    FBytes shortSector = Sector(1, 3);
    shortSector.resize(2047);
    FBytes wrongMagic = Sector(1, 3);
    wrongMagic[0] = 0x61;
    FBytes soundType = Sector(1, 3);
    soundType[2] = 0x02;
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
    };
    const FCase cases[] = {
        {"short", shortSector},
        {"wrong magic", wrongMagic},
        {"not a video sector", soundType},
        {"chunk equal to the count", Sector(3, 3)},
        {"no chunks", Sector(0, 0)},
        {"frame size past the chunks", Sector(1, 3, 7, 3 * 2016 + 1)},
        {"empty", FBytes{}},
    };
    for (const FCase& c : cases)
    {
        FMovieFrameAssembler assembler;
        EXPECT_FALSE(assembler.AddMovieSector(Sector(0, 3)));
        EXPECT_FALSE(assembler.AddMovieSector(c.Bytes)) << c.Name;
        // Chunk 1 is still accepted here, so the refused sector neither dropped the frame nor took
        // the place of a chunk.
        EXPECT_FALSE(assembler.AddMovieSector(Sector(1, 3)));
        auto frame = assembler.AddMovieSector(Sector(2, 3));
        ASSERT_TRUE(frame) << c.Name;
        EXPECT_EQ(frame->Bitstream, Expected(3, 3 * 2016)) << c.Name;
    }
}

TEST(MovieSectors, UserDataBeyondTheFirst2048BytesIsNotRead)
{
    FMovieFrameAssembler assembler;
    FBytes sector = Sector(0, 1, 3, 2016);
    // The 288 added bytes are 0xEE, so any of them reaching the bitstream would show.
    sector.resize(2336, 0xEE); // a whole Form 2 user area
    auto frame = assembler.AddMovieSector(sector);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Bitstream, Expected(1, 2016));
}

TEST(MovieSectors, TheWriterSplitsFramesIntoChunks)
{
    // 4,100 bytes are two full chunks and 68 bytes, hence three sectors, and the last is still
    // 2,048 bytes long.
    const FBytes bitstream = Support::PatternBytes(4100);
    const auto sectors = Support::SplitMovieFrame(12, 64, 32, bitstream);
    ASSERT_EQ(sectors.size(), 3u);
    FMovieFrameAssembler assembler;
    std::optional<FMovieFrameData> frame;
    for (const FBytes& sector : sectors)
    {
        EXPECT_EQ(sector.size(), 2048u);
        // Each call overwrites the result, so the check after the loop passes only if the last
        // sector returns the frame.
        frame = assembler.AddMovieSector(sector);
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Bitstream, bitstream);
    EXPECT_EQ(frame->Width, 64);
    EXPECT_EQ(frame->Height, 32);
}

} // namespace
} // namespace Varnoth
