// Bus parameters of the master record: defaults per baud rate, the target
// rotation time, the watchdog and Data_Control_Time.
#include "ProfibusTestSupport.h"

#include "gateways/images/WireBytes.h"
#include "gateways/profibus/ProfibusGSDChange.h"

#include <gtest/gtest.h>

using namespace tarvix::test;
using namespace ProfibusMaster;

namespace {

class ProfibusBusParameters : public TProfibusTest
{
protected:
    ProfibusBusParameters() : Database(Open()) {}
    void UseBaudRate(int code)
    {
        Database->SetBaudRate(code);
        Database->CalcBusParameters();
    }
    // The watchdog of a stored Ttr at 9.6 kbit/s with one retry.
    void WatchdogOf(quint32 ttr)
    {
        Database->SetBaudRate(0);
        Database->SetMasterByte(MaxRetryLimit, 1);
        SetHeaderWireLong(*Database, Ttr, ttr);
        Database->CalcWatchdog();
    }

    std::unique_ptr<TProfibusDatabase> Database;
};

TEST_F(ProfibusBusParameters, SingleMasterDefaultsAndTheTargetRotationTimeOfEveryBaudRate)
{
    struct TCase
    {
        int Code;
        int Tsl, MaxTsdr, Tset, Tqui, Retries, Constant;
    } cases[] = {
        {0, 100, 60, 1, 0, 1, 317},   {1, 100, 60, 1, 0, 1, 317},  {2, 100, 60, 1, 0, 1, 317},
        {3, 100, 60, 1, 0, 1, 317},   {4, 200, 100, 1, 0, 1, 417}, {6, 300, 150, 1, 0, 1, 517},
        {7, 400, 250, 4, 3, 2, 657},  {8, 600, 450, 8, 6, 3, 901}, {9, 1000, 800, 16, 9, 4, 1361},
        {11, 640, 400, 1, 0, 1, 857},
    };
    for (const TCase& c : cases) {
        Database->SetMasterWord(MinTsdr, 99);
        UseBaudRate(c.Code);
        EXPECT_EQ(Database->GetMasterWord(Tsl), c.Tsl) << c.Code;
        EXPECT_EQ(Database->GetMasterWord(MaxTsdr), c.MaxTsdr) << c.Code;
        EXPECT_EQ(Database->GetMasterByte(Tset), c.Tset) << c.Code;
        EXPECT_EQ(Database->GetMasterByte(Tqui), c.Tqui) << c.Code;
        EXPECT_EQ(Database->GetMasterByte(MaxRetryLimit), c.Retries) << c.Code;
        EXPECT_EQ(Database->GetMasterWord(MinTsdr), 11) << c.Code;
        const int tid1 = 35 + 2 * c.Tset + c.Tqui;
        EXPECT_EQ(Database->GetMasterWord(TId1), tid1) << c.Code;
        EXPECT_EQ(Database->GetMasterWord(TId2), c.MaxTsdr) << c.Code;
        EXPECT_EQ(Database->GetTtr(), quint32((tid1 + c.Tsl + 5610) * (c.Retries + 1) + c.Constant)) << c.Code;
    }
}

TEST_F(ProfibusBusParameters, WatchdogAndDataControlTime)
{
    struct TCase
    {
        int Code;
        quint32 Ttr;
        quint8 Fact1, Fact2;
        int DataControlTime;
        double TargetRotationMs;
    } cases[] = {
        {6, 12411, 2, 1, 12, 8.274},
        {9, 34791, 3, 1, 18, 2.89925}, // 10 ms added at 12 Mbit/s
        {0, 11811, 247, 1, 1482, 1230.3125},
    };
    for (const TCase& c : cases) {
        UseBaudRate(c.Code);
        EXPECT_EQ(Database->GetTtr(), c.Ttr) << c.Code;
        EXPECT_NEAR(Database->GetTargetRotationMs(), c.TargetRotationMs, 1e-9) << c.Code;
        EXPECT_EQ(Database->GetWDFact1(), c.Fact1) << c.Code;
        EXPECT_EQ(Database->GetWDFact2(), c.Fact2) << c.Code;
        EXPECT_EQ(Database->GetMasterWord(DataControlTime), c.DataControlTime) << c.Code;
        EXPECT_DOUBLE_EQ(Database->GetWatchdogMs(), 10.0 * c.Fact1 * c.Fact2) << c.Code;
    }
    UseBaudRate(6);
    EXPECT_EQ(Database->GetWatchdogValue(), 30000) << "20 ms in bit times at 1.5 Mbit/s";
}

TEST_F(ProfibusBusParameters, LongWatchdogsTakeTwoFactors)
{
    WatchdogOf(14352); // 2990 ms: 300 units
    EXPECT_EQ(Database->GetWDFact1(), 150);
    EXPECT_EQ(Database->GetWDFact2(), 2);
    WatchdogOf(12288); // 2560 ms: 257 units, a prime
    EXPECT_EQ(Database->GetWDFact1(), 128);
    EXPECT_EQ(Database->GetWDFact2(), 2);
    EXPECT_DOUBLE_EQ(Database->GetWatchdogMs(), 2570.0);
}

TEST_F(ProfibusBusParameters, AWatchdogTooLongForTwoFactorsLeavesTheSlavesFactors)
{
    TProfibusDatabaseEntry& slave = *Database->GetSlave(Database->AddSlave(-1, File(0x4224)));
    const quint32 ttr = Database->GetTtr();
    const quint16 dataControlTime = Database->GetMasterWord(DataControlTime);
    const double watchdogMs = Database->GetWatchdogMs();
    Master.Profile = 1;
    Database->SetBaudRate(0);
    Database->SetMasterWord(Tsl, 65535);
    Database->SetMasterByte(MaxRetryLimit, 255);
    try {
        Database->CalcBusParameters();
        ADD_FAILURE() << "the watchdog does not fit";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to calculate Watchdog Timeout - parameter cannot be set."));
    }
    // The record keeps the Ttr it had, and what follows from it.
    EXPECT_EQ(Database->GetTtr(), ttr);
    EXPECT_EQ(Database->GetMasterWord(DataControlTime), dataControlTime);
    EXPECT_EQ(Database->GetWatchdogMs(), watchdogMs);
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::WDFact1), 2);
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::WDFact2), 1);
}

