// Decoding of one CHD hunk with its codec. The library codecs (deflate, LZMA, FLAC, zstd) keep their
// contexts in the decoder between hunks; every codec must fill the hunk exactly, so a stream that ends
// early or would run on past the hunk fails the hunk instead of leaving stale or cut-off data behind.

#include "core/chd/ChdCodecs.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Varnoth
{

// The cases are the same nine tags that FChdHunkDecoder::Decode dispatches on, so a codec added
// there has to be added here too; Decode returns false for every other tag.
bool IsKnownChdCodec(std::uint32_t tag) noexcept
{
    switch (tag)
    {
    case ChdCodecZlib:
    case ChdCodecLzma:
    case ChdCodecHuff:
    case ChdCodecFlac:
    case ChdCodecZstd:
    case ChdCodecCdZlib:
    case ChdCodecCdLzma:
    case ChdCodecCdZstd:
    case ChdCodecCdFlac:
        return true;
    default:
        return false;
    }
}

std::string ChdTagText(std::uint32_t tag)
{
    std::string text(4, ' ');
    // The first character is the top byte: 0x7A6C6962 gives "zlib". The bytes are copied as they
    // are, so an arbitrary tag can yield unprintable characters.
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    return text;
}

namespace
{

// FLAC frames arrive without a stream marker or metadata: the decoder is fed a stream header of our own
// making (2 channels, 16 bits, 44,100 Hz, block sizes free), then the hunk's frames.
constexpr std::size_t FlacHeaderBytes = 42;

// The 42 bytes are the 4-byte marker, a 4-byte block header and the 34 bytes of STREAMINFO. Fields
// not stored here stay zero from the initialisation.
std::array<std::uint8_t, FlacHeaderBytes> MakeFlacStreamHeader()
{
    std::array<std::uint8_t, FlacHeaderBytes> header{};
    std::memcpy(header.data(), "fLaC", 4);
    header[4] = 0x80; // last metadata block, STREAMINFO
    header[7] = 34;   // its length
    std::uint8_t* info = header.data() + 8;
    StoreU16Be(info + 0, 16);    // smallest block size
    StoreU16Be(info + 2, 65535); // largest block size
    // Frame sizes unknown (0). Then 20 bits of sample rate, 3 of channels - 1, 5 of bits - 1, 36 of
    // total samples (0: unknown).
    const std::uint64_t packed =
        (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) | (std::uint64_t{15} << 36);
    // Offset 10 follows two 2-byte block sizes and two 3-byte frame sizes. The four packed fields
    // fill exactly 20 + 3 + 5 + 36 = 64 bits, hence the shifts of 44, 41 and 36.
    StoreU64Be(info + 10, packed);
    return header; // MD5 all zero: not checked
}

} // namespace

// The contexts are set up by the first hunk that needs them and then kept. The FLAC decoder holds
// a pointer to this object for its callbacks, so the object must not move while that decoder
// lives.
struct FChdHunkDecoder::FState
{
    z_stream Zlib{};
    bool ZlibReady = false;

    // The static initialiser lets the destructor call lzma_end even if no LZMA hunk was ever
    // decoded.
    lzma_stream Lzma = LZMA_STREAM_INIT;

    ZSTD_DCtx* Zstd = nullptr;

    FLAC__StreamDecoder* Flac = nullptr;
    bool FlacReady = false;

    // The FLAC hunk being decoded.
    std::array<std::uint8_t, FlacHeaderBytes> FlacHeader = MakeFlacStreamHeader();
    // Borrowed from the caller for one DecodeFlacFrames call; the next call replaces it before the
    // decoder reads again.
    const std::uint8_t* FlacInput = nullptr;
    std::size_t FlacInputSize = 0;
    std::size_t FlacPosition = 0; // in the stream of header then input
    std::uint8_t* FlacOutput = nullptr;
    // A pair is one 16-bit sample of each channel, 4 bytes of output.
    std::size_t FlacPairsWanted = 0;
    std::size_t FlacPairsDone = 0;
    bool FlacBigEndian = false;
    bool FlacFailed = false;

    ~FState()
    {
        if (ZlibReady)
            inflateEnd(&Zlib);
        lzma_end(&Lzma);
        if (Zstd)
            ZSTD_freeDCtx(Zstd);
        if (Flac)
            FLAC__stream_decoder_delete(Flac);
    }

    std::size_t FlacStreamSize() const noexcept { return FlacHeaderBytes + FlacInputSize; }

    // Presents the header and the hunk's input as one continuous stream. With FlacPosition at 40,
    // 200 input bytes and room for 100, it copies the header's last 2 bytes, then input bytes 0 to
    // 97, and moves the position to 140.
    static FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                  size_t* bytes, void* client)
    {
        auto& state = *static_cast<FState*>(client);
        const std::size_t total = state.FlacStreamSize();
        if (state.FlacPosition >= total || *bytes == 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        std::size_t count = std::min(*bytes, total - state.FlacPosition);
        std::size_t done = 0;
        if (state.FlacPosition < FlacHeaderBytes)
        {
            const std::size_t piece = std::min(count, FlacHeaderBytes - state.FlacPosition);
            std::memcpy(buffer, state.FlacHeader.data() + state.FlacPosition, piece);
            done = piece;
        }
        if (done < count)
        {
            const std::size_t from = state.FlacPosition + done - FlacHeaderBytes;
            std::memcpy(buffer + done, state.FlacInput + from, count - done);
        }
        state.FlacPosition += count;
        *bytes = count;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    // libFLAC needs this callback to work out the decode position, from which DecodeFlacFrames
    // learns how much input the frames took.
    static FLAC__StreamDecoderTellStatus FlacTell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                                  void* client)
    {
        *offset = static_cast<const FState*>(client)->FlacPosition;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__bool FlacEof(const FLAC__StreamDecoder*, void* client)
    {
        const auto& state = *static_cast<const FState*>(client);
        return state.FlacPosition >= state.FlacStreamSize();
    }

    static FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                    const FLAC__int32* const channels[], void* client)
    {
        auto& state = *static_cast<FState*>(client);
        const std::size_t samples = frame->header.blocksize;
        // A block too long for the hunk is refused before any of it is stored: with 588 pairs
        // wanted and 576 done, a further block of 576 exceeds the 12 left. The subtraction cannot
        // wrap, because only blocks that passed this test are added to FlacPairsDone.
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
            samples > state.FlacPairsWanted - state.FlacPairsDone)
        {
            state.FlacFailed = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        std::uint8_t* out = state.FlacOutput + state.FlacPairsDone * 4;
        for (std::size_t i = 0; i < samples; ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                const FLAC__int32 sample = channels[channel][i];
                // The decoder hands out 32-bit values, and the cast below would wrap one out of
                // range: 32768 would turn into -32768 unnoticed.
                if (sample < -32768 || sample > 32767)
                {
                    state.FlacFailed = true;
                    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
                }
                // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FF FE in
                // big-endian order and FE FF in little-endian.
                const auto word = static_cast<std::uint16_t>(sample);
                if (state.FlacBigEndian)
                    StoreU16Be(out, word);
                else
                    StoreU16Le(out, word);
                out += 2;
            }
        }
        state.FlacPairsDone += samples;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // libFLAC reports a lost sync or a bad checksum here and may carry on decoding by itself. The
    // flag is what makes DecodeFlacFrames give up after the current step.
    static void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        static_cast<FState*>(client)->FlacFailed = true;
    }

    bool PrepareFlac()
    {
        if (!Flac)
        {
            Flac = FLAC__stream_decoder_new();
            if (!Flac)
                return false;
        }
        // A reset keeps the callbacks but makes the decoder expect a stream header again, which is
        // why the caller sets FlacPosition back to 0 first.
        if (FlacReady && FLAC__stream_decoder_reset(Flac))
            return true;
        // A decoder that would not reset has to be finished before libFLAC accepts another
        // initialisation.
        if (FlacReady)
            FLAC__stream_decoder_finish(Flac);
        FlacReady = FLAC__stream_decoder_init_stream(Flac, &FlacRead, nullptr, &FlacTell, nullptr, &FlacEof,
                                                     &FlacWrite, nullptr, &FlacError,
                                                     this) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
        return FlacReady;
    }
};

