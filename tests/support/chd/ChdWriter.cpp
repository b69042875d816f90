/*
 * Builds CHD disc images byte by byte, so that tests can feed a reader both well-formed files and
 * deliberately odd ones. The free functions pack one hunk each with zlib, liblzma, zstd, libFLAC
 * or a hand-written Huffman stream. FChdWriter collects hunks and metadata through its Add
 * methods, and Build lays them out with a header and either a compressed or an uncompressed map. A
 * hunk's Kind steers everything: 0 to 3 name a codec slot, 4 is stored data, 5, 9 and 10 are
 * copies of other hunks, and 7 is a hunk of zeros. LogicalData gives the contents that the hunks
 * describe, for comparison with what a reader returns.
 */
#include "tests/support/chd/ChdWriter.h"

#include "core/base/CdSectorGeometry.h"

#include <FLAC/stream_encoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Varnoth::Test
{
namespace
{

// Appends the lowest bytes of the value, highest first; bits above that width are dropped. The
// value 0x1234 in 3 bytes becomes 00 12 34.
void AppendBe(FBytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The same byte order as AppendBe, but into memory that exists already; the caller must have room
// for that many bytes.
void PutBe(std::uint8_t* out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// Counts the bits needed to hold the value: 0 needs 0, 200 needs 8 and 256 needs 9. A width of 0
// makes FChdBitWriter write nothing for the field.
int BitsFor(std::uint64_t value)
{
    int bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

} // namespace

// Bits go out highest first and fill each byte from its top. Current holds the bits of the
// unfinished byte and Held their number, from 0 to 7 between calls, so fields may straddle byte
// borders. Bits of the value above the given width are ignored.
void FChdBitWriter::Write(std::uint64_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i)
    {
        Current = static_cast<std::uint8_t>((Current << 1) | ((value >> i) & 1));
        if (++Held == 8)
        {
            Bytes.push_back(Current);
            Current = 0;
            Held = 0;
        }
    }
}

// Works on a copy, so writing can go on afterwards. An unfinished byte is moved up and filled with
// zeros: after 001 and 111, the six held bits become 00111100, or 0x3C.
FBytes FChdBitWriter::Finish() const
{
    FBytes out = Bytes;
    if (Held > 0)
        out.push_back(static_cast<std::uint8_t>(Current << (8 - Held)));
    return out;
}

// The first character ends up in the highest byte, so the tag written with AppendBe reads as its
// text. Shorter texts are filled with spaces and characters past the fourth are ignored.
std::uint32_t ChdTag(std::string_view text)
{
    std::uint32_t tag = 0;
    for (std::size_t i = 0; i < 4; ++i)
        tag = (tag << 8) | static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    return tag;
}

// A CRC with polynomial 0x1021, highest bit first and with no final inversion. Since nothing is
// done to the result at the end, it can be passed back as start to go on over further bytes, which
// is how BuildCompressedMap sums its entries one by one.
std::uint16_t ReferenceCrc16(FByteSpan bytes, std::uint16_t start)
{
    // One bitwise step per byte value, tabled once.
    static const std::array<std::uint16_t, 256> table = []
    {
        std::array<std::uint16_t, 256> entries{};
        for (std::uint32_t value = 0; value < 256; ++value)
        {
            std::uint32_t crc = value << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
            entries[value] = static_cast<std::uint16_t>(crc);
        }
        return entries;
    }();
    std::uint32_t crc = start;
    // The table index joins the top byte of the sum with the next data byte, which handles eight
    // bit steps at once. For example, table[1] is 0x1021: the single bit reaches the top after
    // seven shifts, and the eighth folds in the polynomial.
    for (const std::uint8_t byte : bytes)
        crc = ((crc << 8) & 0xFFFF) ^ table[((crc >> 8) ^ byte) & 0xFF];
    return static_cast<std::uint16_t>(crc);
}

FBytes DeflateRaw(FByteSpan bytes, int level)
{
    z_stream stream{};
    // The negative window size makes zlib write bare deflate data, without its header and
    // checksum. A CHD hunk has its own checksum in the map.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst case for this stream's settings, so one call with Z_FINISH can
    // take all the input and end the stream.
    FBytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 16);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // The length has to be read before deflateEnd, and the status is tested only after it, so that
    // the stream is released on the failure path as well.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

FBytes LzmaRaw(FByteSpan bytes, bool endMarker)
{
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset failed");
    // The dictionary covers the whole input but does not go below the smallest size that liblzma
    // takes.
    options.dict_size = static_cast<std::uint32_t>(std::max<std::size_t>(bytes.size(), LZMA_DICT_SIZE_MIN));
    // A raw stream has no header to carry these settings, so a decoder has to assume the same
    // values; changing them here makes the hunks unreadable to it.
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    // The extended LZMA1 filter is told the exact input size, so the stream can do without an end
    // marker. The flag asks for one all the same, for readers that have to cope with it.
    options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_set_ext_size(options, bytes.size());
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("lzma_raw_encoder failed");
    // Half as much again plus 1024 bytes leaves room for data that does not shrink: 4096 bytes get
    // a buffer of 7168. Should it still run out, liblzma reports an error status, which ends the
    // loop below and leads to the throw.
    FBytes out(bytes.size() + bytes.size() / 2 + 1024);
    stream.next_in = bytes.data();
    stream.avail_in = bytes.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK)
        status = lzma_code(&stream, LZMA_FINISH);
    out.resize(stream.total_out);
    lzma_end(&stream);
    if (status != LZMA_STREAM_END)
        throw std::runtime_error("lzma encoding failed");
    return out;
}

FBytes ZstdFrame(FByteSpan bytes, int level)
{
    // One context per thread, kept: making one costs more than packing a hunk.
    thread_local const std::unique_ptr<ZSTD_CCtx, std::size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(),
                                                                                       &ZSTD_freeCCtx);
    // With a buffer of ZSTD_compressBound bytes, running out of room is not among the errors that
    // can occur. Each call writes one complete frame, whatever the kept context packed before.
    FBytes out(ZSTD_compressBound(bytes.size()));
    const std::size_t size =
        ZSTD_compressCCtx(context.get(), out.data(), out.size(), bytes.data(), bytes.size(), level);
    if (ZSTD_isError(size))
        throw std::runtime_error("ZSTD_compress failed");
    out.resize(size);
    return out;
}

FBytes ZstdSkippableFrame(FByteSpan payload, std::uint32_t magicLow)
{
    FBytes out;
    // Sixteen magic numbers mark frames that a zstd decoder passes over, and only the low four
    // bits choose among them: a magicLow of 17 gives 0x184D2A51. Unlike the numbers of the CHD
    // format, the magic and the length are little-endian.
    AppendU32Le(out, 0x184D2A50u + (magicLow & 15));
    AppendU32Le(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

namespace
{
// Gathers the encoder's output; its address travels through libFLAC as the client pointer, so it
// must outlive the encoder's last write.
struct FFlacSink
{
    FBytes Frames;
};

FLAC__StreamEncoderWriteStatus CollectFlacFrames(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                 size_t bytes, std::uint32_t samples, std::uint32_t,
                                                 void* client)
{
    // Writes without samples are the stream marker and metadata, which a CHD hunk does not hold.
    if (samples > 0)
    {
        auto& sink = *static_cast<FFlacSink*>(client);
        sink.Frames.insert(sink.Frames.end(), buffer, buffer + bytes);
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
} // namespace

// Encodes 16-bit stereo and returns the bare FLAC frames without the stream header. The input
// alternates left and right samples, so its length should be even; block sizes that libFLAC
// refuses show up as a failed init.
FBytes FlacFrames(const std::vector<std::int16_t>& interleaved, std::uint32_t blockSize)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (!encoder)
        throw std::runtime_error("FLAC__stream_encoder_new failed");
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, 44100);
    FLAC__stream_encoder_set_blocksize(encoder, blockSize);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    FLAC__stream_encoder_set_verify(encoder, false);
    FFlacSink sink;
    if (FLAC__stream_encoder_init_stream(encoder, &CollectFlacFrames, nullptr, nullptr, nullptr, &sink) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        FLAC__stream_encoder_delete(encoder);
        throw std::runtime_error("FLAC__stream_encoder_init_stream failed");
    }
    // libFLAC takes samples as 32-bit integers, whatever their real width, hence the widened copy.
    // The count passed below is per channel, which is why the size is halved.
    std::vector<FLAC__int32> samples(interleaved.begin(), interleaved.end());
    const bool written = FLAC__stream_encoder_process_interleaved(
        encoder, samples.data(), static_cast<std::uint32_t>(samples.size() / 2));
    // Finishing encodes the samples that do not fill a whole block, so the sink is complete only
    // after this call. The encoder is deleted before either result is tested, which keeps the
    // failure path from leaking it.
    const bool finished = FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    if (!written || !finished)
        throw std::runtime_error("FLAC encoding failed");
    return sink.Frames;
}

// The hunk opens with a letter that tells the reader in which byte order to put the samples back.
// The bytes 12 34 are the sample 0x1234 under 'B' and 0x3412 under 'L'; either way the reader gets
// the same bytes.
FBytes PackFlacHunk(FByteSpan bytes, bool bigEndian, std::uint32_t blockSize)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bigEndian ? LoadU16Be(bytes.data() + 2 * i)
                                                         : LoadU16Le(bytes.data() + 2 * i));
    FBytes out{static_cast<std::uint8_t>(bigEndian ? 'B' : 'L')};
    const FBytes frames = FlacFrames(samples, blockSize);
    out.insert(out.end(), frames.begin(), frames.end());
    return out;
}

// Takes sectors and subcode apart, since only the sectors are worth encoding as sound. The samples
// are read big-endian and, unlike in PackFlacHunk, no letter says so. No length is stored either:
// the deflated subcode starts where the last FLAC frame ends, and the reader has to find that
// point by decoding.
FBytes PackCdFlacHunk(FByteSpan frames, std::uint32_t blockSize)
{
    if (frames.size() % CdRawFrameBytes != 0)
        throw std::invalid_argument("a CD hunk holds whole frames");
    const std::size_t count = frames.size() / CdRawFrameBytes;
    std::vector<std::int16_t> samples;
    FBytes subcode;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* frame = frames.data() + i * CdRawFrameBytes;
        for (std::size_t k = 0; k < CdRawSectorBytes; k += 2)
            samples.push_back(static_cast<std::int16_t>(LoadU16Be(frame + k)));
        subcode.insert(subcode.end(), frame + CdRawSectorBytes, frame + CdRawFrameBytes);
    }
    FBytes out = FlacFrames(samples, blockSize);
    const FBytes packedSubcode = DeflateRaw(subcode);
    out.insert(out.end(), packedSubcode.begin(), packedSubcode.end());
    return out;
}