TEST_F(ProfibusBusParameters, UserDefinedValuesStayAcrossABaudRateChange)
{
    Master.Profile = 2;
    Database->SetMasterWord(Tsl, 123);
    Database->SetMasterWord(MaxTsdr, 77);
    Database->SetMasterByte(Tset, 5);
    Database->SetMasterByte(Tqui, 2);
    Database->SetMasterByte(MaxRetryLimit, 3);
    UseBaudRate(9);
    EXPECT_EQ(Database->GetMasterWord(Tsl), 123);
    EXPECT_EQ(Database->GetMasterWord(MaxTsdr), 77);
    EXPECT_EQ(Database->GetMasterByte(Tset), 5);
    EXPECT_EQ(Database->GetMasterByte(Tqui), 2);
    EXPECT_EQ(Database->GetMasterByte(MaxRetryLimit), 3);
    EXPECT_EQ(Database->GetMasterWord(TId1), 35 + 10 + 2);
    EXPECT_EQ(Database->GetMasterWord(TId2), 77);
    EXPECT_EQ(Database->GetTtr(), quint32((47 + 123 + 5610) * 4 + 2000));
}

TEST_F(ProfibusBusParameters, EverySlaveAddsItsTimesAndItsModulesData)
{
    TProfibusDatabaseEntry& slave = *Database->GetSlave(Database->AddSlave(-1, File(TestModularIdent)));
    slave.Slots().AddModule(*File(TestModularIdent)->Modules.front());
    TModule& slot = slave.Slots().Slot(0);
    slot.MarkUsage(false, true, true);
    slot.UniversalIdentifier()->DefineUniversal(
        {TUniversalDefinition::OutputAndInput, 4, false, false, 2, false, false, {}});
    slot.MarkUsage(true, true, true);
    slave.Slots().Rebuild();
    Database->CalcBusParameters();
    // 150 + 1 + 0 + 300 + 11 x 4 + 22 x 2 + 333 with MaxTsdr_1.5M = 0.
    EXPECT_EQ(Database->GetTtr(), 12411u + 872u);
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::WDFact1), Database->GetWDFact1());

    // The master's Min_Slave_Interval takes the largest of the GSD files and
    // is never lowered here.
    const int dummy = Database->AddSlave(-1, File(0x4224));
    EXPECT_EQ(Database->GetMasterWord(MinSlaveInterval), 10);
    Database->DeleteSlave(dummy);
    EXPECT_EQ(Database->GetMasterWord(MinSlaveInterval), 10);
    // A slave without GSD file adds nothing.
    Database->AddSlave(-1, nullptr);
    EXPECT_EQ(Database->GetTtr(), 12411u + 872u);
}

