// What the Profibus master tests share: a gateway unit in a project folder
// of its own, the master configuration the database asks, a list view in
// memory, and a GSD folder with the real files and a hand-made modular
// slave whose modules cover the slot cases. ProfibusGatewayTestSupport.h
// puts the master configuration on a real gateway of a project.
#pragma once

#include "GSDTestSupport.h"
#include "project/ImageTestSupport.h"

#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusModules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvix::test {

class TFakeMasterConfig : public IProfibusMasterConfig
{
public:
    int DPRAMByteCount = 244;
    int Profile = 0;
    int GetDPRAMByteCount() const override { return DPRAMByteCount; }
    int GetBusParameterProfile() const override { return Profile; }
    QString GetGatewayTypeName() const override { return QStringLiteral("240-G"); }
};

// Rows in memory: caption, texts, data.
class TFakeProfibusList : public IProfibusListView
{
public:
    struct TRow
    {
        QString Caption;
        QStringList Texts;
        TProfibusRowData Data;
    };

    QStringList ColumnCaptions() const override
    {
        QStringList captions;
        for (const TProfibusListColumn& column : Columns)
            captions << column.Caption;
        return captions;
    }
    void SetColumns(const QList<TProfibusListColumn>& columns) override
    {
        Columns = columns;
        ++ColumnChanges;
    }
    void Clear() override { Rows.clear(); }
    int AddRow(const QString& caption) override
    {
        Rows.push_back({caption, {}, {}});
        return static_cast<int>(Rows.size()) - 1;
    }
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    void SetRowCaption(int row, const QString& caption) override { Rows.at(std::size_t(row)).Caption = caption; }
    void SetRowTexts(int row, const QStringList& texts) override { Rows.at(std::size_t(row)).Texts = texts; }
    void SetRowData(int row, const TProfibusRowData& data) override { Rows.at(std::size_t(row)).Data = data; }
    TProfibusRowData RowData(int row) const override
    {
        return row >= 0 && row < RowCount() ? Rows[std::size_t(row)].Data : TProfibusRowData();
    }
    const TRow& Row(int row) const { return Rows.at(std::size_t(row)); }
    template <class T> T Data(int row) const
    {
        const T* data = std::get_if<T>(&Rows.at(std::size_t(row)).Data);
        return data != nullptr ? *data : T{};
    }

    QList<TProfibusListColumn> Columns;
    int ColumnChanges = 0;
    std::vector<TRow> Rows;
};

inline constexpr quint16 TestModularIdent = 0x7001;
inline constexpr quint16 BigModulesIdent = 0x7002;
inline constexpr quint16 LongUserPrmIdent = 0x7003;
inline constexpr quint16 CompactIdent = 0x7004;

// A modular slave: slave-level parameters at 3..7 of eight bytes, and
// modules of 4 and 2 input bytes, 4 output bytes, three identifiers, three
// parameter bytes, and a module whose bytes start like another.
inline QByteArray TestModularText()
{
    return SlaveText("Modular_Station=1\nMax_Module=10\nMax_Input_Len=64\nMax_Output_Len=64\nMax_Data_Len=128\n"
                     "Modul_Offset=1\n"
                     "PrmText=1\nText(0)=\"off\"\nText(1)=\"on\"\nText(2)=\"auto\"\nEndPrmText\n"
                     "ExtUserPrmData=1 \"Word\"\nUnsigned16 4660 0-65535\nEndExtUserPrmData\n"
                     "ExtUserPrmData=2 \"Mode\"\nUnsigned8 1 0-2\nPrm_Text_Ref=1\nEndExtUserPrmData\n"
                     "ExtUserPrmData=3 \"Flag\"\nBit(5) 1 0-1\nEndExtUserPrmData\n"
                     "ExtUserPrmData=4 \"Signed\"\nSigned8 -2 -100-100\nEndExtUserPrmData\n"
                     "User_Prm_Data_Len=8\nMax_User_Prm_Data_Len=16\n"
                     "Ext_User_Prm_Data_Const(0)=0x11,0x22,0x33,0x00,0x00,0x0F,0x00,0x00\n"
                     "Ext_User_Prm_Data_Ref(3)=1\nExt_User_Prm_Data_Ref(5)=3\nExt_User_Prm_Data_Ref(6)=4\n"
                     "Ext_User_Prm_Data_Ref(7)=2\n"
                     "Module=\"In4\" 0x13\nEndModule\n"
                     "Module=\"In2\" 0x11\nEndModule\n"
                     "Module=\"Out4\" 0x23\nEndModule\n"
                     "Module=\"Triple\" 0x10,0x20,0x30\nEndModule\n"
                     "Module=\"Param\" 0x10\nExt_Module_Prm_Data_Len=3\nExt_User_Prm_Data_Const(0)=1,2,3\n"
                     "Ext_User_Prm_Data_Ref(1)=2\nEndModule\n"
                     "Module=\"A\" 0x15\nEndModule\n"
                     "Module=\"AB\" 0x15,0x25\nEndModule\n"
                     "Module=\"B\" 0x25\nEndModule\n"
                     "Module=\"A module whose name is longer than 32 characters\" 0x17\nEndModule\n")
        .replace("Ident_Number=0x1234", "Ident_Number=0x7001");
}

