// Shared pieces of the fuzz targets.
#pragma once

#include "foundation/services/Prompt.h"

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

// Installs, for the whole run, a prompt that shows nothing: a parser's error
// boxes would only fill the fuzzer's output. Questions get their first
// button, inputs are cancelled.
inline void InstallSilentPrompt()
{
    class TSilentPrompt final : public IPrompt
    {
    public:
        int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons buttons) override
        {
            return (buttons & mbYes) != 0 ? mrYes : (buttons & mbOK) != 0 ? mrOk : mrCancel;
        }
        void ShowMessage(const QString&) override {}
        bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
        bool OpenFileDialog(const TFileDialogOptions&, QString&) override { return false; }
        bool SaveFileDialog(const TFileDialogOptions&, QString&) override { return false; }
        bool SelectFolder(const QString&, QString&) override { return false; }
    };
    static TSilentPrompt prompt;
    PromptSeam().Install(&prompt);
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
