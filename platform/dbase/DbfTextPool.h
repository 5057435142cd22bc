// Short texts kept for the life of the process, one copy of each, so that
// a text read from a table can be handed out as a QString that owns nothing.
//
// A QString normally shares reference-counted data: making, copying and
// destroying one is an atomic operation each. A QString whose data pointer
// is null (the form QStringLiteral makes) refers to characters it does not
// own and copies and destroys without any. The characters of a pooled text
// are written once, before any QString refers to them, never change, never
// move and are never freed, so such a QString may be copied, passed to any
// thread and outlive the table it came from; a change to it copies the
// characters first, as for any literal. Each text is followed by a NUL.
//
// Bounded: a pool keeps texts of at most MaxLength UTF-16 units, at most
// MaxTexts of them and at most ArenaChars units in all (1 MiB of text and
// at most 1 MiB of index, like a string table that lives as long as the
// process); past that it refuses and the caller keeps its own copy.
//
// Each thread interns into a pool of its own (no lock on the way); when the
// thread ends its pool goes back to a common list and the next thread that
// needs one takes it, so there are at most as many pools as threads alive at
// once. Pools are never freed.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TDbfTextPool
{
public:
    static constexpr qsizetype MaxLength = 64;
    static constexpr int MaxTexts = 64 * 1024;
    static constexpr qsizetype ArenaChars = 512 * 1024;

    // A pool with smaller bounds (tests); the pools of the threads take the
    // ones above.
    explicit TDbfTextPool(qsizetype maxLength = MaxLength, int maxTexts = MaxTexts, qsizetype arenaChars = ArenaChars);
    TDbfTextPool(const TDbfTextPool&) = delete;
    TDbfTextPool& operator=(const TDbfTextPool&) = delete;

    // The pooled copy of the `size` units at `text` (the same one for equal
    // texts), NUL-terminated; null when the text is empty or too long or the
    // pool is full.
    const char16_t* Intern(const char16_t* text, qsizetype size);
    // How many texts the pool keeps.
    int Count() const { return FCount; }

    // Intern in the calling thread's pool (null also when the thread is
    // ending and has given its pool back).
    static const char16_t* InternHere(const char16_t* text, qsizetype size);
    // The text of a pooled copy, owning nothing.
    static QString Text(const char16_t* pooled, qsizetype size)
    {
        return QString(QString::DataPointer(nullptr, const_cast<char16_t*>(pooled), size));
    }
    // Whether `text` refers to the characters of some pool (tests, checks).
    static bool Holds(const QString& text);
    // How many pools the threads have made so far.
    static int PoolCount();

    // While an object of this class lives, the calling thread interns into
    // `pool` (tests: a pool with small bounds).
    class TScopedInstall
    {
    public:
        explicit TScopedInstall(TDbfTextPool& pool);
        ~TScopedInstall();
        TScopedInstall(const TScopedInstall&) = delete;
        TScopedInstall& operator=(const TScopedInstall&) = delete;

    private:
        TDbfTextPool* FPrevious;
    };

private:
    bool Contains(const char16_t* pooled) const
    {
        return pooled >= FArena.get() && pooled < FArena.get() + FArenaChars;
    }
    void Grow();

    qsizetype FMaxLength;
    int FMaxTexts;
    qsizetype FArenaChars;
    // Each text as its length, its units and a NUL.
    std::unique_ptr<char16_t[]> FArena;
    qsizetype FUsed = 0;
    int FCount = 0;
    // Open addressing: a text's hash (high half) and its place in the arena
    // plus one (low half); zero is an empty entry.
    std::vector<std::uint64_t> FEntries;
};
