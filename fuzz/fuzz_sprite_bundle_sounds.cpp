// Sprite bundles from the input loaded by the battle's sprite actors (FBattleSpriteActors::LoadSpriteBundle)
// through the show's services, whose effect set and sound bank slots hand the bundle's entries to the
// battle's sound set. The sound set here reads every byte of every span it is handed, so that a span
// reaching past the bundle (whose bytes end exactly where the input ends) is a read past the input.
//
// Input: the bank flag, the entry count (up to 15), per entry its kind (0-3), a form byte and its offset and
// size (bit 0 of the form: full 32-bit values, else 16-bit ones, so that most entries land near the
// bundle), then the bundle's bytes.

#include "FuzzReader.h"

#include "core/battle/BattleSound.h"
#include "core/battleshow/BattleShow.h"

#include <cstdint>
#include <memory>

using namespace Varnoth;

namespace
{

// A sound set that reads each span whole and answers every query with nothing.
class FTouchingSound final : public IBattleSound
{
  public:
    std::uint32_t Sum = 0;

    void PlayEffectAuto(std::int32_t) override {}
    void PlaySystemEffect(std::int32_t) override {}
    void StopEffect(std::int32_t) override {}
    void PlayEffectOnChannel(std::int32_t, std::int32_t) override {}
    void PlayEffectWith(std::int32_t, std::int32_t, std::int32_t) override {}
    bool IsSounding(std::int32_t) override { return false; }
    void SetEffectVolume(std::int32_t, std::int32_t) override {}
    void FadeEffectVolume(std::int32_t, std::int32_t, std::int32_t) override {}
    void FadeSequenceVolume(std::int32_t, std::int32_t) override {}
    void LoadEffectSet(FByteSpan file) override { Touch(file); }
    void UnloadEffectSet(FByteSpan file) override { Touch(file); }
    void StopEffectChannels() override {}
    void StopEffectsOfSet(FByteSpan file) override { Touch(file); }
    bool HasEffectSet(std::uint16_t) override { return false; }
    void UnloadSwapBank() override {}
    void UnloadEffectBank() override {}
    FSoundBankSlot* LoadEffectBank(FByteSpan file) override { return Touch(file); }
    FSoundBankSlot* LoadVoiceBank(FByteSpan file) override { return Touch(file); }
    FSoundBankSlot* LoadSwapBank(FByteSpan file) override { return Touch(file); }
    bool HasSoundBank(std::uint16_t) override { return false; }
    void Pause() override {}
    void Resume() override {}

  private:
    FSoundBankSlot* Touch(FByteSpan file)
    {
        for (const std::uint8_t byte : file)
            Sum += byte;
        return nullptr;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    // The show is large (its video memory alone is megabytes): one serves every run.
    static FTouchingSound sound;
    static const std::unique_ptr<FBattleShow> show =
        std::make_unique<FBattleShow>(FBattleShowLinks{}, &sound, nullptr);

    FFuzzReader in{data, size};
    FSpriteBundle bundle;
    bundle.BankFlag = static_cast<std::uint8_t>(in.Byte() & 1);
    const std::uint32_t count = in.Byte() & 15;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        FSpriteBundleEntry entry;
        entry.Kind = static_cast<std::uint8_t>(in.Byte() & 3);
        const bool wide = (in.Byte() & 1) != 0;
        entry.Offset = wide ? in.Long() : in.Word();
        entry.Size = wide ? in.Long() : in.Word();
        bundle.Entries.push_back(entry);
    }
    // A sequence set names no file here: the actors stop at it with their fault.
    bundle.Sequences.assign(bundle.Entries.size(), nullptr);
    bundle.Bytes = in.At < size ? FByteSpan(data + in.At, size - in.At) : FByteSpan();

    FBattleSpriteActors& actors = show->State.SpriteActors;
    static_cast<void>(actors.LoadSpriteBundle(bundle));
    // Each entry straight through slots 19 and 20 as well, the sequence sets too.
    for (const FSpriteBundleEntry& entry : bundle.Entries)
    {
        show->LoadBundleEffectSet(bundle, entry);
        show->LoadBundleSoundBank(bundle, entry);
    }
    show->State.SpriteEngine.ClearFault();
    return 0;
}
