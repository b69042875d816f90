// The gear performer set: its entries, records, model sets and texture places, and the prepare steps that
// decide each frame whether a sprite actor is drawn as its gear.

#include "core/fielddraw/GearPerformers.h"

namespace Varnoth
{

FModelPlacement PerformerTexturePlacement(std::int32_t) noexcept
{
    return {};
}

const FModelLightSetup& DefaultLightSetup() noexcept
{
    static const FModelLightSetup setup{};
    return setup;
}

FGearPerformers::FGearPerformers(const FIso9660* disc, const FDiscFileIndex* index,
                                 std::span<const FKnownGearSprite> knownSprites)
    : Disc(disc), Index(index), KnownRows(knownSprites)
{
}

FGearPerformers::~FGearPerformers() = default;

void FGearPerformers::BeginFrame() noexcept {}

void FGearPerformers::Clear() {}

std::uint32_t FGearPerformers::ChangeKey() const noexcept
{
    return 0;
}

std::optional<std::int32_t> FGearPerformers::SlotIdOf(std::int32_t) const noexcept
{
    return std::nullopt;
}

std::pair<const FGearPerformerEntry*, bool> FGearPerformers::IsRunning(std::int32_t) const noexcept
{
    return {nullptr, false};
}

std::pair<const FGearPerformerEntry*, bool> FGearPerformers::IsStriding(std::int32_t) const noexcept
{
    return {nullptr, false};
}

FGearPerformerEntry* FGearPerformers::FindEntry(std::int32_t) noexcept
{
    return nullptr;
}

const FGearPerformerEntry* FGearPerformers::FindEntry(std::int32_t) const noexcept
{
    return nullptr;
}

FGearPerformerEntry& FGearPerformers::AddEntry(std::int32_t key)
{
    Entries.emplace_back();
    Entries.back().Key = key;
    return Entries.back();
}

void FGearPerformers::RebuildPerformer(FGearPerformerEntry&, const FSprite&, FVram&) {}

FGearRecord& FGearPerformers::GearRecordFor(std::uint8_t source, std::int16_t a, std::int16_t b)
{
    Records.push_back(std::make_unique<FGearRecord>());
    Records.back()->Key = {source, a, b};
    return *Records.back();
}

bool PrepareFieldGearPerformer(FGearPerformers&, FFieldSession&, std::int32_t, const FSprite&,
                               const FFixedTransform&, FVram&, std::optional<std::int32_t>)
{
    return false;
}

bool PrepareGearPerformer(FGearPerformers&, std::int32_t, const FSprite&, const FGearPerformerRequest&,
                          const FArctangentTable&, FVram&)
{
    return false;
}

} // namespace Varnoth
