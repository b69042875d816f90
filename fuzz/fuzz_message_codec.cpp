// Feeds arbitrary bytes to the text codec: as text to the reader, and as a message to the decoder, the
// measures, the page walks and the glyph list. Decoding then encoding must give back the message as its
// length cuts it (with an end byte where the span had none), with either character map; no walk may
// read past its span.

#include "core/text/MessageCodec.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void RoundTrip(FByteSpan message, const FGlyphCharacterMap& map)
{
    const FEncodedTextExtent extent = MeasureEncodedTextExtent(message);
    Check(extent.Length <= message.size());
    FBytes expected(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(extent.Length));
    if (!extent.HasEndByte)
        expected.push_back(0);
    const std::optional<FBytes> again = EncodeMessageTextWith(DecodeMessageTextWith(message, map), map);
    Check(again.has_value() && *again == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    RoundTrip(bytes, GetAsciiCharacterMap());
    RoundTrip(bytes, GetGlyphCharacterMap());

    // Text read as text: whatever it encodes to is a message that round-trips as well.
    for (const FGlyphCharacterMap* map : {&GetAsciiCharacterMap(), &GetGlyphCharacterMap()})
        if (const std::optional<FBytes> encoded = EncodeMessageTextWith(text, *map))
        {
            Check(!encoded->empty() && encoded->back() == 0);
            RoundTrip(*encoded, *map);
        }
    if (const std::optional<FEncodedMessage> sized = EncodeMessageWithSize(text))
    {
        const FMessageWindowNeed need = MeasureMessageWindow(sized->Bytes);
        Check(need.Widest == sized->WindowWidth && need.Lines == sized->WindowLines);
    }
    FBytes code;
    if (EncodeTextCode(text.substr(0, 16), code))
        Check(!code.empty() && code.size() <= 4);
    else
        Check(code.empty());

    const FMessageWindowNeed need = MeasureMessageWindow(bytes);
    Check(need.Lines >= 1 && need.Lines <= size + 1 && need.Widest <= 3 * size);
    Check(ListMessageGlyphCodes(bytes).size() <= size);

    const std::int32_t first = size > 0 ? data[0] % 5 : 1;
    const std::int32_t last = size > 1 ? data[1] % 6 : 3;
    if (const std::optional<FBytes> pages = ExtractMessagePages(bytes, first, last))
        Check(!pages->empty() && pages->back() == 0 && pages->size() <= size + 1);
    const std::optional<FBytes> all = ExtractMessagePages(bytes, 1, std::numeric_limits<std::int32_t>::max());
    Check(all.has_value());
    const FBytes joined = JoinMessagePages(bytes.first(size / 2), bytes.subspan(size / 2));
    Check(joined.size() <= size + 3 && joined.back() == 0);
    return 0;
}