// The Huffman alphabet has one symbol per byte value, with codes of at most 16 bits.
FChdHunkDecoder::FChdHunkDecoder() : State(std::make_unique<FState>()), Huffman(256, 16) {}

// Defaulted here rather than in the header because deleting the FState needs its complete type.
FChdHunkDecoder::~FChdHunkDecoder() = default;

// When this returns false the output may already be partly overwritten, so its contents must not
// be used.
bool FChdHunkDecoder::Decode(std::uint32_t tag, FByteSpan input, FMutableByteSpan output)
{
    switch (tag)
    {
    case ChdCodecZlib:
        return DecodeZlib(input, output);
    case ChdCodecLzma:
        return DecodeLzma(input, output);
    case ChdCodecHuff:
        return DecodeHuff(input, output);
    case ChdCodecFlac:
        return DecodeFlac(input, output);
    case ChdCodecZstd:
        return DecodeZstd(input, output);
    case ChdCodecCdZlib:
    case ChdCodecCdLzma:
    case ChdCodecCdZstd:
        return DecodeCdSplit(tag, input, output);
    case ChdCodecCdFlac:
        return DecodeCdFlac(input, output);
    default:
        return false;
    }
}

bool FChdHunkDecoder::DecodeZlib(FByteSpan input, FMutableByteSpan output)
{
    // zlib counts in 32-bit units; no hunk comes near that.
    if (input.size() > std::numeric_limits<uInt>::max() || output.size() > std::numeric_limits<uInt>::max())
        return false;
    z_stream& zlib = State->Zlib;
    if (!State->ZlibReady)
    {
        zlib = z_stream{};
        // Negative window bits select raw deflate, with no zlib header or checksum around the
        // data.
        if (inflateInit2(&zlib, -MAX_WBITS) != Z_OK)
            return false;
        State->ZlibReady = true;
    }
    else if (inflateReset(&zlib) != Z_OK)
    {
        return false;
    }
    zlib.next_in = const_cast<Bytef*>(input.data());
    zlib.avail_in = static_cast<uInt>(input.size());
    zlib.next_out = output.data();
    zlib.avail_out = static_cast<uInt>(output.size());
    // Z_FINISH asks for the whole stream in one call, so a cut-off stream or one too long for the
    // output gives a status other than Z_STREAM_END.
    const int status = inflate(&zlib, Z_FINISH);
    // The final block must end exactly where the hunk is full.
    return status == Z_STREAM_END && zlib.avail_out == 0;
}

