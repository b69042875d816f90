// Opening a CHD file (header, hunk map, metadata chain) and reading its logical data.

#include "core/chd/ChdImage.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>

namespace Varnoth
{

// Turns a CHD file into a checked FImage and reads single hunks from it. Open calls ReadHeader
// first, because both map readers divide and multiply by a hunk size that it has checked, then
// reads the map in the form that codec slot 0 selects, and last the metadata chain. Failures on
// the way carry an EChdError, whose text and error category come first in the file. After that
// ReadHunk works from the map alone: it finds the entry, reads or unpacks its bytes and compares
// the CRC where the map holds one.
std::string_view ChdErrorText(EChdError error) noexcept
{
    switch (error)
    {
    case EChdError::ReadFailed:
        return "the CHD cannot be read";
    case EChdError::NotChd:
    case EChdError::Contradictory:
        return "a damaged CHD: what it says of itself does not hold";
    case EChdError::OldVersion:
        return "a CHD of an old version (chdman's copy command makes a new one of it)";
    case EChdError::UnknownCodec:
        return "a CHD packed in a way the game cannot unpack";
    case EChdError::NeedsParent:
        return "a CHD that holds only its differences from another CHD, where the game needs a whole one";
    case EChdError::Truncated:
        return "the CHD ends too soon: still being copied, or a copy cut short";
    }
    // Reached by a number that names no enumerator, which message() can pass on because it casts
    // whatever int it is given.
    return "a damaged CHD: what it says of itself does not hold";
}

namespace
{

// Lets a std::error_code carry an EChdError: the code's value is the enumerator's number, and
// message() maps it back to the text.
class FChdErrorCategory final : public std::error_category
{
  public:
    const char* name() const noexcept override { return "chd"; }
    std::string message(int code) const override
    {
        return std::string(ChdErrorText(static_cast<EChdError>(code)));
    }
};

// Error categories compare by address, so one object has to serve all callers; the local static is
// created once, on first use, even with several threads.
const FChdErrorCategory& ChdCategory() noexcept
{
    static const FChdErrorCategory category;
    return category;
}

} // namespace

std::error_code MakeChdErrorCode(EChdError error) noexcept
{
    return std::error_code(static_cast<int>(error), ChdCategory());
}

// The category decides and the value does not: other categories use the same small numbers, and
// ReadFailed is 0, so testing the std::error_code as a bool would miss it.
std::optional<EChdError> ChdErrorCode(const FError& error) noexcept
{
    if (error.Code().category() != ChdCategory())
        return std::nullopt;
    return static_cast<EChdError>(error.Code().value());
}

namespace Chd
{
namespace
{

// An exclusive limit: the largest hunk is 16777215 bytes, which just fits the 24-bit length of
// FChdMapEntry.
constexpr std::uint32_t MaxHunkSize = 16777216;

// Kinds of the compressed map's stream (beyond the in-memory kinds 0 to 5).
constexpr std::uint32_t MapParentCopy = 6;
// The two run kinds describe no hunk themselves. They repeat the kind before them, and their
// counts follow as one or two more symbols of the same tree.
constexpr std::uint32_t MapRunShort = 7;
constexpr std::uint32_t MapRunLong = 8;
// The short copy kinds carry no hunk number: 9 copies the same hunk as the last copy did, 10 the
// one after it.
constexpr std::uint32_t MapSameCopy = 9;
constexpr std::uint32_t MapNextCopy = 10;
// Kinds 11 to 13 are refused together with MapParentCopy, since each needs a parent.
constexpr std::uint32_t MapParentSelf = 11;
constexpr std::uint32_t MapParentLast = 13;

// The most hunks one run of the map stream covers (the long form: 3 + 16 + 16 x 15 + 15), and the
// fewest bits it takes (three codes of at least one bit each).
constexpr std::uint64_t MaxRunHunks = 274;
// Together the two bound what a stream can describe: 30 bytes are 240 bits, so 240 / 3 + 1 = 81
// runs and at most 81 x 274 = 22194 hunks.
constexpr std::uint64_t MinRunBits = 3;

// Rounds up without adding HunkSize - 1 first, a sum that could wrap for a huge size: 10000 bytes
// in hunks of 4096 give 2 + 1 = 3. HunkSize must not be 0.
std::uint64_t HunkCountOf(const FChdHeader& header) noexcept
{
    return header.LogicalSize / header.HunkSize + (header.LogicalSize % header.HunkSize != 0 ? 1 : 0);
}

// A number in hexadecimal with at least `digits` digits, for CRCs and tags in messages.
std::string HexText(std::uint64_t value, int digits)
{
    char buffer[17];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    (void)ec; // 16 digits always fit
    const std::string text(buffer, end);
    // The max keeps a text longer than `digits` from turning into a huge unsigned padding count.
    // The value 0x1f with 4 digits gives 0x001f.
    return "0x" +
           std::string(static_cast<std::size_t>(std::max(0, digits - static_cast<int>(text.size()))), '0') +
           text;
}

// A codec tag as a message shows it: its four characters when they are printable, else its number.
std::string TagText(std::uint32_t tag)
{
    const std::string text = ChdTagText(tag);
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7E; }))
        return text;
    return HexText(tag, 8);
}