// Packs all the sectors of the hunk as one stream and all the subcode as another. The result is a
// bit field with one bit per frame, the length of the sector stream, and then the two streams.
// Frames beyond the end of eccFlags count as not flagged.
FBytes PackCdHunk(std::uint32_t codec, FByteSpan frames, const std::vector<bool>& eccFlags, bool keepEccBytes)
{
    if (frames.size() % CdRawFrameBytes != 0)
        throw std::invalid_argument("a CD hunk holds whole frames");
    const std::size_t count = frames.size() / CdRawFrameBytes;
    FBytes sectors;
    FBytes subcode;
    // One bit for each frame, rounded up to whole bytes: 8 frames take 1 byte and 9 take 2.
    FBytes flags((count + 7) / 8, 0);
    for (std::size_t i = 0; i < count; ++i)
    {
        FBytes sector(frames.begin() + static_cast<std::ptrdiff_t>(i * CdRawFrameBytes),
                      frames.begin() + static_cast<std::ptrdiff_t>(i * CdRawFrameBytes + CdRawSectorBytes));
        if (i < eccFlags.size() && eccFlags[i])
        {
            // The lowest bit stands for the first frame of each eight, so frame 9 sets the value 2
            // in byte 1.
            flags[i / 8] = static_cast<std::uint8_t>(flags[i / 8] | (1u << (i % 8)));
            if (!keepEccBytes)
            {
                // A flagged frame tells the reader to rebuild the sync pattern, the first 12
                // bytes, and the error correction bytes from 2076 on. They are blanked here so
                // that a reader that skips the rebuilding returns wrong data; keepEccBytes leaves
                // them in place.
                std::fill(sector.begin(), sector.begin() + 12, std::uint8_t{0});
                std::fill(sector.begin() + 2076, sector.end(), std::uint8_t{0});
            }
        }
        sectors.insert(sectors.end(), sector.begin(), sector.end());
        subcode.insert(subcode.end(),
                       frames.begin() + static_cast<std::ptrdiff_t>(i * CdRawFrameBytes + CdRawSectorBytes),
                       frames.begin() + static_cast<std::ptrdiff_t>((i + 1) * CdRawFrameBytes));
    }
    FBytes sectorStream;
    FBytes subcodeStream;
    if (codec == ChdTag("cdzl"))
    {
        sectorStream = DeflateRaw(sectors);
        subcodeStream = DeflateRaw(subcode);
    }
    else if (codec == ChdTag("cdlz"))
    {
        sectorStream = LzmaRaw(sectors);
        // The subcode is deflated here too; only the sectors use LZMA.
        subcodeStream = DeflateRaw(subcode);
    }
    else if (codec == ChdTag("cdzs"))
    {
        sectorStream = ZstdFrame(sectors);
        subcodeStream = ZstdFrame(subcode);
    }
    else
    {
        throw std::invalid_argument("PackCdHunk packs cdzl, cdlz and cdzs");
    }
    FBytes out = flags;
    // The width of this length depends on the unpacked size of the hunk, not on the packed one, so
    // the reader can tell it in advance. The subcode needs no length, as it takes up the rest of
    // the hunk.
    AppendBe(out, sectorStream.size(), frames.size() < 65536 ? 2 : 3);
    out.insert(out.end(), sectorStream.begin(), sectorStream.end());
    out.insert(out.end(), subcodeStream.begin(), subcodeStream.end());
    return out;
}

