// How a later subsystem plugs into an earlier one.
//
// An earlier subsystem that must call something a later one provides
// declares a seam: one value of a type it chooses (an interface pointer, a
// factory function, a struct of callbacks), with a default that does what the
// earlier subsystem can do on its own (a quiet prompt, a windowless progress
// display, no module link). A factory chosen by a text (model text → unit
// class, class name → view class) is a registry instead: one value per key.
//
// Both are filled in one place, the program's composition root in app/, which
// calls one registration function per subsystem folder in the subsystem order
// (RegisterFoundationServices, RegisterProjectServices, ...). Every install
// goes through a TServiceScope, which undoes what it installed, in reverse
// order, when it ends: the program keeps its scope until it exits, a test
// keeps its own for the test. A single install for a test is TScopedInstall
// or TScopedRegistration. Nothing registers itself while files initialise.
//
// Everything here runs in the window thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// One value the program installs. Each seam is reached through a function
// that answers it (PromptSeam(), ProgressSeam(), ...), so that it exists
// before anyone installs into it.
template <class T> class TSeam
{
public:
    TSeam() = default;
    explicit TSeam(T fallback) : FValue(std::move(fallback)) {}
    TSeam(const TSeam&) = delete;
    TSeam& operator=(const TSeam&) = delete;

    const T& Get() const { return FValue; }
    // Installs the value and answers the one it replaces.
    T Install(T value)
    {
        ++FGeneration;
        return std::exchange(FValue, std::move(value));
    }
    // Counts the installs, so that a user that derives state from the value
    // can tell that it changed.
    quint64 Generation() const { return FGeneration; }

private:
    T FValue{};
    quint64 FGeneration = 0;
};

// Installs a value for the lifetime of the object and puts the previous one
// back afterwards.
template <class T> class TScopedInstall
{
public:
    TScopedInstall(TSeam<T>& seam, std::type_identity_t<T> value)
        : FSeam(seam), FPrevious(seam.Install(std::move(value)))
    {}
    ~TScopedInstall() { FSeam.Install(std::move(FPrevious)); }
    TScopedInstall(const TScopedInstall&) = delete;
    TScopedInstall& operator=(const TScopedInstall&) = delete;

private:
    TSeam<T>& FSeam;
    T FPrevious;
};

// Values by key. Text keys are compared as the registry's key rule gives them
// (see TRegistry::Normalise); other keys exactly.
template <class T, class Key = QString> class TRegistry
{
public:
    // Maps a text key to the form it is stored and looked up under (for
    // example trimmed and upper-cased); none keeps keys as they are.
    using TKeyRule = std::function<Key(const Key&)>;

    TRegistry() = default;
    explicit TRegistry(TKeyRule keyRule) : FKeyRule(std::move(keyRule)) {}
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    Key Normalise(const Key& key) const { return FKeyRule ? FKeyRule(key) : key; }

    // Registers the value under the key; answers the one it replaces, if any.
    std::optional<T> Register(const Key& key, T value)
    {
        std::optional<T> previous = Take(key);
        FEntries.emplace(Normalise(key), std::move(value));
        ++FGeneration;
        return previous;
    }
    // Removes the key's value and answers it, if any.
    std::optional<T> Take(const Key& key)
    {
        const auto found = FEntries.find(Normalise(key));
        if (found == FEntries.end())
            return std::nullopt;
        std::optional<T> value(std::move(found->second));
        FEntries.erase(found);
        ++FGeneration;
        return value;
    }
    // The key's value; nullptr when none is registered.
    const T* Find(const Key& key) const
    {
        const auto found = FEntries.find(Normalise(key));
        return found == FEntries.end() ? nullptr : &found->second;
    }
    // The key's value, or `fallback` when none is registered.
    T Value(const Key& key, T fallback = T{}) const
    {
        const T* value = Find(key);
        return value ? *value : std::move(fallback);
    }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }
    bool IsEmpty() const { return FEntries.empty(); }
    // Counts the changes of the entries (registered, taken): what a reader
    // found holds while the count stays.
    quint64 Generation() const { return FGeneration; }
    // The keys in their stored form, in their sort order.
    QList<Key> Keys() const
    {
        QList<Key> keys;
        for (const auto& entry : FEntries)
            keys.append(entry.first);
        return keys;
    }

private:
    TKeyRule FKeyRule;
    std::map<Key, T> FEntries;
    quint64 FGeneration = 0;
};

// Registers a value for the lifetime of the object; afterwards the key has
// its previous value again, or none.
template <class T, class Key> class TScopedRegistration
{
public:
    TScopedRegistration(TRegistry<T, Key>& registry, std::type_identity_t<Key> key, std::type_identity_t<T> value)
        : FRegistry(registry), FKey(std::move(key)), FPrevious(registry.Register(FKey, std::move(value)))
    {}
    ~TScopedRegistration()
    {
        if (FPrevious)
            FRegistry.Register(FKey, std::move(*FPrevious));
        else
            FRegistry.Take(FKey);
    }
    TScopedRegistration(const TScopedRegistration&) = delete;
    TScopedRegistration& operator=(const TScopedRegistration&) = delete;

private:
    TRegistry<T, Key>& FRegistry;
    Key FKey;
    std::optional<T> FPrevious;
};

// The installs of one scope: the program's (kept by the composition root
// until the program ends) or a test's. It owns the service objects made for
// it, and when it ends it undoes its installs in reverse order, then frees
// those objects.
class TServiceScope
{
public:
    TServiceScope() = default;
    ~TServiceScope();
    TServiceScope(const TServiceScope&) = delete;
    TServiceScope& operator=(const TServiceScope&) = delete;

    template <class T> void Install(TSeam<T>& seam, std::type_identity_t<T> value)
    {
        FUndo.push_back(
            [&seam, previous = seam.Install(std::move(value))]() mutable { seam.Install(std::move(previous)); });
    }

    template <class T, class Key>
    void Register(TRegistry<T, Key>& registry, std::type_identity_t<Key> key, std::type_identity_t<T> value)
    {
        std::optional<T> previous = registry.Register(key, std::move(value));
        FUndo.push_back([&registry, key = std::move(key), previous = std::move(previous)]() mutable {
            if (previous)
                registry.Register(key, std::move(*previous));
            else
                registry.Take(key);
        });
    }

    // A service object that lives as long as the scope (a prompt, the
    // dialogs of the main window); answers it.
    template <class T, class... Args> T& Make(Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        T& reference = *object;
        FObjects.push_back(std::move(object));
        return reference;
    }

    // Something to run when the scope ends, in the same reverse order as the
    // installs (for a service that has its own install call).
    void AtEnd(std::function<void()> undo) { FUndo.push_back(std::move(undo)); }

    // Each registration function names its subsystem folder here first, so
    // that the order of the composition root can be checked.
    void BeginSubsystem(const QString& folder) { FSubsystems.append(folder); }
    const QStringList& Subsystems() const { return FSubsystems; }

private:
    std::vector<std::function<void()>> FUndo;
    std::vector<std::shared_ptr<void>> FObjects;
    QStringList FSubsystems;
};

// Text keys as the registries of model texts and table names compare them:
// trimmed and upper-cased.
QString NormalisedRegistryKey(const QString& key);