// "<what> (bytes O to E) reaches past the end of the file at byte S", for a claim the file cannot hold.
std::string PastFileEnd(std::string_view what, std::uint64_t offset, std::uint64_t length,
                        std::uint64_t fileSize)
{
    if (length == 0)
        return JoinText(what, " (at byte ", offset, ") lies past the end of the file at byte ", fileSize);
    // Offset and length come from the file and may sum past 64 bits, so the last byte is capped at
    // the largest offset. Offset 100 and length 16 give bytes 100 to 115.
    const std::uint64_t last = offset + std::min(length - 1, ~std::uint64_t{0} - offset);
    return JoinText(what, " (bytes ", offset, " to ", last, ") reaches past the end of the file at byte ",
                    fileSize);
}

// Works in two passes over one bit stream, since the kinds of all hunks come before the fields of
// the first. The entries it returns have their data inside the file and their copies pointing
// straight at a hunk with data, which DataHunk and ReadHunk build on.
TResult<std::vector<FChdMapEntry>> ReadCompressedMap(const IByteSource& source, const FChdHeader& header)
{
    const std::uint64_t fileSize = source.Size();
    const std::uint64_t hunkCount = HunkCountOf(header);
    if (!RangeInside(fileSize, header.MapOffset, 16))
        return MakeChdError(EChdError::Truncated,
                            PastFileEnd("the map header", header.MapOffset, 16, fileSize));
    std::array<std::uint8_t, 16> mapHeader{};
    if (FOptionalError error = source.ReadAt(header.MapOffset, mapHeader))
        return MakeChdError(EChdError::ReadFailed, "the map header: ", *error);
    const std::uint32_t streamLength = LoadU32Be(mapHeader.data());
    // A 48-bit number, its upper 16 bits first; FChdMapEntry splits offsets the same way.
    const std::uint64_t firstOffset =
        (std::uint64_t{LoadU16Be(mapHeader.data() + 4)} << 32) | LoadU32Be(mapHeader.data() + 6);
    const std::uint16_t expectedCrc = LoadU16Be(mapHeader.data() + 10);
    const int lengthBits = mapHeader[12];
    const int selfBits = mapHeader[13];
    // The length goes into the 24 bits that FChdMapEntry and the flat entry have for it; a wider
    // field would lose its top bits there.
    if (lengthBits > 24)
        return MakeChdError(EChdError::Contradictory, "the map's length fields are ", lengthBits,
                            " bits wide, more than 24");
    if (selfBits > 32)
        return MakeChdError(EChdError::Contradictory, "the map's copy fields are ", selfBits,
                            " bits wide, more than 32");
    // MapOffset + 16 cannot wrap, because the first check has placed the whole map header inside
    // the file.
    if (!RangeInside(fileSize, header.MapOffset + 16, streamLength))
        return MakeChdError(EChdError::Truncated, PastFileEnd("the map's bit stream", header.MapOffset + 16,
                                                              streamLength, fileSize));
    // Runs let a few bits stand for many hunks, and copies cost the file no data at all: the stream must
    // at least be long enough to code the kinds of every hunk the header claims before a kind is kept
    // for each of them.
    if (hunkCount > (std::uint64_t{streamLength} * 8 / MinRunBits + 1) * MaxRunHunks)
        return MakeChdError(EChdError::Contradictory, "the map's ", streamLength,
                            " bytes of bit stream cannot code the kinds of ", hunkCount, " hunks");
    FBytes stream(streamLength);
    if (FOptionalError error = source.ReadAt(header.MapOffset + 16, stream))
        return MakeChdError(EChdError::ReadFailed, "the map's bit stream: ", *error);

    // The same reader goes on through the tree, the kinds and the fields. Each part begins at the
    // bit where the one before it ended, so nothing may be read out of turn.
    FChdBitReader reader(stream);
    FChdHuffmanDecoder tree(16, 8);
    if (!tree.ImportTreeRle(reader))
        return MakeChdError(EChdError::Contradictory, "the map's Huffman tree does not build");

    // One kind per hunk, with runs of the previous kind.
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(hunkCount));
    // A run that comes before any kind repeats kind 0.
    std::uint8_t previous = 0;
    for (std::uint64_t hunk = 0; hunk < hunkCount;)
    {
        const int symbol = tree.DecodeOne(reader);
        if (symbol < 0)
            return MakeChdError(EChdError::Contradictory, "the map's kind of hunk ", hunk,
                                " is no code of its tree");
        std::uint64_t repeat = 1;
        // A run leaves `previous` as it is, so several runs in a row go on repeating the same
        // kind.
        if (symbol == MapRunShort || symbol == MapRunLong)
        {
            const int high = tree.DecodeOne(reader);
            if (high < 0)
                return MakeChdError(EChdError::Contradictory, "the map's run from hunk ", hunk,
                                    " is no code of its tree");
            if (symbol == MapRunShort)
            {
                // The short form covers 3 to 18 hunks, as `high` is a symbol from 0 to 15.
                repeat = 3 + static_cast<std::uint64_t>(high);
            }
            else
            {
                const int low = tree.DecodeOne(reader);
                if (low < 0)
                    return MakeChdError(EChdError::Contradictory, "the map's run from hunk ", hunk,
                                        " is no code of its tree");
                // The long form goes on where the short one ends, at 19. High 1 and low 4 give 3 +
                // 16 + 16 + 4 = 39 hunks.
                repeat = 3 + 16 + 16 * static_cast<std::uint64_t>(high) + static_cast<std::uint64_t>(low);
            }
        }
        else
        {
            previous = static_cast<std::uint8_t>(symbol);
        }
        // Zero bits past the end of the stream would otherwise describe any number of hunks for free.
        if (reader.Overflowed())
            return MakeChdError(EChdError::Contradictory, "the map's bit stream ends at the kind of hunk ",
                                hunk, " of ", hunkCount);
        // The last run may reach past the last hunk; uncut, the fill would write beyond the end of
        // `kinds`.
        repeat = std::min(repeat, hunkCount - hunk);
        std::fill_n(kinds.begin() + static_cast<std::ptrdiff_t>(hunk), repeat, previous);
        hunk += repeat;
    }

    std::vector<FChdMapEntry> map;
    map.reserve(static_cast<std::size_t>(hunkCount));
    // The stream holds no offset for a hunk with data. Such hunks lie one behind the other in map
    // order, so each offset is the first one plus the lengths so far.
    std::uint64_t dataOffset = firstOffset;
    // Holds the hunk number as the stream gives it, before any copy is resolved, because kinds 9
    // and 10 count from that number.
    std::uint64_t lastCopy = 0;
    std::uint16_t crc = 0xFFFF;
    for (std::uint64_t hunk = 0; hunk < hunkCount; ++hunk)
    {
        const std::uint32_t kind = kinds[static_cast<std::size_t>(hunk)];
        // The hunk as the format's flat map would hold it, for the map's CRC.
        std::array<std::uint8_t, 12> flat{};
        if (kind <= FChdMapEntry::Stored)
        {
            // A stored hunk has no length field in the stream: it takes a full hunk, and only its
            // CRC is read.
            std::uint32_t length = header.HunkSize;
            if (kind != FChdMapEntry::Stored)
            {
                length = reader.Read(lengthBits);
                // ReadHunk uses the kind as an index into Codecs, so an empty slot has to be
                // refused here.
                if (header.Codecs[kind] == 0)
                    return MakeChdError(EChdError::Contradictory, "hunk ", hunk,
                                        " is packed with codec slot ", kind, ", which is empty");
            }
            // This CRC is of the unpacked hunk, not of the packed bytes; ReadHunk compares it
            // after decoding.
            const auto hunkCrc = static_cast<std::uint16_t>(reader.Read(16));
            if (!RangeInside(fileSize, dataOffset, length))
                return MakeChdError(EChdError::Truncated,
                                    PastFileEnd(JoinText("hunk ", hunk), dataOffset, length, fileSize));
            map.push_back(FChdMapEntry::Make(static_cast<std::uint8_t>(kind), dataOffset, length, hunkCrc));
            // The flat entry is the kind in 1 byte, the length in 3, the offset in 6 and the CRC
            // in 2, all big-endian. The map's CRC depends on this exact layout.
            flat[0] = static_cast<std::uint8_t>(kind);
            flat[1] = static_cast<std::uint8_t>(length >> 16);
            StoreU16Be(flat.data() + 2, static_cast<std::uint16_t>(length));
            StoreU16Be(flat.data() + 4, static_cast<std::uint16_t>(dataOffset >> 32));
            StoreU32Be(flat.data() + 6, static_cast<std::uint32_t>(dataOffset));
            StoreU16Be(flat.data() + 10, hunkCrc);
            // Copies skip this step, as they take up no bytes in the file.
            dataOffset += length;
        }
        else if (kind == FChdMapEntry::Copy || kind == MapSameCopy || kind == MapNextCopy)
        {
            // After a copy of hunk 100, kind 10 means hunk 101 and kind 9 means 100 again. Without
            // an earlier copy, kind 9 refers to hunk 0.
            if (kind == FChdMapEntry::Copy)
                lastCopy = reader.Read(selfBits);
            else if (kind == MapNextCopy)
                ++lastCopy;
            // An earlier hunk already has its entry in `map`, so the lookup below stays in range,
            // and copies cannot form a circle.
            if (lastCopy >= hunk)
                return MakeChdError(EChdError::Contradictory, "hunk ", hunk, " copies hunk ", lastCopy,
                                    ", which does not come before it");
            const FChdMapEntry& target = map[static_cast<std::size_t>(lastCopy)];
            // One step is enough, since the target was resolved when it was added. If hunk 5
            // copies 3 and hunk 9 copies 5, the entry of hunk 9 holds 3.
            const std::uint64_t source = target.Kind() == FChdMapEntry::Copy ? target.Offset() : lastCopy;
            map.push_back(FChdMapEntry::Make(FChdMapEntry::Copy, source, 0, 0));
            // The CRC covers the copy in its plain form: kind 5 even for kinds 9 and 10, and the
            // unresolved number in `lastCopy`. Putting the resolved hunk here would change the
            // CRC.
            flat[0] = FChdMapEntry::Copy;
            StoreU16Be(flat.data() + 4, static_cast<std::uint16_t>(lastCopy >> 32));
            StoreU32Be(flat.data() + 6, static_cast<std::uint32_t>(lastCopy));
        }
        else if (kind == MapParentCopy || (kind >= MapParentSelf && kind <= MapParentLast))
        {
            return MakeChdError(EChdError::NeedsParent, "hunk ", hunk, " refers to the parent CHD");
        }
        else
        {
            // Kinds 14 and 15 end up here; the run kinds 7 and 8 were used up in the first pass
            // and are never stored in `kinds`.
            return MakeChdError(EChdError::Contradictory, "hunk ", hunk, " has the kind ", kind,
                                ", which the map does not define");
        }
        // Each round continues from the CRC of the entries before it, so the order of hunks counts
        // too.
        crc = ChdCrc16(flat, crc);
        // Checked after each hunk, so that an entry made of bits past the end of the stream is not
        // kept.
        if (reader.Overflowed())
            return MakeChdError(EChdError::Contradictory,
                                "the map's bit stream ends inside the fields of hunk ", hunk);
    }
    if (crc != expectedCrc)
        return MakeChdError(EChdError::Contradictory, "the map's CRC is ", HexText(crc, 4),
                            ", where its header says ", HexText(expectedCrc, 4));
    return map;
}