// A huff hunk whose tree gives every byte an 8-bit code (the code of a byte is the byte): the small tree
// has two 1-bit codes, for "length 8" (small symbol 9) and for a run; then one length 8 and a run of 255.
FBytes PackFlatHuffHunk(FByteSpan data, std::size_t cutBits)
{
    FChdBitWriter bits;
    bits.Write(1, 3); // small code 0: length 1
    bits.Write(7, 3); // small codes 1 to 7: no code (start 8)
    bits.Write(0, 3); // small code 8: none
    bits.Write(1, 3); // small code 9: length 1
    bits.Write(7, 3); // end of the small lengths
    bits.Write(1, 1); // small symbol 9: length 8
    bits.Write(0, 1); // small symbol 0: a run of the last length
    bits.Write(7, 3); //   of 9 + the next 8 bits
    // The run is 9 + 246 = 255 codes long and, with the single length before it, covers all 256
    // byte values. The tree takes 28 bits in all, so the data begins in the middle of a byte.
    bits.Write(246, 8);
    // The last cutBits bits of the data are left out.
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        // With cutBits at 3, a last byte of 0xB7 is written as its top five bits, 10110; from 8
        // up, the last byte is missing altogether. Because the tree's 28 bits leave four bits of
        // padding, a cut of 1 to 3 bits does not change the number of bytes, while a cut of 4
        // makes the hunk one byte shorter.
        if (i + 1 < data.size() || cutBits == 0)
            bits.Write(data[i], 8);
        else if (cutBits < 8)
            bits.Write(data[i] >> cutBits, static_cast<int>(8 - cutBits));
    }
    return bits.Finish();
}

