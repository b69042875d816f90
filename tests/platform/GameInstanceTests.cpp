// The stand-ins for the engine's game instance, its subsystems, tickable objects and events.

#include "platform/ApplicationEvents.h"
#include "platform/GameInstance.h"
#include "platform/MulticastDelegate.h"
#include "platform/Tickable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth::Platform
{
namespace
{

using FJournal = std::vector<std::string>;

// A subsystem that writes what happens to it into a journal and asks for the dependencies it is given.
template <int N> class TJournalSubsystem : public UGameInstanceSubsystem
{
  public:
    // The journal is held by reference and is written to even while the instance is being
    // destroyed, so it has to be declared before the instance.
    explicit TJournalSubsystem(FJournal& journal) : Journal(journal) {}

    void Initialize(FSubsystemCollectionBase& collection) override
    {
        // Written before the dependency is asked for, so a dependency's own entries fall between
        // this one and the matching end. The nesting in the journal shows the order of the calls.
        Journal.push_back("begin " + Name());
        if (Dependency)
            Found = Dependency(collection);
        Journal.push_back("end " + Name());
    }
    void Deinitialize() override { Journal.push_back("deinit " + Name()); }

    // The number in the template argument makes each alias a class of its own, which is needed
    // because an instance holds one subsystem per class. The same number names it in the journal.
    static std::string Name() { return "S" + std::to_string(N); }

    FJournal& Journal;
    // Left empty, the subsystem asks for nothing. The tests set it after adding the subsystem,
    // which is in time because it is not called before Init.
    std::function<UGameInstanceSubsystem*(FSubsystemCollectionBase&)> Dependency;
    // Stays null if no dependency was asked for, or if the instance has no subsystem of the class
    // asked for.
    UGameInstanceSubsystem* Found = nullptr;
};
using FFirst = TJournalSubsystem<1>;
using FSecond = TJournalSubsystem<2>;
using FThird = TJournalSubsystem<3>;
using FAbsent = TJournalSubsystem<4>;

TEST(GameInstance, SubsystemsInitialiseTheirDependenciesFirstAndDeinitialiseInReverse)
{
    FJournal journal;
    UGameInstance instance;
    // Added first, but it needs the third, which needs the second.
    FFirst& first = instance.AddSubsystem<FFirst>(journal);
    FSecond& second = instance.AddSubsystem<FSecond>(journal);
    FThird& third = instance.AddSubsystem<FThird>(journal);
    first.Dependency = [](FSubsystemCollectionBase& c) { return c.InitializeDependency<FThird>(); };
    third.Dependency = [](FSubsystemCollectionBase& c) { return c.InitializeDependency<FSecond>(); };
    // The fourth class is not added to this instance. The request gives null, and the second
    // subsystem still completes its initialisation.
    second.Dependency = [](FSubsystemCollectionBase& c) { return c.InitializeDependency<FAbsent>(); };

    instance.Init();
    // Init starts with the first subsystem, which pulls in the third, which pulls in the second.
    // They finish as 2, 3, 1, and each is begun only once although Init also has the other two to
    // go through.
    EXPECT_EQ(journal, (FJournal{"begin S1", "begin S3", "begin S2", "end S2", "end S3", "end S1"}));
    EXPECT_EQ(first.Found, &third);
    EXPECT_EQ(third.Found, &second);
    EXPECT_EQ(second.Found, nullptr) << "a class the instance lacks";
    EXPECT_EQ(instance.GetSubsystem<FFirst>(), &first);
    EXPECT_EQ(instance.GetSubsystem<FAbsent>(), nullptr);
    EXPECT_EQ(first.GetGameInstance(), &instance);

    journal.clear();
    instance.Init(); // nothing is initialised twice
    EXPECT_TRUE(journal.empty());

    instance.Shutdown();
    // The reverse of the order in which they finished, 2, 3, 1, and not of the order in which they
    // were added. A subsystem can thus still use its dependencies while it deinitialises.
    EXPECT_EQ(journal, (FJournal{"deinit S1", "deinit S3", "deinit S2"}));
    EXPECT_EQ(instance.GetSubsystem<FSecond>(), &second) << "subsystems stay until the instance goes";
    journal.clear();
    instance.Shutdown();
    EXPECT_TRUE(journal.empty()) << "nothing is deinitialised twice";
}

// The journal stands outside the inner block so that it can be read after the instance is gone.
TEST(GameInstance, ARingOfDependenciesEndsAndTheInstanceShutsDownWhenItGoes)
{
    FJournal journal;
    {
        UGameInstance instance;
        FFirst& first = instance.AddSubsystem<FFirst>(journal);
        FSecond& second = instance.AddSubsystem<FSecond>(journal);
        first.Dependency = [](FSubsystemCollectionBase& c) { return c.InitializeDependency<FSecond>(); };
        // The first is still inside its Initialize when this request comes. It is handed back
        // without being begun again, which is what ends the ring.
        second.Dependency = [](FSubsystemCollectionBase& c) { return c.InitializeDependency<FFirst>(); };
        EXPECT_EQ(&instance.AddSubsystem<FFirst>(journal), &first) << "one subsystem per class";
        instance.Init();
        EXPECT_EQ(second.Found, &first) << "the one being initialised, as it is";
        EXPECT_EQ(journal, (FJournal{"begin S1", "begin S2", "end S2", "end S1"}));
        journal.clear();
    }
    // No Shutdown was called, so these entries come from the instance's destruction. The second
    // finished first and therefore goes last.
    EXPECT_EQ(journal, (FJournal{"deinit S1", "deinit S2"}));
}

// A subsystem that is also tickable, with its answers set by the test. The instance's Tick has to
// reach it through the tickable base, although it was added as a subsystem.
class FTickingSubsystem : public UGameInstanceSubsystem, public FTickableGameObject
{
  public:
    void Tick(float seconds) override { Ticks.push_back(seconds); }
    bool IsTickable() const override { return Wanted; }
    ETickableTickType GetTickableTickType() const override { return Type; }

    std::vector<float> Ticks;
    // Has a say only under the Conditional type: the cases expect Always to tick without it and
    // Never not to tick despite it.
    bool Wanted = false;
    ETickableTickType Type = ETickableTickType::Conditional;
};

TEST(GameInstance, TicksTheInitialisedTickableSubsystemsThatWantIt)
{
    struct FCase
    {
        ETickableTickType Type;
        bool Wanted;
        bool Ticked;
    };
    const FCase cases[] = {
        {ETickableTickType::Conditional, false, false},
        {ETickableTickType::Conditional, true, true},
        {ETickableTickType::Always, false, true},
        {ETickableTickType::Never, true, false},
    };
    for (const FCase& c : cases)
    {
        // Twice the type plus the flag gives each case a number of its own in a failure message.
        SCOPED_TRACE(static_cast<int>(c.Type) * 2 + c.Wanted);
        UGameInstance instance;
        FTickingSubsystem& ticking = instance.AddSubsystem<FTickingSubsystem>();
        ticking.Type = c.Type;
        ticking.Wanted = c.Wanted;
        instance.Tick(0.5f);
        EXPECT_TRUE(ticking.Ticks.empty()) << "not before it is initialised";
        instance.Init();
        instance.Tick(0.25f);
        // The tick lengths are powers of two, which a float holds exactly, so comparing them for
        // equality is sound. Each of the three ticks has its own length, so a wrong one would
        // show.
        EXPECT_EQ(ticking.Ticks, c.Ticked ? std::vector<float>{0.25f} : std::vector<float>{});
        instance.Shutdown();
        instance.Tick(0.125f);
        EXPECT_EQ(ticking.Ticks.size(), c.Ticked ? 1u : 0u) << "not after it is deinitialised";
    }
}

TEST(MulticastDelegate, CallsItsSubscribersInOrderUntilTheyAreRemoved)
{
    TMulticastDelegate<int> event;
    std::vector<std::string> calls;
    EXPECT_FALSE(event.IsBound());
    FDelegateHandle first = event.Add([&](int n) { calls.push_back("first " + std::to_string(n)); });
    FDelegateHandle second = event.Add([&](int n) { calls.push_back("second " + std::to_string(n)); });
    EXPECT_TRUE(first.IsValid());
    EXPECT_NE(first, second);
    event.Broadcast(1);
    // Removing also empties the handle that is passed in, so a second removal through it finds
    // nothing and returns false.
    EXPECT_TRUE(event.Remove(first));
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(event.Remove(first)) << "an emptied handle names nothing";
    event.Broadcast(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "second 2"}));
    event.Clear();
    EXPECT_FALSE(event.IsBound());
    // This handle was not emptied by Clear, but its subscription is gone, so the removal still
    // returns false.
    EXPECT_FALSE(event.Remove(second));
}