// Reads the plain map, one big-endian 32-bit number per hunk that counts in units of the hunk
// size.
TResult<std::vector<FChdMapEntry>> ReadUncompressedMap(const IByteSource& source, const FChdHeader& header)
{
    const std::uint64_t fileSize = source.Size();
    const std::uint64_t hunkCount = HunkCountOf(header);
    // ReadHeader holds the count to MaxHunkCount, so the product with 4 cannot overflow, and the
    // buffer below is allocated only once the file is known to hold it.
    if (!RangeInside(fileSize, header.MapOffset, hunkCount * 4))
        return MakeChdError(EChdError::Truncated, PastFileEnd(JoinText("the map of ", hunkCount, " hunks"),
                                                              header.MapOffset, hunkCount * 4, fileSize));
    FBytes raw(static_cast<std::size_t>(hunkCount * 4));
    if (FOptionalError error = source.ReadAt(header.MapOffset, raw))
        return MakeChdError(EChdError::ReadFailed, "the map: ", *error);
    std::vector<FChdMapEntry> map;
    map.reserve(static_cast<std::size_t>(hunkCount));
    for (std::uint64_t hunk = 0; hunk < hunkCount; ++hunk)
    {
        const std::uint64_t number = LoadU32Be(raw.data() + hunk * 4);
        // Number 0 would point at the file's own header, so it is free to mark a hunk without
        // data.
        if (number == 0)
        {
            map.push_back(FChdMapEntry::Make(FChdMapEntry::Zeros, 0, 0, 0));
            continue;
        }
        // The product is taken in 64 bits, as it may pass 4 GiB. Number 3 with hunks of 4096 bytes
        // is byte 12288.
        const std::uint64_t offset = number * header.HunkSize;
        if (!RangeInside(fileSize, offset, header.HunkSize))
            return MakeChdError(EChdError::Truncated,
                                PastFileEnd(JoinText("hunk ", hunk), offset, header.HunkSize, fileSize));
        // This map has no CRCs. The kind StoredRaw tells ReadHunk to skip the comparison, and the
        // 0 is a mere filler.
        map.push_back(FChdMapEntry::Make(FChdMapEntry::StoredRaw, offset, header.HunkSize, 0));
    }
    return map;
}

