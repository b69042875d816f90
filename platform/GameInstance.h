#pragma once

// The game instance and its subsystems, as the engine keeps them: one object per subsystem class, made
// when the instance is made and living as long as it does. Init initialises them; a subsystem whose
// Initialize needs another asks the collection it is given for it (InitializeDependency), which
// initialises that one first, so every subsystem finds its dependencies ready whatever order the
// instance reaches them in. Shutdown deinitialises them in the reverse order of their initialisation,
// so a subsystem still finds its dependencies in its Deinitialize. Tick ticks those that are tickable.
//
// Here the program (or a test) names the subsystem classes of its instance with AddSubsystem before
// Init, where the engine would find every subsystem class that the executable holds.

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Varnoth::Platform
{

class UGameInstance;
class FSubsystemCollectionBase;

class UGameInstanceSubsystem
{
  public:
    virtual ~UGameInstanceSubsystem() = default;

    virtual void Initialize(FSubsystemCollectionBase& collection);
    virtual void Deinitialize();

    // The instance that holds the subsystem.
    UGameInstance* GetGameInstance() const noexcept { return Owner; }

  private:
    friend class UGameInstance;
    UGameInstance* Owner = nullptr;
};

// What a subsystem's Initialize is given.
class FSubsystemCollectionBase
{
  public:
    // The instance's subsystem of exactly that class, initialised first when it is not yet; null when the
    // instance has none. (A subsystem that is being initialised, in a ring of dependencies, is returned
    // as it is.)
    template <class T> T* InitializeDependency()
    {
        return static_cast<T*>(InitializeDependency(std::type_index(typeid(T))));
    }
    UGameInstanceSubsystem* InitializeDependency(std::type_index type);

  private:
    friend class UGameInstance;
    explicit FSubsystemCollectionBase(UGameInstance& instance) : Instance(instance) {}
    UGameInstance& Instance;
};

class UGameInstance
{
  public:
    UGameInstance() = default;
    // Shuts down first when that has not happened yet.
    ~UGameInstance();
    UGameInstance(const UGameInstance&) = delete;
    UGameInstance& operator=(const UGameInstance&) = delete;

    // Adds the subsystem of a class, before Init; one per class (a second of the same class is ignored
    // and the first returned).
    template <class T, class... TArgs> T& AddSubsystem(TArgs&&... arguments)
    {
        if (T* existing = GetSubsystem<T>())
            return *existing;
        auto subsystem = std::make_unique<T>(std::forward<TArgs>(arguments)...);
        T& added = *subsystem;
        Add(std::type_index(typeid(T)), std::move(subsystem));
        return added;
    }

    // The subsystem of exactly that class, or null when the instance has none.
    template <class T> T* GetSubsystem() const { return static_cast<T*>(Find(std::type_index(typeid(T)))); }

    // Initialises every subsystem not initialised yet, in the order they were added, each after the
    // dependencies it asks for.
    void Init();
    // Deinitialises the initialised subsystems, the last initialised first. The subsystems stay (their
    // accessors still answer) until the instance goes.
    void Shutdown();
    // Ticks each initialised subsystem that is a tickable object and wants a tick now, in the order of
    // initialisation.
    void Tick(float deltaSeconds);

  private:
    friend class FSubsystemCollectionBase;

    enum class EState
    {
        Made,
        Initializing,
        Initialized,
        Deinitialized,
    };
    struct FSlot
    {
        std::type_index Type;
        std::unique_ptr<UGameInstanceSubsystem> Subsystem;
        EState State = EState::Made;
    };

    void Add(std::type_index type, std::unique_ptr<UGameInstanceSubsystem> subsystem);
    UGameInstanceSubsystem* Find(std::type_index type) const;
    FSlot* FindSlot(std::type_index type);
    void InitializeSlot(FSlot& slot);

    std::vector<FSlot> Slots;
    std::vector<UGameInstanceSubsystem*> Initialized;
};

} // namespace Varnoth::Platform
