// Shared pieces of the fuzz targets.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The fuzzer's bytes as a byte array (a deep copy: the input buffer is the
// fuzzer's own and ends exactly at its size, which is what ASan checks).
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A scratch folder that lives as long as the fuzzing process.
inline const QDir& ScratchDir()
{
    static QTemporaryDir dir;
    static const QDir path(dir.path());
    return path;
}

// Writes the bytes into a file of the scratch folder and answers its path.
inline QString WriteScratchFile(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = ScratchDir().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

// Some parsers use Qt services that want an application object. It lives
// until the process ends and is never destroyed: at exit Qt's own statics
// may already be gone.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Aborts with `what` when an invariant of the target does not hold, so that
// the fuzzer keeps the input as a finding.
inline void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fuzz