// Follows a linked list in the file. Each entry is 16 bytes (tag, flags, 24-bit length, offset of
// the next entry) with its data right behind them. An offset of 0 ends the chain, so a header with
// metadata offset 0 gives an empty list.
TResult<std::vector<FChdMetadataEntry>> ReadMetadataChain(const IByteSource& source, const FChdHeader& header)
{
    const std::uint64_t fileSize = source.Size();
    std::vector<FChdMetadataEntry> entries;
    std::unordered_set<std::uint64_t> seen;
    // A chain that comes back to an entry, or entries that overlap, could make a small file read far more
    // than it holds: the whole chain may read no more bytes than the file has.
    std::uint64_t totalRead = 0;
    for (std::uint64_t offset = header.MetadataOffset; offset != 0;)
    {
        if (entries.size() >= FImage::MaxMetadataEntries)
            return MakeChdError(EChdError::Contradictory, "the metadata chain holds more than ",
                                FImage::MaxMetadataEntries, " entries");
        // The insert fails for an offset met before, which would otherwise send the loop round
        // again.
        if (!seen.insert(offset).second)
            return MakeChdError(EChdError::Contradictory,
                                "the metadata chain comes back to its entry at byte ", offset);
        if (!RangeInside(fileSize, offset, 16))
            return MakeChdError(EChdError::Truncated, PastFileEnd("a metadata entry", offset, 16, fileSize));
        std::array<std::uint8_t, 16> fields{};
        if (FOptionalError error = source.ReadAt(offset, fields))
            return MakeChdError(EChdError::ReadFailed, "the metadata entry at byte ", offset, ": ", *error);
        const std::uint32_t length = (std::uint32_t{fields[5]} << 16) | LoadU16Be(fields.data() + 6);
        // Comes before the resize, so a length that the file cannot hold allocates nothing.
        if (!RangeInside(fileSize, offset + 16, length))
            return MakeChdError(EChdError::Truncated,
                                PastFileEnd(JoinText("the data of the metadata entry at byte ", offset),
                                            offset + 16, length, fileSize));
        totalRead += 16 + std::uint64_t{length};
        if (totalRead > fileSize)
            return MakeChdError(EChdError::Contradictory,
                                "the metadata chain reads more bytes than the file's ", fileSize);
        FChdMetadataEntry entry;
        entry.Tag = LoadU32Be(fields.data());
        entry.Flags = fields[4];
        entry.Data.resize(length);
        if (FOptionalError error = source.ReadAt(offset + 16, entry.Data))
            return MakeChdError(EChdError::ReadFailed, "the metadata entry at byte ", offset, ": ", *error);
        entries.push_back(std::move(entry));
        offset = LoadU64Be(fields.data() + 8);
    }
    return entries;
}

} // namespace