// Only the number, the types, the frame count and the pregap vary; subcode types and postgap are
// fixed. The tags and their order follow the CD track text that CHD metadata holds, so they must
// stay as they are for a reader that scans for them.
std::string MakeChdTrackText(std::uint32_t number, std::string_view type, std::uint32_t frames,
                             std::uint32_t pregap, std::string_view pregapType)
{
    return "TRACK:" + std::to_string(number) + " TYPE:" + std::string(type) +
           " SUBTYPE:NONE FRAMES:" + std::to_string(frames) + " PREGAP:" + std::to_string(pregap) +
           " PGTYPE:" + std::string(pregapType) + " PGSUB:RW_RAW POSTGAP:0";
}

FChdWriter::FChdWriter(std::uint32_t hunkSize, std::uint32_t unitSize)
    : HunkBytes(hunkSize), UnitBytes(unitSize)
{
}

// The slot becomes the hunk's kind, so it has to lie between 0 and 3. The checksum is taken over
// the decoded bytes, and the packed bytes are not compared with them, which lets a test pair data
// with a damaged packing. The index returned, as from the other methods that add hunks, is what
// AddCopy takes as its target.
std::size_t FChdWriter::AddCompressed(int slot, FBytes packed, FByteSpan decoded)
{
    FHunk hunk;
    hunk.Kind = static_cast<std::uint8_t>(slot);
    hunk.Data = std::move(packed);
    hunk.Decoded.assign(decoded.begin(), decoded.end());
    hunk.Crc = ReferenceCrc16(decoded);
    Hunks.push_back(std::move(hunk));
    return Hunks.size() - 1;
}

