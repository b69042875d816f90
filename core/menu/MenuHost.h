#pragma once

// The menu host: the one open menu of the Menu program. It makes the menu of the request's kind, starts
// its main flow on the first step, resumes the flow that waited last once a frame, and tells the Menu
// program whether the menu still runs, has finished (with its result byte: 0 a normal end, 1 the reset
// combination) or has stopped with an error text. The shell's menu picture reads its draw list, its video
// memory and, for the gear shop, its gear view after each step.

#include "core/base/Result.h"
#include "core/menu/MenuBase.h"

#include <array>
#include <functional>
#include <memory>

namespace Varnoth
{

// Makes the menu object of one kind.
using FMenuKindMaker = std::function<std::unique_ptr<FMenuBase>(const FMenuServices&, const FMenuRequest&)>;

// The makers by kind: Main for kinds 0, 2 and 6 to 255, and the four other kinds. A kind whose maker is
// empty opens a menu that stops at once with a text naming the kind.
struct FMenuKindTable
{
    FMenuKindMaker Main;
    FMenuKindMaker MemberChange;
    FMenuKindMaker EnterName;
    FMenuKindMaker Shop;
    FMenuKindMaker GearShop;

    const FMenuKindMaker& For(std::uint8_t kind) const noexcept;
};

// The kinds built into the game.
const FMenuKindTable& BuiltInMenuKinds();

class FMenuHost
{
  public:
    FMenuHost(const FMenuServices& services, const FMenuRequest& request,
              const FMenuKindTable& kinds = BuiltInMenuKinds());
    FMenuHost(const FMenuHost&) = delete;
    FMenuHost& operator=(const FMenuHost&) = delete;
    ~FMenuHost();

    // One game frame: true while the menu runs, false once it has finished; the menu's error text.
    TResult<bool> Step(IVramObserver* observer = nullptr);
    std::uint8_t GetResult() const noexcept;
    const void* GetGearView() const;
    const FMenuDrawList& GetDrawList() const noexcept;
    const FVram& GetVram() const noexcept;
    bool IsFinished() const noexcept { return Finished; }
    FMenuBase& GetMenu() noexcept { return *Menu; }

  private:
    FMenuServices Services;
    std::unique_ptr<FMenuBase> Menu;
    FMenuTask Task;
    bool Finished = false;
};

} // namespace Varnoth