// Checks run from the general to the particular, and the first that fails decides the error code.
// Later checks count on earlier ones, the divisions on a hunk size that is not 0 above all.
TResult<FChdHeader> FImage::ReadHeader(const IByteSource& source)
{
    const std::uint64_t fileSize = source.Size();
    // The first 16 bytes hold the magic, the header length and the version, which is enough to
    // tell what the file is before the rest is read.
    if (fileSize < 16)
        return MakeChdError(EChdError::NotChd, "the file is ", fileSize,
                            " bytes long, too short for a CHD header");
    std::array<std::uint8_t, FChdHeader::Length> raw{};
    if (FOptionalError error = source.ReadAt(0, FMutableByteSpan(raw.data(), 16)))
        return MakeChdError(EChdError::ReadFailed, "the header: ", *error);
    if (std::memcmp(raw.data(), "MComprHD", 8) != 0)
        return MakeChdError(EChdError::NotChd, "the file does not begin with MComprHD");
    const std::uint32_t version = LoadU32Be(raw.data() + 12);
    // Tested before the header length, so that a file of another version is reported as such and
    // not as contradictory.
    if (version != FChdHeader::Version)
        return MakeChdError(EChdError::OldVersion, "the header says version ", version);
    const std::uint32_t headerLength = LoadU32Be(raw.data() + 8);
    if (headerLength != FChdHeader::Length)
        return MakeChdError(EChdError::Contradictory, "the header length is ", headerLength, ", not ",
                            FChdHeader::Length);
    // A file of 16 to 123 bytes that begins correctly is cut short, which is a different error
    // from not being a CHD.
    if (fileSize < FChdHeader::Length)
        return MakeChdError(EChdError::Truncated, "the file is ", fileSize, " bytes long, shorter than its ",
                            FChdHeader::Length, "-byte header");
    if (FOptionalError error = source.ReadAt(0, raw))
        return MakeChdError(EChdError::ReadFailed, "the header: ", *error);

    FChdHeader header;
    for (std::size_t slot = 0; slot < 4; ++slot)
        header.Codecs[slot] = LoadU32Be(raw.data() + 16 + 4 * slot);
    header.LogicalSize = LoadU64Be(raw.data() + 32);
    header.MapOffset = LoadU64Be(raw.data() + 40);
    header.MetadataOffset = LoadU64Be(raw.data() + 48);
    header.HunkSize = LoadU32Be(raw.data() + 56);
    header.UnitSize = LoadU32Be(raw.data() + 60);
    std::memcpy(header.RawSha1.data(), raw.data() + 64, 20);
    std::memcpy(header.Sha1.data(), raw.data() + 84, 20);
    std::memcpy(header.ParentSha1.data(), raw.data() + 104, 20);

    if (header.HunkSize == 0 || header.HunkSize >= MaxHunkSize)
        return MakeChdError(EChdError::Contradictory, "the hunk size ", header.HunkSize,
                            " lies outside 1 to ", MaxHunkSize - 1);
    // The test for 0 has to come first, as the remainder by 0 is undefined. A hunk of 19584 bytes
    // holds 8 units of 2448; one of 4096 would be refused.
    if (header.UnitSize == 0 || header.HunkSize % header.UnitSize != 0)
        return MakeChdError(EChdError::Contradictory, "the unit size ", header.UnitSize,
                            " does not divide the hunk size ", header.HunkSize);
    // Together with MaxHunkCount this sets a least hunk size for large images: 8 GiB in 4194304
    // hunks needs hunks of at least 2048 bytes.
    if (header.LogicalSize > MaxLogicalSize)
        return MakeChdError(EChdError::Contradictory, "the logical size ", header.LogicalSize, " passes the ",
                            MaxLogicalSize, " bytes of the largest disc");
    // The 32-bit hunk numbers of the format bound the count as well; the disc's own bound is the lower.
    if (header.LogicalSize / header.HunkSize >= 0xFFFFFFFFu || HunkCountOf(header) > MaxHunkCount)
        return MakeChdError(EChdError::Contradictory, "the logical size ", header.LogicalSize, " makes ",
                            HunkCountOf(header), " hunks of ", header.HunkSize, " bytes, more than the ",
                            MaxHunkCount, " of the largest disc");
    for (std::size_t slot = 0; slot < header.Codecs.size(); ++slot)
    {
        const std::uint32_t codec = header.Codecs[slot];
        // An empty slot is no error: four empty slots describe an uncompressed CHD.
        if (codec != 0 && !IsKnownChdCodec(codec))
            return MakeChdError(EChdError::UnknownCodec, "codec slot ", slot, " holds the tag ",
                                TagText(codec));
    }
    // A parent is named by its SHA-1, and a field of zeros means there is none.
    if (std::any_of(header.ParentSha1.begin(), header.ParentSha1.end(),
                    [](std::uint8_t b) { return b != 0; }))
        return MakeChdError(EChdError::NeedsParent, "the header names a parent CHD");
    return header;
}