// Chooses the packer by the tag that Codecs holds at this moment, so the codecs must be set before
// hunks are added. An index outside Codecs throws std::out_of_range, and a tag that matches no
// branch throws std::invalid_argument.
std::size_t FChdWriter::AddPacked(int slot, FByteSpan decoded)
{
    const std::uint32_t codec = Codecs.at(static_cast<std::size_t>(slot));
    FBytes packed;
    if (codec == ChdTag("zlib"))
        packed = DeflateRaw(decoded);
    else if (codec == ChdTag("lzma"))
        packed = LzmaRaw(decoded);
    else if (codec == ChdTag("zstd"))
        packed = ZstdFrame(decoded);
    else if (codec == ChdTag("cdzl") || codec == ChdTag("cdlz") || codec == ChdTag("cdzs"))
        packed = PackCdHunk(codec, decoded);
    else if (codec == ChdTag("flac"))
        packed = PackFlacHunk(decoded, false);
    else if (codec == ChdTag("cdfl"))
        packed = PackCdFlacHunk(decoded);
    else if (codec == ChdTag("huff"))
        packed = PackFlatHuffHunk(decoded);
    else
        throw std::invalid_argument("the writer does not pack this codec");
    return AddCompressed(slot, std::move(packed), decoded);
}

std::size_t FChdWriter::AddStored(FByteSpan decoded)
{
    FHunk hunk;
    // Kind 4 is stored data. A compressed map writes no length for it but takes it to be
    // HunkBytes, so the data should be exactly one hunk long.
    hunk.Kind = 4;
    hunk.Data.assign(decoded.begin(), decoded.end());
    hunk.Decoded = hunk.Data;
    hunk.Crc = ReferenceCrc16(decoded);
    Hunks.push_back(std::move(hunk));
    return Hunks.size() - 1;
}

// The target is the index of a hunk, not a position in the file. It is not checked here, so a test
// can name a hunk that comes later or does not exist.
std::size_t FChdWriter::AddCopy(std::uint64_t target)
{
    FHunk hunk;
    hunk.Kind = 5;
    hunk.Value = target;
    Hunks.push_back(std::move(hunk));
    return Hunks.size() - 1;
}

// Kind 9 repeats the target of the copy before it and costs no more than its kind code in the map.
std::size_t FChdWriter::AddSameCopy()
{
    FHunk hunk;
    hunk.Kind = 9;
    Hunks.push_back(std::move(hunk));
    return Hunks.size() - 1;
}

// Kind 10 refers to the hunk after the last copy's target. After AddCopy(3), a next copy means
// hunk 4, and a same copy following that means hunk 4 again.
std::size_t FChdWriter::AddNextCopy()
{
    FHunk hunk;
    hunk.Kind = 10;
    Hunks.push_back(std::move(hunk));
    return Hunks.size() - 1;
}

// Puts an arbitrary kind into the map. The value and its width are written only for kinds that
// BuildCompressedMap does not handle itself, and only the low four bits of the kind reach the map.
std::size_t FChdWriter::AddMapKind(std::uint8_t kind, std::uint64_t value, int bits)
{
    FHunk hunk;
    hunk.Kind = kind;
    hunk.Value = value;
    hunk.ValueBits = bits;
    Hunks.push_back(std::move(hunk));
    return Hunks.size() - 1;
}

std::size_t FChdWriter::AddZeros()
{
    FHunk hunk;
    hunk.Kind = 7; // only meaningful in an uncompressed map
    hunk.Decoded.assign(HunkBytes, 0);
    Hunks.push_back(std::move(hunk));
    return Hunks.size() - 1;
}

std::size_t FChdWriter::AddMetadata(std::uint32_t tag, FByteSpan data, std::uint8_t flags)
{
    FMetadata entry;
    entry.Tag = tag;
    entry.Flags = flags;
    entry.Data.assign(data.begin(), data.end());
    Metadata.push_back(std::move(entry));
    return Metadata.size() - 1;
}

std::size_t FChdWriter::AddMetadataText(std::uint32_t tag, std::string_view text, bool terminatingZero)
{
    FBytes data(text.begin(), text.end());
    // The zero byte becomes part of the entry and counts in its stored length.
    if (terminatingZero)
        data.push_back(0);
    return AddMetadata(tag, data);
}

// Replaces the usual link to the next entry. Pointing back to an earlier entry makes a chain that
// loops. The source index is checked at once, but the target only when AppendMetadata looks up its
// offset.
void FChdWriter::LinkMetadata(std::size_t from, std::size_t to)
{
    Metadata.at(from).Next = to;
}