bool FChdHunkDecoder::DecodeLzma(FByteSpan input, FMutableByteSpan output)
{
    return DecodeLzmaPieces(input, output.data(), output.size(), output.size(), 1);
}

// Decodes one continuous LZMA stream whose output is scattered. For CD frames, pieces of 2,352
// bytes lie 2,448 apart: the second starts at byte 2,448, leaving 96 bytes free for the first
// frame's subcode.
bool FChdHunkDecoder::DecodeLzmaPieces(FByteSpan input, std::uint8_t* output, std::size_t pieceBytes,
                                       std::size_t stride, std::size_t pieces)
{
    // The range coder's first byte is always 0.
    if (input.empty() || input[0] != 0)
        return false;
    if (pieces == 0)
    {
        pieces = 1; // one empty piece: the stream must hold nothing
        pieceBytes = 0;
    }
    const std::size_t total = pieceBytes * pieces;
    lzma_options_lzma options{};
    // No match can reach back past the start of the output, so a dictionary of the output's size
    // suffices. Small hunks are raised to the library's minimum: 512 bytes still get 4,096.
    options.dict_size = static_cast<std::uint32_t>(std::max<std::size_t>(total, LZMA_DICT_SIZE_MIN));
    // A raw stream has no header to carry these three settings, so they must equal the ones it was
    // compressed with.
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    // The size is known, so the stream may end with or without its end marker.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, total);
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream& lzma = State->Lzma;
    if (lzma_raw_decoder(&lzma, filters) != LZMA_OK)
        return false;
    lzma.next_in = input.data();
    lzma.avail_in = input.size();
    // The decoder copies out of its own window, so the pieces cost nothing more than one output.
    std::size_t piece = 0;
    lzma.next_out = output;
    lzma.avail_out = pieceBytes;
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK)
    {
        // The last piece is not followed by another, so the loop can still call the decoder with
        // no room left and let it reach the end of the stream.
        if (lzma.avail_out == 0 && piece + 1 < pieces)
        {
            ++piece;
            lzma.next_out = output + piece * stride;
            lzma.avail_out = pieceBytes;
        }
        // Taken after the switch to a new piece, which raises avail_out and would otherwise
        // disturb the comparison. Any progress lowers this sum; without the check, a truncated
        // stream could keep the loop turning.
        const std::size_t before = lzma.avail_in + lzma.avail_out;
        status = lzma_code(&lzma, LZMA_FINISH);
        if (status == LZMA_OK && lzma.avail_in + lzma.avail_out == before)
            return false; // no progress: the input ended early
    }
    // Success needs every piece filled and every input byte consumed, so trailing bytes fail the
    // hunk as well.
    return status == LZMA_STREAM_END && piece + 1 == pieces && lzma.avail_out == 0 && lzma.avail_in == 0;
}