TEST_F(ProfibusBusParameters, BaudRateCodes)
{
    const std::pair<int, qint64> rates[] = {{0, 9600},    {1, 19200},   {2, 93750},   {3, 187500},   {4, 500000},
                                            {6, 1500000}, {7, 3000000}, {8, 6000000}, {9, 12000000}, {11, 45450}};
    for (const auto& [code, rate] : rates)
        EXPECT_EQ(TProfibusDatabase::BaudRateValue(code), rate) << code;
    for (const int code : {5, 10, 12, 255}) {
        try {
            TProfibusDatabase::BaudRateValue(code);
            ADD_FAILURE() << code;
        } catch (const EUserConfigError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid Baud Rate.")) << code;
        }
    }
    Database->SetBaudRate(5);
    EXPECT_THROW(Database->CalcBusParameters(), EUserConfigError);
}

TEST_F(ProfibusBusParameters, AReopenedDatabaseComputesItsWatchdogFromTheStoredTtr)
{
    UseBaudRate(9);
    Database.reset();
    Database = Open();
    EXPECT_EQ(Database->GetTtr(), 34791u);
    EXPECT_EQ(Database->GetWDFact1(), 3);
    EXPECT_DOUBLE_EQ(Database->GetWatchdogMs(), 30.0);
}

