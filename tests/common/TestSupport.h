// Small helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <functional>

namespace tarvix::test {

// Path of a file under tests/fixtures.
QString FixturePath(const QString& relative);
// The folders of the build the tests run against: tests/fixtures, the
// program's folder (build/bin) and its Drivers folder. Only this file's
// source names them, so that every other test source compiles alike in any
// checkout.
QString TestFixturesDir();
QString TestBinDir();
QString TestDriversDir();
QByteArray ReadFileBytes(const QString& path);
// Copies every file of the folder (sub-folders too) into `target`, made
// writable; false when one could not be copied.
bool CopyFolder(const QString& folder, const QString& target);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// Switches the C and Qt default locale for the lifetime of the object (e.g.
// "de_DE.UTF-8", whose decimal separator is a comma); `Active()` is false
// when the machine lacks that locale.
class TScopedLocale
{
public:
    explicit TScopedLocale(const char* name);
    ~TScopedLocale();
    bool Active() const { return FActive; }

private:
    QByteArray FPrevious;
    bool FActive = false;
};

// Lets files grow no further than `bytes` for the lifetime of the object, as
// a full disk does: writes beyond it fail (the size-limit signal is ignored).
// `Active()` is false when the limit could not be set.
class TScopedFileSizeLimit
{
public:
    explicit TScopedFileSizeLimit(long long bytes);
    ~TScopedFileSizeLimit();
    TScopedFileSizeLimit(const TScopedFileSizeLimit&) = delete;
    TScopedFileSizeLimit& operator=(const TScopedFileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    struct TSaved;
    TSaved* FSaved;
    bool FActive = false;
};

// Makes the nth project write from now (1: the next) fail with errno
// `error`, as a full disk refuses it, for the lifetime of the object; a
// failure not reached by then is cleared.
class TScopedWriteFailure
{
public:
    explicit TScopedWriteFailure(int nth, int error = ENOSPC);
    ~TScopedWriteFailure();
    TScopedWriteFailure(const TScopedWriteFailure&) = delete;
    TScopedWriteFailure& operator=(const TScopedWriteFailure&) = delete;
};

// Lets window events through until the predicate holds or `ms` milliseconds
// have passed; answers the predicate's last value. Every wait of a GUI test
// goes through here.
bool WaitUntil(const std::function<bool()>& predicate, int ms = 5000);

} // namespace tarvix::test