bool FChdHunkDecoder::DecodeHuff(FByteSpan input, FMutableByteSpan output)
{
    FChdBitReader reader(input);
    if (!Huffman.ImportTreeHuffman(reader))
        return false;
    for (std::uint8_t& byte : output)
    {
        const int symbol = Huffman.DecodeOne(reader);
        if (symbol < 0)
            return false;
        byte = static_cast<std::uint8_t>(symbol);
    }
    // Zero bits supplied past the end can still decode to valid symbols, so only this check
    // catches a short input.
    return !reader.Overflowed();
}

bool FChdHunkDecoder::DecodeZstd(FByteSpan input, FMutableByteSpan output)
{
    if (!State->Zstd)
    {
        State->Zstd = ZSTD_createDCtx();
        if (!State->Zstd)
            return false;
    }
    // One pass over every frame; skippable frames are passed over, and anything that is not a frame, or
    // a frame that would not fit, is an error.
    const std::size_t produced =
        ZSTD_decompressDCtx(State->Zstd, output.data(), output.size(), input.data(), input.size());
    // A valid stream that is merely too short is no zstd error, hence the comparison of lengths.
    return !ZSTD_isError(produced) && produced == output.size();
}

// Leaves `used` untouched on failure. The per-hunk fields must be set before the decoder runs,
// since the callbacks work from them alone.
bool FChdHunkDecoder::DecodeFlacFrames(FByteSpan input, FMutableByteSpan output, bool bigEndian,
                                       std::size_t& used)
{
    if (output.size() % 4 != 0)
        return false;
    FState& state = *State;
    state.FlacInput = input.data();
    state.FlacInputSize = input.size();
    state.FlacPosition = 0;
    state.FlacOutput = output.data();
    state.FlacPairsWanted = output.size() / 4;
    state.FlacPairsDone = 0;
    state.FlacBigEndian = bigEndian;
    state.FlacFailed = false;
    if (!state.PrepareFlac())
        return false;
    // Consumes the made-up stream header, so that the loop below meets only audio frames.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(state.Flac) || state.FlacFailed)
        return false;
    while (state.FlacPairsDone < state.FlacPairsWanted)
    {
        const std::size_t before = state.FlacPairsDone;
        if (!FLAC__stream_decoder_process_single(state.Flac) || state.FlacFailed)
            return false;
        const FLAC__StreamDecoderState decoderState = FLAC__stream_decoder_get_state(state.Flac);
        if (decoderState == FLAC__STREAM_DECODER_END_OF_STREAM ||
            decoderState == FLAC__STREAM_DECODER_ABORTED)
            return false;
        // A step may yield no samples while input remains, but with all input handed over as well
        // the hunk counts as incomplete.
        if (state.FlacPairsDone == before && state.FlacPosition >= state.FlacStreamSize())
            return false;
    }
    // The decoder reads ahead, so FlacPosition can lie beyond the last frame; the decode position
    // counts only what was consumed. A position of 1,042 means 1,000 bytes of input after the 42
    // of the header.
    FLAC__uint64 position = 0;
    if (!FLAC__stream_decoder_get_decode_position(state.Flac, &position) || position < FlacHeaderBytes ||
        position - FlacHeaderBytes > input.size())
        return false;
    used = static_cast<std::size_t>(position - FlacHeaderBytes);
    return true;
}

// The first input byte gives the byte order of the output samples, 'L' for little-endian or 'B'
// for big-endian; the frames start after it.
bool FChdHunkDecoder::DecodeFlac(FByteSpan input, FMutableByteSpan output)
{
    if (input.empty() || (input[0] != 'L' && input[0] != 'B'))
        return false;
    std::size_t used = 0;
    return DecodeFlacFrames(input.subspan(1), output, input[0] == 'B', used);
}

