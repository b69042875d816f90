// The map entry's vertex animations and the tick's attached models over random map models (MIMe parts of
// any key, delta and reset count, deltas and resets past the vertices), actors (any kind flags, model
// numbers past the list, carriers past the actors, gear joint words of any slot and joint), script states
// for some actors only, gear models present or not (with a fault, any loaded slots and bone count), the
// scenery scroll in any mode, and vertex lists left as a save state may leave them. Nothing may crash or
// read out of bounds. Checked after the entry: the lists match the models and the morph buffers their
// lists, a fault names an actor that plays an animation it refuses. Checked after every tick: a fault names
// an actor of the map or is the module's own text; the actors before it hold their drawn state; an
// attached actor has a script state and is a map-model actor; a sprite or gear actor is drawn as it stands;
// a morph buffer filled this tick holds as many vertices as its model's list.
//
// Input: see fuzz/AttachedModelsFuzzing.h.

#include "fuzz/AttachedModelsFuzzing.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldActor.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// The actor number of a text "field actor " N ": ...".
std::size_t ActorOfFault(std::string_view text)
{
    Check(StartsWith(text, "field actor "));
    std::size_t actor = 0;
    for (std::size_t k = 12; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
        actor = actor * 10 + static_cast<std::size_t>(text[k] - '0');
    return actor;
}

void CheckEntry(const FFieldState& state, const FOptionalError& error)
{
    if (error)
    {
        const std::size_t actor = ActorOfFault(error->What());
        Check(actor < state.Actors.size() && (state.Actors[actor].Flags & FieldActorMorphed) != 0);
        return;
    }
    Check(state.MimeAnimations.size() == state.Models.size());
    for (std::size_t m = 0; m < state.MimeAnimations.size(); ++m)
        Check(state.MimeAnimations[m].empty() ||
              (!state.Models[m].empty() && state.MimeAnimations[m] == state.Models[m].front().Vertices));
    for (const FFieldActor& actor : state.Actors)
    {
        const std::vector<FShortVector>* list = ActorMimeVertices(state, actor);
        Check(list != nullptr ? actor.MorphVertices == *list : actor.MorphVertices.empty());
    }
}

// Whether the tick reaches the gear models for the actor: a map-model actor with a script state, not
// kept out of attachment, with a joint word.
bool RidesAGear(const FFieldState& state, std::size_t i)
{
    return i < state.ActorScripts.size() && (state.Actors[i].Flags & FieldActorDrawnBySystem) == 0 &&
           (state.ActorScripts[i].MiscFlags() & 3) == 0 &&
           (state.ActorScripts[i].GearJoint() & 0xFFFF) != 0xFFFF;
}

void CheckTick(const FFieldState& state, const FOptionalError& error, const std::vector<FFieldActor>& before)
{
    // The actor the tick stopped at: named by the fault, or, for the module's own fault, the first that
    // asked the module for a joint.
    std::size_t stopped = state.Actors.size();
    if (error)
    {
        const std::string& text = error->What();
        if (state.GearModels != nullptr && text == state.GearModels->FaultText())
        {
            stopped = 0;
            while (stopped < state.Actors.size() && !RidesAGear(state, stopped))
                ++stopped;
        }
        else
            stopped = ActorOfFault(text);
        Check(stopped < state.Actors.size());
    }
    const FShortVector& scroll = state.Screen.SceneryScroll;
    for (std::size_t i = 0; i < stopped; ++i)
    {
        const FFieldActor& actor = state.Actors[i];
        const FLongVector& was = before[i].Position;
        Check(actor.Position == was ||
              actor.Position ==
                  FLongVector{Add32(was.X, scroll.X), Add32(was.Y, scroll.Y), Add32(was.Z, scroll.Z)});
        if (actor.Attached != 0)
        {
            Check(i < state.ActorScripts.size());
            Check((actor.Flags & FieldActorDrawnBySystem) == 0);
            Check((state.ActorScripts[i].MiscFlags() & 3) == 0);
            Check(actor.Position == was);
        }
        else
        {
            Check(actor.DrawnMatrix == actor.Matrix);
            Check(actor.DrawnPosition == was);
        }
        const std::vector<FShortVector>* list = ActorMimeVertices(state, actor);
        if (list != nullptr && (actor.Flags & (FieldActorNoMapModel | FieldActorDrawnBySystem)) == 0)
            Check(actor.MorphVertices.size() == list->size());
        else
            Check(actor.MorphVertices == before[i].MorphVertices);
    }
    for (std::size_t i = stopped + 1; i < state.Actors.size(); ++i)
        Check(state.Actors[i] == before[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FAttachedModelsFuzzField field = ReadAttachedModelsFuzzInput(data, size);
    FFieldState& state = *field.State;
    if (field.RunEntry)
    {
        const FOptionalError error = LoadActorMimeAnimation(state);
        CheckEntry(state, error);
        if (error)
            return 0;
    }
    if (field.ListsAfterEntry)
        state.MimeAnimations = *field.ListsAfterEntry;
    for (std::int32_t tick = 0; tick < field.Ticks; ++tick)
    {
        const std::vector<FFieldActor> before = state.Actors;
        const FLongVector total = state.Screen.SceneryScrollTotal;
        const FOptionalError error = UpdateAttachedModels(state);
        const FShortVector& scroll = state.Screen.SceneryScroll;
        Check(state.Screen.SceneryScrollTotal ==
              FLongVector{Add32(total.X, scroll.X), Add32(total.Y, scroll.Y), Add32(total.Z, scroll.Z)});
        CheckTick(state, error, before);
        if (error)
            break;
    }
    return 0;
}