// Modules too big for two in one slave: nine identifiers of 15 bytes, and
// 130 parameter bytes.
inline QByteArray BigModulesText()
{
    QByteArray identifiers;
    for (int i = 0; i < 9; ++i) {
        identifiers += i == 0 ? "0x0E" : ",0x0E";
        for (int b = 0; b < 14; ++b)
            identifiers += ",0x00";
    }
    return SlaveText("Modular_Station=1\nMax_Module=10\nMax_Input_Len=64\nMax_Output_Len=64\nMax_Data_Len=128\n"
                     "Module=\"BigCfg\" " +
                     identifiers +
                     "\nEndModule\n"
                     "Module=\"BigPrm\" 0x10\nExt_Module_Prm_Data_Len=130\nEndModule\n")
        .replace("Ident_Number=0x1234", "Ident_Number=0x7002");
}

// User_Prm_Data of 240 bytes: more than a slave record holds.
inline QByteArray LongUserPrmText()
{
    QByteArray bytes;
    for (int i = 0; i < 240; ++i)
        bytes += i == 0 ? "1" : ",1";
    return SlaveText("User_Prm_Data_Len=240\nUser_Prm_Data=" + bytes + "\nModule=\"M\" 0x10\nEndModule\n")
        .replace("Ident_Number=0x1234", "Ident_Number=0x7003");
}

// A compact station: one module of 12 input and 8 output bytes.
inline QByteArray CompactText()
{
    return SlaveText("Sync_Mode_supp=1\nFreeze_Mode_supp=1\nUser_Prm_Data_Len=2\nUser_Prm_Data=0x01,0x02\n"
                     "Module=\"Fixed\" 0x55,0x63\nEndModule\n")
        .replace("Ident_Number=0x1234", "Ident_Number=0x7004");
}

// The GSD folder of the Profibus tests with the real files and the
// hand-made slaves, and what the tests ask of files, slots and records.
class TProfibusFiles
{
protected:
    TProfibusFiles()
    {
        GSD.CopyRealFiles();
        GSD.Write(QStringLiteral("testmod.gsd"), TestModularText());
        GSD.Write(QStringLiteral("big.gsd"), BigModulesText());
        GSD.Write(QStringLiteral("long.gsd"), LongUserPrmText());
        GSD.Write(QStringLiteral("compact.gsd"), CompactText());
    }

    std::shared_ptr<const TGSDFile> File(quint16 ident) { return GSD.Library().FindByIdent(ident); }
    // The module of the file of that name.
    static const TGSDModule& Module(const TGSDFile& file, const QString& name)
    {
        for (const auto& module : file.Modules) {
            if (module->Name == name)
                return *module;
        }
        throw std::runtime_error("no module " + name.toStdString());
    }
    const TGSDModule& TestModule(const QString& name) { return Module(*File(TestModularIdent), name); }
    // Slot i's name, addresses and continuation flag, for comparisons.
    static QStringList SlotTexts(const TModuleIdentifiers& identifiers)
    {
        QStringList texts;
        for (int i = 0; i < identifiers.Count(); ++i) {
            const TModule& slot = identifiers.Slot(i);
            texts << QStringLiteral("%1%2 in %3 out %4")
                         .arg(slot.IsContinuation() ? QStringLiteral("+") : QString(), slot.GetName(),
                              slot.InputAddressText(), slot.OutputAddressText());
        }
        return texts;
    }
    static QByteArray SlaveBytes(const TProfibusDatabaseEntry& slave)
    {
        QByteArray bytes;
        for (int n = 0; n < ProfibusSlave::RecordSize; ++n)
            bytes.append(static_cast<char>(slave.GetRecordByte(n)));
        return bytes;
    }

    TTestGSDFolder GSD;
};

// A database on its own: a gateway in memory and the master configuration
// it asks.
class TProfibusTest : public TImageTest, public TProfibusFiles
{
protected:
    TProfibusTest()
    {
        Unit.AddressWord = 5;
        Map.Unit = &Unit;
    }

    std::unique_ptr<TProfibusDatabase> Open(bool noLoad = false)
    {
        return std::make_unique<TProfibusDatabase>(&Map, noLoad, &Master);
    }

    TFakeMap Map;
    TFakeMasterConfig Master;
};

} // namespace tarvix::test