// The input holds one flag bit per frame, the length of the sector stream, that stream, and then
// the subcode stream up to the end.
bool FChdHunkDecoder::DecodeCdSplit(std::uint32_t tag, FByteSpan input, FMutableByteSpan output)
{
    if (output.size() % ChdCdFrameBytes != 0)
        return false;
    const std::size_t frames = output.size() / ChdCdFrameBytes;
    const std::size_t flagBytes = (frames + 7) / 8;
    // The width of the length field follows from the hunk size: 26 frames (63,648 bytes) use 2
    // bytes, 27 frames (66,096 bytes) use 3.
    const std::size_t lengthBytes = output.size() < 65536 ? 2 : 3;
    if (input.size() < flagBytes + lengthBytes)
        return false;
    const std::uint8_t* lengthField = input.data() + flagBytes;
    const std::size_t sectorLength = lengthBytes == 2
                                         ? LoadU16Be(lengthField)
                                         : (std::size_t{lengthField[0]} << 16) | LoadU16Be(lengthField + 1);
    const FByteSpan rest = input.subspan(flagBytes + lengthBytes);
    // Must precede the split below, which needs sectorLength to lie within the remaining input.
    if (sectorLength > rest.size())
        return false;
    const FByteSpan sectorStream = rest.first(sectorLength);
    const FByteSpan subcodeStream = rest.subspan(sectorLength);

    // The sector data goes straight to its frames' places (LZMA in pieces, the others whole, then spread
    // out in place); only the subcode passes through a buffer of its own.
    SubcodeBytes.resize(frames * ChdCdSubcodeBytes);
    const FMutableByteSpan sectors(output.data(), frames * ChdCdSectorBytes);
    bool decoded = false;
    bool spread = true;
    if (tag == ChdCodecCdZlib)
    {
        decoded = DecodeZlib(sectorStream, sectors) && DecodeZlib(subcodeStream, SubcodeBytes);
    }
    else if (tag == ChdCodecCdLzma)
    {
        decoded = DecodeLzmaPieces(sectorStream, output.data(), ChdCdSectorBytes, ChdCdFrameBytes, frames) &&
                  DecodeZlib(subcodeStream, SubcodeBytes);
        // The LZMA pieces already lie at their frames' places; spreading them again would
        // overwrite good sectors.
        spread = false;
    }
    else if (tag == ChdCodecCdZstd)
    {
        decoded = DecodeZstd(sectorStream, sectors) && DecodeZstd(subcodeStream, SubcodeBytes);
    }
    if (!decoded)
        return false;
    // The sectors have to be in their final places before the loop below, which rebuilds each
    // flagged one there.
    PlaceCdFrames(output, frames, spread);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        // Flags run from the lowest bit up: frame 10 is bit 2 of byte 1.
        if ((input[frame / 8] & (1u << (frame % 8))) != 0)
            RegenerateCdSectorEcc(output.data() + frame * ChdCdFrameBytes);
    }
    return true;
}

void FChdHunkDecoder::PlaceCdFrames(FMutableByteSpan output, std::size_t frames, bool spread) noexcept
{
    // From the last frame back, each sector moves to a place that only later frames' bytes occupied.
    for (std::size_t frame = frames; frame-- > 0;)
    {
        // Frame 2, for example, moves from byte 4,704 to 4,896 and its subcode goes to 7,248.
        // Source and target overlap, hence memmove, while frame 1's source ends at 4,704 and is
        // still intact. Frame 0 is already in place.
        std::uint8_t* out = output.data() + frame * ChdCdFrameBytes;
        if (spread && frame > 0)
            std::memmove(out, output.data() + frame * ChdCdSectorBytes, ChdCdSectorBytes);
        std::memcpy(out + ChdCdSectorBytes, SubcodeBytes.data() + frame * ChdCdSubcodeBytes,
                    ChdCdSubcodeBytes);
    }
}

// This layout has neither flags nor a length field: the subcode's deflate stream starts where the
// FLAC frames end, which DecodeFlacFrames reports in `used`. Samples are stored big-endian, 588
// pairs to a sector, and no parity is rebuilt.
bool FChdHunkDecoder::DecodeCdFlac(FByteSpan input, FMutableByteSpan output)
{
    if (output.size() % ChdCdFrameBytes != 0)
        return false;
    const std::size_t frames = output.size() / ChdCdFrameBytes;
    SubcodeBytes.resize(frames * ChdCdSubcodeBytes);
    const FMutableByteSpan sectors(output.data(), frames * ChdCdSectorBytes);
    std::size_t used = 0;
    if (!DecodeFlacFrames(input, sectors, true, used))
        return false;
    if (!DecodeZlib(input.subspan(used), SubcodeBytes))
        return false;
    PlaceCdFrames(output, frames, true);
    return true;
}

} // namespace Varnoth
