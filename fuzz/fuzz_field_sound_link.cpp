// The field's sound link over random bank files and random call sequences. The input's first four blobs
// (each a 16-bit length and its bytes) become directory 5 files 1-4 of a fixture disc with the resident
// files: a blob whose first byte is even is laid out as a bank whose id, preferred address, rows and
// sample size come from its bytes (which the parser may still refuse), an odd one is kept raw. A session
// starts on the disc with the resident effect set registered, and the rest of the input is the calls:
// the six effect slots with channels, effect ids, volumes, pans and fade lengths from the input, bank
// reads of any directory and file, bank loads, pause and resume, and renders of the host.
//
// After every call: the swappable handle is empty or one of the driver's registered banks; a bank is kept
// only after a successful read; a load leaves nothing kept; the resident handles 0 to 2 stay loaded.

#include "core/sound/FieldSoundLink.h"
#include "core/sound/GameSoundSession.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

using namespace Varnoth;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

FBytes TakeBlob(FFuzzReader& in)
{
    const std::uint32_t length = in.Word() % 4096;
    FBytes blob;
    for (std::uint32_t i = 0; i < length && !in.Empty(); ++i)
        blob.push_back(static_cast<std::uint8_t>(in.Byte()));
    if (blob.empty() || (blob[0] & 1) != 0)
        return blob;
    FFuzzReader fields{blob.data(), blob.size(), 1};
    Test::FWdsWriter writer;
    writer.BankId = static_cast<std::uint16_t>(fields.Word());
    writer.PreferredAddress = static_cast<std::int32_t>(fields.Byte() % 9) * 0x10000 * (fields.Byte() & 1);
    const std::uint32_t rows = 1 + fields.Byte() % 4;
    for (std::uint32_t r = 0; r < rows; ++r)
        writer.Rows.push_back({fields.Word() % 64, static_cast<std::uint16_t>(fields.Word() % 8), 0,
                               fields.Long(), static_cast<std::uint16_t>(fields.Word()), 0});
    writer.SampleData.resize(16 * (1 + fields.Word() % 512));
    for (std::uint8_t& b : writer.SampleData)
        b = static_cast<std::uint8_t>(fields.Byte());
    return writer.Build();
}

bool IsRegistered(FSoundDriver& driver, const FSoundBankSlot* slot)
{
    for (std::uint32_t i = 0; i < driver.BankCount; ++i)
        if (driver.BankRegistry[i] == slot)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    std::vector<FBytes> banks;
    for (int k = 0; k < 4; ++k)
        banks.push_back(TakeBlob(in));
    Test::FSoundDiscContents contents;
    contents.AddFiles = [&banks](Test::FGameDiscBuilder& builder)
    {
        for (std::size_t k = 0; k < banks.size(); ++k)
            if (!banks[k].empty())
                builder.AddIndexedFile(5, static_cast<std::int32_t>(k) + 1, banks[k]);
    };
    const auto disc = Test::MakeSoundDisc(contents);
    auto started = FGameSoundSession::Start(disc->Disc, disc->Options());
    Check(started.HasValue());
    FGameSoundSession& session = **started;
    FSoundDriverHost& host = *session.Host();
    FFieldSoundLink& link = session.FieldSoundLink();
    FResidentSoundBanks& resident = session.ResidentBanks();
    (void)host.Lock().Driver().AddSequence(resident.EffectSet);
    std::vector<std::int16_t> output;

    for (int calls = 0; calls < 400 && !in.Empty(); ++calls)
    {
        const std::uint32_t call = in.Byte() % 12;
        const std::int32_t channel = static_cast<std::int32_t>(in.Byte()) - 8;
        switch (call)
        {
        case 0:
            link.StopChannelPair(channel);
            break;
        case 1:
        {
            const std::int32_t effect =
                Test::ResidentEffectSetId * 65536 + static_cast<std::int32_t>(in.Byte() % 6);
            link.PlayEffectOnChannelWith(in.Byte() & 1 ? effect : in.Signed(), channel,
                                         static_cast<std::int32_t>(in.Byte()),
                                         static_cast<std::int32_t>(in.Byte()));
            break;
        }
        case 2:
            link.SetChannelPairVolume(channel, static_cast<std::int32_t>(in.Byte()));
            break;
        case 3:
            link.SetChannelPairPan(channel, static_cast<std::int32_t>(in.Byte()));
            break;
        case 4:
            link.FadeChannelPairVolume(channel, static_cast<std::int32_t>(in.Byte()),
                                       static_cast<std::int32_t>(in.Word()) - 16);
            break;
        case 5:
            (void)link.SoundingVoices();
            break;
        case 6:
        case 7:
        {
            const std::int32_t directory = call == 6 ? 5 : static_cast<std::int32_t>(in.Byte()) - 2;
            const std::int32_t file = static_cast<std::int32_t>(in.Byte() % 7) - 1;
            const bool read = link.ReadBank(directory, file);
            Check(read == link.HasKeptBank());
            Check(resident.Handles[SwappableBankHandle] == nullptr);
            break;
        }
        case 8:
            (void)link.UploadBank();
            Check(!link.HasKeptBank());
            break;
        case 9:
            link.Pause();
            break;
        case 10:
            link.Resume();
            break;
        default:
            output.resize(2 * (1 + in.Word() % 128));
            host.Render(output);
            break;
        }
        FSoundDriverLock lock = host.Lock();
        const FSoundBankSlot* swappable = resident.Handles[SwappableBankHandle];
        Check(swappable == nullptr || IsRegistered(lock.Driver(), swappable));
        for (std::size_t k = 0; k < 3; ++k)
            Check(IsRegistered(lock.Driver(), resident.Handles[k]));
    }
    return 0;
}