// Works out the contents by resolving copies the way BuildCompressedMap does, so the two must
// agree on how kinds 5, 9 and 10 move lastCopy.
FBytes FChdWriter::LogicalData() const
{
    FBytes out;
    std::uint64_t lastCopy = 0;
    std::vector<FBytes> decoded;
    for (const FHunk& hunk : Hunks)
    {
        FBytes data;
        if (hunk.Kind == 5 || hunk.Kind == 9 || hunk.Kind == 10)
        {
            if (hunk.Kind == 5)
                lastCopy = hunk.Value;
            else if (hunk.Kind == 10)
                ++lastCopy;
            // Only hunks before this one can be copied. A target at or past the current hunk
            // leaves the data empty, and the resize below turns it into zeros; kinds without
            // decoded data end up the same way.
            if (lastCopy < decoded.size())
                data = decoded[lastCopy];
        }
        else
        {
            data = hunk.Decoded;
        }
        data.resize(HunkBytes, 0);
        decoded.push_back(data);
        out.insert(out.end(), data.begin(), data.end());
    }
    // An explicit logical size cuts or extends the whole: three hunks of 4096 bytes with a size of
    // 10000 give the first 10000 of 12288 bytes.
    out.resize(static_cast<std::size_t>(LogicalSize.value_or(out.size())), 0);
    return out;
}

void FChdWriter::AppendMetadata(FBytes& body, std::uint64_t metadataOffset) const
{
    // All offsets are worked out before anything is written, because a link may point forward or
    // back. Each entry takes 16 bytes (tag 4, flags 1, length 3, link 8) plus its data, so an
    // entry at 1000 with 10 bytes of data puts the next one at 1026.
    std::vector<std::uint64_t> offsets;
    std::uint64_t at = metadataOffset;
    for (const FMetadata& entry : Metadata)
    {
        offsets.push_back(at);
        at += 16 + entry.Data.size();
    }
    for (std::size_t i = 0; i < Metadata.size(); ++i)
    {
        const FMetadata& entry = Metadata[i];
        AppendBe(body, entry.Tag, 4);
        body.push_back(entry.Flags);
        AppendBe(body, entry.Data.size(), 3);
        // An explicit link wins; otherwise the entry points to the one after it, and the last one
        // gets 0, which ends the chain. Offsets count from the start of the file.
        const std::uint64_t following =
            entry.Next ? offsets.at(*entry.Next) : (i + 1 < Metadata.size() ? offsets[i + 1] : 0);
        AppendBe(body, following, 8);
        body.insert(body.end(), entry.Data.begin(), entry.Data.end());
    }
}