TEST(MulticastDelegate, ASubscriberMayChangeTheSubscriptionsWhileItIsCalled)
{
    FSimpleMulticastDelegate event;
    std::vector<std::string> calls;
    // Both handles are declared ahead of the subscribers because the first one captures them by
    // reference. They get their values when Add returns, before the broadcast reads them.
    FDelegateHandle last;
    FDelegateHandle self;
    // The first removes itself and the last one and adds a new one.
    self = event.Add(
        [&]
        {
            calls.push_back("first");
            // The subscriber removes itself while it is running and goes on to use its captures.
            // The event must keep the callable alive until the call returns.
            event.Remove(self);
            event.Remove(last);
            event.Add([&] { calls.push_back("added"); });
        });
    event.Add([&] { calls.push_back("middle"); });
    last = event.Add([&] { calls.push_back("last"); });
    event.Broadcast();
    // The removed last one is not called although its turn had not yet come, and the added one has
    // to wait for the next broadcast.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "middle"}));
    event.Broadcast();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "middle", "middle", "added"}));
}

TEST(ApplicationEvents, TheBackgroundEventIsOneForTheProcess)
{
    int calls = 0;
    FDelegateHandle handle = ApplicationWillEnterBackground().Add([&calls] { ++calls; });
    ApplicationWillEnterBackground().Broadcast();
    // The event outlives the test while the counter does not, so the subscription must be removed
    // here. A later broadcast would otherwise write to a dead variable.
    ApplicationWillEnterBackground().Remove(handle);
    ApplicationWillEnterBackground().Broadcast();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace Varnoth::Platform