TResult<std::unique_ptr<FImage>> FImage::Open(std::shared_ptr<const IByteSource> source)
{
    if (!source)
        return MakeChdError(EChdError::ReadFailed, "no file to read");
    TResult<FChdHeader> header = ReadHeader(*source);
    if (!header)
        return std::move(header).Error();
    // Slot 0 alone decides which form the map has; the two forms cannot be told apart by their
    // bytes.
    TResult<std::vector<FChdMapEntry>> map = header.Value().Codecs[0] != 0
                                                 ? ReadCompressedMap(*source, header.Value())
                                                 : ReadUncompressedMap(*source, header.Value());
    if (!map)
        return std::move(map).Error();
    TResult<std::vector<FChdMetadataEntry>> metadata = ReadMetadataChain(*source, header.Value());
    if (!metadata)
        return std::move(metadata).Error();
    // The source is moved only now, because the readers above still use it through the pointer.
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<FImage>(new FImage(std::move(source), std::move(header).Value(),
                                              std::move(map).Value(), std::move(metadata).Value()));
}

bool FImage::DecodeHunk(FChdHunkDecoder& decoder, std::uint32_t tag, FByteSpan input, FMutableByteSpan output)
{
    return decoder.Decode(tag, input, output);
}

std::uint32_t FImage::DataHunk(std::uint32_t hunk) const noexcept
{
    // The map resolved every copy to an earlier hunk that is not itself a copy; one that does not hold
    // that (only a hand-made map could) stays itself, and its read fails.
    if (hunk >= Map.size() || Map[hunk].Kind() != FChdMapEntry::Copy)
        return hunk;
    const std::uint64_t target = Map[hunk].Offset();
    // The order matters: a target below `hunk` is known to lie inside the map, so the second test
    // may index with it.
    if (target >= hunk || Map[target].Kind() == FChdMapEntry::Copy)
        return hunk;
    return static_cast<std::uint32_t>(target);
}

