#pragma once

// Field states for tests and the doubles of what the field reaches through its narrow interfaces.

#include "core/field/FieldState.h"
#include "core/fieldscript/EventScripts.h"

#include <memory>
#include <string>

namespace Varnoth::Test
{

// A field state on the heap (the record is large), pointing at scripts parsed from a section around the
// bytecode with the given actor count, and with one script state per actor.
struct FFieldStateFixture
{
    explicit FFieldStateFixture(const FBytes& bytecode = {}, std::uint32_t actors = 1);
    // The state points at the fixture's own scripts.
    FFieldStateFixture(const FFieldStateFixture&) = delete;
    FFieldStateFixture& operator=(const FFieldStateFixture&) = delete;

    FEventScripts Scripts;
    std::unique_ptr<FFieldState> State;
};

// The gears' models module with a fault text of the test's choosing; counts its destruction.
class FFakeGearModels : public IFieldGearModels
{
  public:
    explicit FFakeGearModels(std::string fault = {}, int* destroyed = nullptr)
        : Fault(std::move(fault)), Destroyed(destroyed)
    {
    }
    ~FFakeGearModels() override
    {
        if (Destroyed != nullptr)
            ++*Destroyed;
    }
    std::string_view FaultText() const noexcept override { return Fault; }

    std::string Fault;

  private:
    int* Destroyed;
};

// A loaded gear model that counts its destruction.
class FFakeGearModel : public IFieldGearModel
{
  public:
    explicit FFakeGearModel(int* destroyed = nullptr) : Destroyed(destroyed) {}
    ~FFakeGearModel() override
    {
        if (Destroyed != nullptr)
            ++*Destroyed;
    }

  private:
    int* Destroyed;
};

} // namespace Varnoth::Test