// A change of the GSD library gives the slaves of every master the files
// the library now has for them, and each master's target rotation time
// follows; when one master's watchdog cannot take its slave's new share,
// every master is as it was before: its slave's file and slots, its record,
// its slave's factors, its modified flag. So it is after a change that went
// through is taken back.
TEST_F(ProfibusBusParameters, AGSDLibraryChangeMovesTheSlavesOfEveryMasterOrNone)
{
    // A second master, "User Defined" at 9.6 kbit/s with 29 retries: it
    // carries no slave of 65535 bit times' MaxTsdr_9.6.
    TFakeUnit otherUnit = Unit;
    otherUnit.AddressWord = 6;
    TFakeMap otherMap;
    otherMap.Unit = &otherUnit;
    TFakeMasterConfig otherMaster;
    otherMaster.Profile = 1;
    TProfibusDatabase other(&otherMap, true, &otherMaster);
    other.SetBaudRate(0);
    other.SetMasterByte(MaxRetryLimit, 29);
    ASSERT_EQ(other.GetMasterWord(Tsl), 0);
    // Each with a slave of the compact station (12 input and 8 output bytes)
    // whose file is missing: its ident is 0x7FFF.
    std::vector<TProfibusDatabase*> databases{Database.get(), &other};
    for (TProfibusDatabase* database : databases) {
        TProfibusDatabaseEntry& slave = *database->GetSlave(database->AddSlave(-1, File(CompactIdent)));
        slave.TakeGSDFile(nullptr);
        slave.SetRecordWord(ProfibusSlave::IdentNumber, 0x7FFF);
        database->CalcBusParameters();
        database->SetModified(false);
    }
    struct TState
    {
        const TGSDFile* File;
        QStringList Slots;
        QByteArray Slave;
        QList<quint16> Master;
        bool Modified;
        bool operator==(const TState&) const = default;
    };
    const auto state = [&] {
        std::vector<TState> states;
        for (const TProfibusDatabase* database : databases) {
            const TProfibusDatabaseEntry& slave = *database->GetSlave(0);
            states.push_back({slave.GetGSDFile().get(), SlotTexts(slave.Slots()), SlaveBytes(slave),
                              database->GetHeaderWords(), database->IsModified()});
        }
        return states;
    };
    const std::vector<TState> waiting = state();
    const quint32 ttr = Database->GetTtr();
    const quint32 otherTtr = other.GetTtr();

    // The file of 0x7FFF installed: the second master cannot take it.
    GSD.Write(QStringLiteral("found.gsd"),
              CompactText().replace("0x7004", "0x7FFF").replace("Test Slave", "Found Slave") + "MaxTsdr_9.6=65535\n");
    const auto found = std::make_shared<const TGSDFile>(GSD.Path(QStringLiteral("found.gsd")));
    GSD.Library().AddFile(found);
    TProfibusGSDChange refused(databases);
    try {
        refused.Apply(TProfibusGSDChange::Installed(GSD.Library()));
        ADD_FAILURE() << "the second master's watchdog does not fit";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to calculate Watchdog Timeout - parameter cannot be set."));
    }
    EXPECT_TRUE(state() == waiting);
    EXPECT_TRUE(refused.Changed().empty());

    // With one retry it can: both slaves take the file and count.
    other.SetMasterByte(MaxRetryLimit, 1);
    other.CalcBusParameters();
    other.SetModified(false);
    const std::vector<TState> beforeInstall = state();
    const quint32 otherBefore = other.GetTtr();
    TProfibusGSDChange installed(databases);
    installed.Apply(TProfibusGSDChange::Installed(GSD.Library()));
    EXPECT_EQ(installed.Changed(), databases);
    for (const TProfibusDatabase* database : databases) {
        EXPECT_EQ(database->GetSlave(0)->GetGSDFile(), found);
        EXPECT_EQ(SlotTexts(database->GetSlave(0)->Slots()),
                  (QStringList{QStringLiteral("Fixed in 0..11 out "), QStringLiteral("+Fixed in  out 0..7")}));
        EXPECT_TRUE(database->IsModified());
        EXPECT_EQ(database->GetSlave(0)->GetRecordByte(ProfibusSlave::WDFact1), database->GetWDFact1());
    }
    // The slave's share: its MaxTsdr + max_Tsdr + Tset + Tqui + Tslot_Init +
    // 11 x 12 + 22 x 8 + 333 (the second master's bus times were never set:
    // all 0).
    EXPECT_EQ(Database->GetTtr(), ttr + 0 + 150 + 1 + 0 + 300 + 132 + 176 + 333);
    EXPECT_EQ(other.GetTtr(), otherBefore + 65535 + 132 + 176 + 333);
    EXPECT_NE(other.GetTtr(), otherTtr);

    // Uninstalled while another file of the ident is there: the slaves take
    // that one. Taken back: the installed file again.
    GSD.Write(QStringLiteral("other.gsd"), CompactText().replace("0x7004", "0x7FFF") + "MaxTsdr_1.5M=40\n");
    const auto second = std::make_shared<const TGSDFile>(GSD.Path(QStringLiteral("other.gsd")));
    GSD.Library().AddFile(second);
    const std::vector<TState> withFound = state();
    TProfibusGSDChange uninstalled(databases);
    uninstalled.Apply(TProfibusGSDChange::Uninstalled(GSD.Library(), found.get()));
    EXPECT_EQ(Database->GetSlave(0)->GetGSDFile(), second);
    EXPECT_EQ(Database->GetTtr(), ttr + 40 + 150 + 1 + 0 + 300 + 132 + 176 + 333);
    uninstalled.Undo();
    EXPECT_TRUE(state() == withFound);
    installed.Undo();
    EXPECT_TRUE(state() == beforeInstall);
}

} // namespace
