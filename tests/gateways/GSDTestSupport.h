// What the Profibus tests share: the real GSD files of the fixtures, small
// hand-written GSD texts and a library installed for one test.
#pragma once

#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/services/Seam.h"
#include "gateways/profibus/GSDLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tarvix::test {

// Bytes of their values.
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// tests/fixtures/gsd/<name>.
inline QString GSDFixture(const QString& name)
{
    return FixturePath(QStringLiteral("gsd/") + name);
}

inline const QString ModularStationFile = QStringLiteral("si0380a7.gsd");
inline const QString OneModuleFile = QStringLiteral("eurotherm_tc3001_pbslave.gsd");
inline const QString SmallModularFile = QStringLiteral("pyprofibus_dummy_modular.gsd");

// The keywords every slave must carry (so that no missing-entry box
// appears), followed by `rest`.
inline QByteArray SlaveText(const QByteArray& rest = QByteArray())
{
    return "#Profibus_DP\n"
           "Vendor_Name=\"Test Vendor\"\n"
           "Model_Name=\"Test Slave\"\n"
           "Revision=\"1\"\n"
           "Ident_Number=0x1234\n"
           "Protocol_Ident=0\n"
           "Station_Type=0\n"
           "Hardware_Release=\"H1\"\n"
           "Software_Release=\"S1\"\n"
           "Max_Diag_Data_Len=8\n"
           "Min_Slave_Intervall=1\n" +
           rest;
}

// A slave read from a text; raises as the reader does.
inline std::unique_ptr<TGSDFile> ReadGSD(const QByteArray& text, const QString& path = QStringLiteral("/gsd/test.gsd"))
{
    return std::make_unique<TGSDFile>(path, text);
}

// A GSD folder of the test's own whose library is the program's for the
// test; files are written before the library is first asked for.
class TTestGSDFolder
{
public:
    TTestGSDFolder() : FHost(FDir.path()), FInstall(GSDLibrarySeam(), &FHost) {}
    QString Path(const QString& name) const { return FDir.filePath(name); }
    void Write(const QString& name, const QByteArray& text) const { WriteFileBytes(Path(name), text); }
    void CopyFixture(const QString& name) const { QFile::copy(GSDFixture(name), Path(name)); }
    void CopyRealFiles() const
    {
        CopyFixture(ModularStationFile);
        CopyFixture(OneModuleFile);
        CopyFixture(SmallModularFile);
    }
    TGSDLibrary& Library() { return FHost.Library(); }
    std::shared_ptr<const TGSDFile> File(const QString& name)
    {
        for (int i = 0; i < Library().Count(); ++i) {
            if (Library().Files(i)->GetFileName() == name)
                return Library().Files(i);
        }
        return nullptr;
    }

private:
    QTemporaryDir FDir;
    TGSDLibraryHost FHost;
    TScopedInstall<TGSDLibraryHost*> FInstall;
};

} // namespace tarvix::test