// Calls itself at most once, for a copy, because DataHunk gives back either a hunk that is not a
// copy or the hunk itself. On an error the span may already hold part of the data or data that
// failed its CRC.
FOptionalError FImage::ReadHunk(std::uint32_t hunk, FMutableByteSpan span, FChdHunkDecoder& decoder) const
{
    if (hunk >= Map.size())
        return MakeError("hunk ", hunk, " lies past the CHD's ", Map.size(), " hunks");
    if (span.size() != HeaderFields.HunkSize)
        return MakeError("hunk ", hunk, " is ", HeaderFields.HunkSize, " bytes long, not the ", span.size(),
                         " bytes it is read into");
    const FChdMapEntry& entry = Map[hunk];
    const std::uint8_t kind = entry.Kind();
    switch (kind)
    {
    case FChdMapEntry::Copy:
    {
        const std::uint32_t target = DataHunk(hunk);
        // DataHunk returns the copy's own number when it cannot resolve it; reading on would call
        // this method for the same hunk without end.
        if (target == hunk)
            return MakeError("hunk ", hunk, " copies hunk ", entry.Offset(),
                             ", which is no earlier hunk that holds data");
        if (FOptionalError error = ReadHunk(target, span, decoder))
            return MakeError("hunk ", hunk, " copies hunk ", target, ": ", *error);
        // The inner call has checked the CRC of the hunk that holds the data. The copy's own entry
        // has CRC 0, so it must not reach the comparison below.
        return std::nullopt;
    }
    case FChdMapEntry::StoredRaw:
        if (FOptionalError error = Source->ReadAt(entry.Offset(), span))
            return MakeError("hunk ", hunk, " (stored at byte ", entry.Offset(), "): ", *error);
        return std::nullopt;
    case FChdMapEntry::Zeros:
        std::fill(span.begin(), span.end(), std::uint8_t{0});
        return std::nullopt;
    case FChdMapEntry::Stored:
        if (FOptionalError error = Source->ReadAt(entry.Offset(), span))
            return MakeError("hunk ", hunk, " (stored at byte ", entry.Offset(), "): ", *error);
        // Leaves the switch for the CRC comparison, unlike StoredRaw, which returns at once.
        break;
    case FChdMapEntry::Codec0:
    case FChdMapEntry::Codec1:
    case FChdMapEntry::Codec2:
    case FChdMapEntry::Codec3:
    {
        const std::uint32_t tag = HeaderFields.Codecs[kind];
        // The buffer belongs to the decoder and is reused from hunk to hunk, so two threads must
        // not share one decoder.
        FBytes& scratch = decoder.Scratch();
        scratch.resize(entry.Length());
        if (FOptionalError error = Source->ReadAt(entry.Offset(), scratch))
            return MakeError("hunk ", hunk, " (", entry.Length(), " bytes of ", TagText(tag), " at byte ",
                             entry.Offset(), "): ", *error);
        if (!DecodeHunk(decoder, tag, scratch, span))
            return MakeError("hunk ", hunk, " (", entry.Length(), " bytes of ", TagText(tag), " at byte ",
                             entry.Offset(), ") does not unpack");
        break;
    }
    default:
        return MakeError("hunk ", hunk, " has the kind ", kind, ", which holds no data");
    }
    // Taken over the whole unpacked hunk, so it catches both damaged bytes in the file and a
    // decoder that gave wrong output without failing.
    const std::uint16_t crc = ChdCrc16(span);
    if (crc != entry.Crc)
        return MakeError("hunk ", hunk, " fails its CRC check: ", HexText(crc, 4), ", where the map says ",
                         HexText(entry.Crc, 4));
    return std::nullopt;
}

} // namespace Chd

} // namespace Varnoth
