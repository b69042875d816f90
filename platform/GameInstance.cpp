/*
 * Takes subsystems through their states from made to deinitialised. Slots owns them in the order
 * they were added, while Initialized lists them in the order their Initialize finished; Shutdown
 * walks that second list backwards and Tick walks it forwards. Dependencies asked for during
 * Initialize go through the same InitializeSlot, which is what puts them earlier in the list.
 */
#include "platform/GameInstance.h"

#include "platform/Tickable.h"

#include <algorithm>

namespace Varnoth::Platform
{

void UGameInstanceSubsystem::Initialize(FSubsystemCollectionBase&) {}

void UGameInstanceSubsystem::Deinitialize() {}

UGameInstanceSubsystem* FSubsystemCollectionBase::InitializeDependency(std::type_index type)
{
    UGameInstance::FSlot* slot = Instance.FindSlot(type);
    if (!slot)
        return nullptr;
    // Only a subsystem still in Made is started, so one already running is not initialised twice,
    // and one that was shut down is not started again.
    if (slot->State == UGameInstance::EState::Made)
        Instance.InitializeSlot(*slot);
    return slot->Subsystem.get();
}

UGameInstance::~UGameInstance()
{
    // Runs while the subsystems still exist, since the members are destroyed after this body.
    // After an earlier Shutdown the list is empty and nothing happens.
    Shutdown();
}

void UGameInstance::Add(std::type_index type, std::unique_ptr<UGameInstanceSubsystem> subsystem)
{
    // Set after construction, so GetGameInstance is still null inside a subsystem's constructor.
    subsystem->Owner = this;
    // Slots hold their subsystems by pointer, so adding never moves a subsystem that is handed out.
    Slots.push_back(FSlot{type, std::move(subsystem), EState::Made});
}

UGameInstanceSubsystem* UGameInstance::Find(std::type_index type) const
{
    for (const FSlot& slot : Slots)
        if (slot.Type == type)
            return slot.Subsystem.get();
    return nullptr;
}

UGameInstance::FSlot* UGameInstance::FindSlot(std::type_index type)
{
    for (FSlot& slot : Slots)
        if (slot.Type == type)
            return &slot;
    return nullptr;
}

void UGameInstance::InitializeSlot(FSlot& slot)
{
    // The slot is looked up again afterwards: a subsystem added meanwhile may have moved the slots (never
    // the subsystems themselves).
    UGameInstanceSubsystem* subsystem = slot.Subsystem.get();
    const std::type_index type = slot.Type;
    // Marked before the call so that a ring of dependencies finds it no longer Made and does not
    // recurse without end.
    slot.State = EState::Initializing;
    FSubsystemCollectionBase collection(*this);
    subsystem->Initialize(collection);
    if (FSlot* done = FindSlot(type))
        done->State = EState::Initialized;
    // Appended only after Initialize returns: if A asks for B, the list becomes B, A, and Shutdown
    // takes A first.
    Initialized.push_back(subsystem);
}

void UGameInstance::Init()
{
    // Goes by index and rereads the size, because an Initialize may add subsystems and move the
    // slots; those added are reached too.
    for (std::size_t index = 0; index < Slots.size(); ++index)
        if (Slots[index].State == EState::Made)
            InitializeSlot(Slots[index]);
}

void UGameInstance::Shutdown()
{
    while (!Initialized.empty())
    {
        UGameInstanceSubsystem* subsystem = Initialized.back();
        // Taken off the list before the call, so a Shutdown made from within Deinitialize does not
        // reach the same subsystem again.
        Initialized.pop_back();
        subsystem->Deinitialize();
        const auto slot =
            std::find_if(Slots.begin(), Slots.end(),
                         [subsystem](const FSlot& s) { return s.Subsystem.get() == subsystem; });
        if (slot != Slots.end())
            slot->State = EState::Deinitialized;
    }
}

void UGameInstance::Tick(float deltaSeconds)
{
    for (std::size_t index = 0; index < Initialized.size(); ++index)
        if (auto* tickable = dynamic_cast<FTickableGameObject*>(Initialized[index]);
            tickable && ShouldTick(*tickable))
            tickable->Tick(deltaSeconds);
}

} // namespace Varnoth::Platform