// Writes the fields in the order of the version 5 header. With four codec tags and three 20-byte
// digests they add up to 124 bytes, the length by which Build places everything else, so a field
// added here would shift all the offsets.
FBytes FChdWriter::BuildHeader(std::uint64_t mapOffset, std::uint64_t metadataOffset) const
{
    FBytes header;
    header.insert(header.end(), {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'});
    AppendBe(header, HeaderLength, 4);
    AppendBe(header, Version, 4);
    for (const std::uint32_t codec : Codecs)
        AppendBe(header, codec, 4);
    // Without an explicit size the image is taken to fill all of its hunks.
    AppendBe(header, LogicalSize.value_or(std::uint64_t{HunkBytes} * Hunks.size()), 8);
    AppendBe(header, mapOffset, 8);
    AppendBe(header, metadataOffset, 8);
    AppendBe(header, HunkBytes, 4);
    AppendBe(header, UnitBytes, 4);
    header.insert(header.end(), RawSha1.begin(), RawSha1.end());
    header.insert(header.end(), Sha1.begin(), Sha1.end());
    header.insert(header.end(), ParentSha1.begin(), ParentSha1.end());
    return header;
}

// Writes the map in two passes over the hunks, first all the kinds and then the fields that each
// kind needs, since a reader decodes it in that order. Alongside, it builds the plain 12-byte
// entry a reader should arrive at for each hunk, and the map's checksum covers those entries, not
// the packed bits.
FBytes FChdWriter::BuildCompressedMap(std::uint64_t firstOffset) const
{
    std::uint64_t longest = 0;
    std::uint64_t farthest = 0;
    for (const FHunk& hunk : Hunks)
    {
        if (hunk.Kind < 4)
            longest = std::max<std::uint64_t>(longest, hunk.Data.size());
        if (hunk.Kind == 5)
            farthest = std::max(farthest, hunk.Value);
    }
    // The widths fit the largest packed length and the farthest copy target: a longest hunk of 200
    // bytes gives 8 bits. A width set by the test is used as it is, and larger values then lose
    // their top bits.
    const int lengthBits = LengthBits.value_or(BitsFor(longest));
    const int selfBits = SelfBits.value_or(BitsFor(farthest));

    FChdBitWriter bits;
    // The tree: all 16 kinds with 4-bit codes (the code of a kind is the kind), written as one run:
    // escape, length 4, 13 + 3 codes.
    bits.Write(1, 4);
    bits.Write(4, 4);
    bits.Write(13, 4);

    // A reader starts with kind 0 as the last one seen, so a map that opens with kind 0 hunks can
    // begin with a run.
    std::uint8_t previous = 0;
    for (std::size_t i = 0; i < Hunks.size();)
    {
        const std::uint8_t kind = Hunks[i].Kind;
        if (UseRuns && kind == previous)
        {
            std::size_t run = 1;
            // A long run stores its length less 19 in two groups of four bits, so 19 + 255 = 274
            // is the most that one code can cover; the rest is picked up by the next round of the
            // loop.
            while (i + run < Hunks.size() && Hunks[i + run].Kind == kind && run < 274)
                ++run;
            if (run >= 19)
            {
                const std::size_t extra = run - 19;
                // Code 8 announces a long run. For 40 hunks extra is 21, written as 1 and 5. The
                // last kind stays unchanged through a run, so previous is not touched.
                bits.Write(8, 4);
                bits.Write(extra >> 4, 4);
                bits.Write(extra & 15, 4);
                i += run;
                continue;
            }
            if (run >= 3)
            {
                run = std::min<std::size_t>(run, 18);
                // Code 7 covers 3 to 18 repeats, with the length less 3 in four bits. One or two
                // repeats are written out as plain kinds below. As 7 and 8 mean runs in this
                // stream, they cannot stand for hunk kinds of their own.
                bits.Write(7, 4);
                bits.Write(run - 3, 4);
                i += run;
                continue;
            }
        }
        bits.Write(kind, 4);
        previous = kind;
        ++i;
    }

    std::uint16_t crc = 0xFFFF;
    std::uint64_t offset = firstOffset;
    std::uint64_t lastCopy = 0;
    for (const FHunk& hunk : Hunks)
    {
        // The entry is the kind (1 byte), the length (3), the offset (6) and the checksum (2), all
        // big-endian; fields that a kind does not use stay 0.
        std::array<std::uint8_t, 12> flat{};
        if (hunk.Kind <= 4)
        {
            const std::uint64_t length = hunk.Kind == 4 ? HunkBytes : hunk.Data.size();
            if (hunk.Kind < 4)
                bits.Write(length, lengthBits);
            bits.Write(hunk.Crc, 16);
            flat[0] = hunk.Kind;
            PutBe(flat.data() + 1, length, 3);
            PutBe(flat.data() + 4, offset, 6);
            PutBe(flat.data() + 10, hunk.Crc, 2);
            // Hunk data lies in the file in the order of the hunks, without gaps, so each offset
            // is the one before plus its data. Build has to write the data in this same order.
            offset += hunk.Data.size();
        }
        else if (hunk.Kind == 5 || hunk.Kind == 9 || hunk.Kind == 10)
        {
            if (hunk.Kind == 5)
            {
                bits.Write(hunk.Value, selfBits);
                lastCopy = hunk.Value;
            }
            else if (hunk.Kind == 10)
            {
                ++lastCopy;
            }
            // All three copy kinds come out as kind 5 with the target's index in the offset field,
            // since that is what a reader resolves them to.
            flat[0] = 5;
            PutBe(flat.data() + 4, lastCopy, 6);
        }
        else if (hunk.ValueBits > 0)
        {
            bits.Write(hunk.Value, hunk.ValueBits);
        }
        crc = ReferenceCrc16(flat, crc);
    }
    if (CorruptMapCrc)
        crc = static_cast<std::uint16_t>(crc ^ 0x5A5A);

    const FBytes stream = bits.Finish();
    FBytes map;
    // The map opens with 16 bytes: the stream's length without these 16, the offset of the first
    // hunk, the checksum and the field widths. The bit stream follows directly.
    AppendBe(map, stream.size(), 4);
    AppendBe(map, firstOffset, 6);
    AppendBe(map, crc, 2);
    map.push_back(static_cast<std::uint8_t>(lengthBits));
    map.push_back(static_cast<std::uint8_t>(selfBits));
    map.push_back(0); // parent bits
    map.push_back(0);
    map.insert(map.end(), stream.begin(), stream.end());
    return map;
}

// Puts the file together in the layout that UncompressedMap selects. The header is built last
// because it needs the offsets of the map and the metadata, but goes in front. Building changes
// nothing in the writer, so it can be repeated after more hunks are added.
FBytes FChdWriter::Build() const
{
    constexpr std::uint64_t headerLength = 124;
    FBytes body; // everything behind the header
    std::uint64_t mapOffset = 0;
    if (UncompressedMap)
    {
        // Header, map, metadata, then the hunks at multiples of the hunk size.
        mapOffset = headerLength;
        FBytes map;
        FBytes data;
        const std::uint64_t metadataLength = [&]
        {
            std::uint64_t length = 0;
            for (const FMetadata& entry : Metadata)
                length += 16 + entry.Data.size();
            return length;
        }();
        // Rounds up to the next multiple of the hunk size, since the entries of this map are file
        // positions divided by HunkBytes, which must not be 0. Two hunks of 4096 bytes without
        // metadata need 124 + 8 = 132 bytes, so the data starts at 4096 and the entries are 1 and
        // 2.
        const std::uint64_t dataStart =
            (headerLength + 4 * Hunks.size() + metadataLength + HunkBytes - 1) / HunkBytes * HunkBytes;
        std::uint64_t next = dataStart / HunkBytes;
        for (const FHunk& hunk : Hunks)
        {
            if (hunk.Kind == 7)
            {
                // Entry 0 means a hunk of zeros and takes no room in the file. Stored hunks cannot
                // collide with it, as the header in front of the data puts their number at 1 or
                // more.
                AppendBe(map, 0, 4);
                continue;
            }
            if (hunk.Kind != 4)
                throw std::invalid_argument("an uncompressed map holds stored hunks and zeros only");
            AppendBe(map, next++, 4);
            FBytes padded = hunk.Data;
            padded.resize(HunkBytes, 0);
            data.insert(data.end(), padded.begin(), padded.end());
        }
        body = map;
        const std::uint64_t metadataOffset = Metadata.empty() ? 0 : headerLength + body.size();
        AppendMetadata(body, metadataOffset);
        // Fills the gap between the metadata and the first hunk, so that the data lands where the
        // map entries say.
        body.resize(dataStart - headerLength, 0);
        body.insert(body.end(), data.begin(), data.end());
        FBytes file = BuildHeader(mapOffset, metadataOffset);
        file.insert(file.end(), body.begin(), body.end());
        // Cuts the end of the finished file, while the header keeps the offsets and sizes of the
        // whole one. Taking the smaller value stops the subtraction from wrapping when more is to
        // be cut than there is.
        file.resize(file.size() - std::min<std::uint64_t>(TruncateBy, file.size()));
        return file;
    }

    // Header, hunk data, map, metadata.
    for (const FHunk& hunk : Hunks)
    {
        // Copies and special kinds add no bytes. This choice and the order match the offsets that
        // BuildCompressedMap counts up from the same start, 124.
        if (hunk.Kind <= 4)
            body.insert(body.end(), hunk.Data.begin(), hunk.Data.end());
    }
    mapOffset = headerLength + body.size();
    const FBytes map = BuildCompressedMap(headerLength);
    body.insert(body.end(), map.begin(), map.end());
    // An offset of 0 in the header says that there is no metadata.
    const std::uint64_t metadataOffset = Metadata.empty() ? 0 : headerLength + body.size();
    AppendMetadata(body, metadataOffset);
    FBytes file = BuildHeader(mapOffset, metadataOffset);
    file.insert(file.end(), body.begin(), body.end());
    file.resize(file.size() - std::min<std::uint64_t>(TruncateBy, file.size()));
    return file;
}

// Only a header, with no map or hunks behind it, enough for a test of how a reader treats the
// version. The hunk size must not be 0.
FBytes MakeChdVersion4Header(std::uint32_t hunkSize, std::uint64_t logicalSize)
{
    FBytes header;
    header.insert(header.end(), {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'});
    AppendBe(header, 108, 4); // header length
    AppendBe(header, 4, 4);   // version
    AppendBe(header, 0, 4);   // flags
    AppendBe(header, 5, 4);   // compression: zlib plus
    // The hunk count is rounded up: 10000 bytes in hunks of 4096 make 3.
    AppendBe(header, (logicalSize + hunkSize - 1) / hunkSize, 4);
    AppendBe(header, logicalSize, 8);
    AppendBe(header, 0, 8); // metadata offset
    AppendBe(header, hunkSize, 4);
    // The fields so far take 48 bytes, and three digests of 20 bytes, left as zeros, fill up the
    // stated 108.
    header.resize(108, 0); // the three digests
    return header;
}

} // namespace Varnoth::Test
