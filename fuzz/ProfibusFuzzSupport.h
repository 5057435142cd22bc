// What the Profibus fuzz targets share: a gateway at unit address 5 in the
// scratch folder, its master configuration, and a GSD library of one modular
// slave (ident 0x7001) installed once.
#pragma once

#include "fuzz/FuzzSupport.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusDatabase.h"

#include <QFile>

namespace fuzz {

// A modular slave with parameters, modules of one and of several
// identifiers, parameter bytes and a long name.
inline const char* const SlaveGSD = "#Profibus_DP\n"
                                    "Vendor_Name=\"V\"\nModel_Name=\"M\"\nRevision=\"1\"\nIdent_Number=0x7001\n"
                                    "Protocol_Ident=0\nStation_Type=0\nHardware_Release=\"H\"\nSoftware_Release=\"S\"\n"
                                    "Max_Diag_Data_Len=8\nMin_Slave_Intervall=1\n"
                                    "Modular_Station=1\nMax_Module=20\nMax_Input_Len=64\nMax_Output_Len=64\n"
                                    "Max_Data_Len=128\nModul_Offset=1\n"
                                    "PrmText=1\nText(0)=\"off\"\nText(1)=\"on\"\nEndPrmText\n"
                                    "ExtUserPrmData=1 \"Word\"\nUnsigned16 4660 0-65535\nEndExtUserPrmData\n"
                                    "ExtUserPrmData=2 \"Mode\"\nBit(1) 1 0-1\nPrm_Text_Ref=1\nEndExtUserPrmData\n"
                                    "User_Prm_Data_Len=4\nMax_User_Prm_Data_Len=8\n"
                                    "Ext_User_Prm_Data_Const(0)=0x01,0x02,0x03,0x04\n"
                                    "Ext_User_Prm_Data_Ref(0)=1\nExt_User_Prm_Data_Ref(3)=2\n"
                                    "Module=\"In4\" 0x13\nEndModule\n"
                                    "Module=\"Pair\" 0x15,0x25\nEndModule\n"
                                    "Module=\"Special\" 0xC1,0x01,0x02,0xAA\nEndModule\n"
                                    "Module=\"Param\" 0x10\nExt_Module_Prm_Data_Len=2\nExt_User_Prm_Data_Ref(0)=1\n"
                                    "EndModule\n"
                                    "Module=\"A module whose name is longer than 32 characters\" 0x20\nEndModule\n";

// The read target deletes PMCfg005.bin and PMLst005.bin by name before each input, so the address
// 5 here and those names must change together.
class TUnit : public IUserConfigUnit
{
public:
    quint16 GetAddressWord() const override { return 5; }
    bool Is240G() const override { return true; }
    QString GetTypeSection() const override { return QStringLiteral("240G"); }
    // QDir::path() carries no trailing separator, so one is added to make the result a folder
    // prefix.
    QString GetProjectFolder() const override { return ScratchDir().path() + QLatin1Char('/'); }
};

class TMap : public IUserConfigMap
{
public:
    // The pointer is to the map's own member, so it is valid only while the map lives and must not
    // be deleted.
    IUserConfigUnit* GetGatewayUnit() const override { return &Unit; }
    IModuleLink* GetSerialLink() const override { return Link; }
    bool CheckRegisterControl(QString&, int, int) override { return false; }
    int GetSelectedLocationUsage() const override { return -1; }
    // Mutable because the const GetGatewayUnit() hands out a non-const pointer to it.
    mutable TUnit Unit;
    // Borrowed, not owned. The read target keeps its map static but its link on the stack, so it
    // sets this back to null on both ways out; otherwise the next input would start with a
    // dangling pointer.
    IModuleLink* Link = nullptr;
};

class TMaster : public IProfibusMasterConfig
{
public:
    int GetDPRAMByteCount() const override { return 64; }
    int GetBusParameterProfile() const override { return 0; }
    QString GetGatewayTypeName() const override { return QStringLiteral("240-G"); }
};

// The bytes of every slave record, in order.
inline QList<QByteArray> SlaveRecords(const TProfibusDatabase& database)
{
    QList<QByteArray> records;
    // Entry n is slave n, so comparing two lists with == checks the count, the order and the bytes
    // together; two differing slaves that swap places compare unequal.
    for (int n = 0; n < database.SlaveCount(); ++n)
        records << database.GetSlave(n)->GetBytes();
    return records;
}

// Installs the library of the slave's file (once) and answers it.
inline TGSDLibraryHost& InstallProfibusLibrary()
{
    // The lambda runs on the first call only, so the file is written once per process and later
    // inputs reuse the same host.
    static TGSDLibraryHost* host = [] {
        EnsureCoreApplication();
        InstallSilentPrompt();
        // The result can be ignored: if the folder is missing, the open below fails and aborts.
        ScratchDir().mkdir(QStringLiteral("GSD"));
        QFile gsd(ScratchDir().filePath(QStringLiteral("GSD/slave.gsd")));
        if (!gsd.open(QIODevice::WriteOnly) || gsd.write(SlaveGSD) < 0)
            abort();
        // Closing flushes QFile's buffer, so the whole text is on disk before the host is given
        // the folder. The destructor would run only after that.
        gsd.close();
        auto* made = new TGSDLibraryHost(ScratchDir().filePath(QStringLiteral("GSD")));
        GSDLibrarySeam().Install(made);
        return made;
    }();
    (void)host->Library();
    return *host;
}

} // namespace fuzz
