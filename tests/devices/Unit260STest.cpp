// The 260S expansion modules as project units, against a simulated module
// (libmodbus's RTU slave) on the project's COM port: log-on, address checks,
// the compile of the module image, erase, activate and write, and loading
// the image back into the project.
#include "R720TestSupport.h"

#include "devices/rbx/RBXWindow.h"
#include "devices/units260s/IO260S.h"
#include "devices/units260s/Image260S.h"
#include "devices/units260s/Maps260S.h"
#include "devices/units260s/Unit260S.h"
#include "devices/units260s/Unit260SServices.h"
#include "legacy/io/UpdateTime.h"
#include "peers/RBXModuleSimulator.h"
#include "project/images/UserConfigEncrypt.h"

using namespace tarvix::test;
using tarvix::peers::TModbusRtuSlave;
using tarvix::peers::TRBXModuleSimulator;

namespace {

class Unit260S : public TDeviceProjectTest
{
protected:
    static constexpr int ModulePort = 9;

    void SetUp() override
    {
        RegisterUnit260SClasses(Services);
        CommPort = ModulePort;
        TDeviceProjectTest::SetUp();
    }
    void TearDown() override
    {
        TDeviceProjectTest::TearDown();
        UnregisterComPort(ModulePort);
    }

    // A module of the type on the project's COM port.
    TRBXModuleSimulator& StartModule(quint16 type, quint16 firmware = 0x0106)
    {
        Module = std::make_unique<TRBXModuleSimulator>(type);
        RegisterComPort(ModulePort, QString::fromStdString(Module->SlavePath()));
        Module->SetInput(s260::FirmwareRegister, firmware);
        return *Module;
    }

    // The module's address word as the unit would write it.
    void PlaceAddress(TUnit* unit) { Module->SetHolding(s260::AddressRegister, unit->GetAddressWord()); }

    QString Messages() const { return TestPrompt().Texts().join(QLatin1Char('\n')); }

    std::unique_ptr<TRBXModuleSimulator> Module;
};

TInputOutputs& ListOf(TUnit* unit)
{
    return *TInputOutputs::AsInputOutputs(unit->GetInputOutputs());
}

TMapsRBX& MapsOf(TUnit* unit)
{
    return *dynamic_cast<TMapsRBX*>(unit->GetMaps());
}

TInputOutput* Point(TUnit* unit, const QString& name)
{
    return ListOf(unit).FindIOByName(name);
}

} // namespace

// ---- Codes -----------------------------------------------------------------------------------------

TEST(Image260S, Codes)
{
    using namespace s260;
    EXPECT_EQ(UpdateTimeTicks(QStringLiteral("00:00:00:10")), 312);
    EXPECT_EQ(UpdateTimeText(312), QStringLiteral("00:00:00:10"));
    EXPECT_EQ(UpdateTimeTicks(QStringLiteral("00:01:00:00")), 0xFFFF);
    EXPECT_EQ(UpdateTimeText(NormalisedUpdateTicks(3600)), QStringLiteral("00:00:34:57"));
    EXPECT_EQ(UpdateTimeTicks(QStringLiteral("-1")), 0);
    EXPECT_EQ(DebounceTicks(QStringLiteral("0.512")), 16);
    EXPECT_EQ(DebounceText(16), QStringLiteral("0.512"));
    QString value = QStringLiteral("0.05"), maximum, minimum;
    ASSERT_TRUE(NormaliseDebounce(value, maximum, minimum));
    EXPECT_EQ(value, QStringLiteral("0.096"));
    EXPECT_EQ(minimum, QStringLiteral("0.096"));
    // The module's 313 ticks (10.016 s) are more characters than the units
    // table keeps: 312 ticks are the most a debounce is stored as whole.
    EXPECT_EQ(maximum, QStringLiteral("9.984"));
    value = QStringLiteral("20");
    ASSERT_TRUE(NormaliseDebounce(value, maximum, minimum));
    EXPECT_EQ(value, QStringLiteral("9.984"));
    // Shown with three decimals, as the project shows it when opened again.
    value = QStringLiteral("0.8");
    ASSERT_TRUE(NormaliseDebounce(value, maximum, minimum));
    EXPECT_EQ(value, QStringLiteral("0.800"));
    EXPECT_EQ(StorableDebounceTicks(313), 312);
    EXPECT_EQ(StorableDebounceTicks(312), 312);
    EXPECT_EQ(StorableDebounceTicks(16), 16);
    value = QStringLiteral("fast");
    EXPECT_FALSE(NormaliseDebounce(value, maximum, minimum));
    EXPECT_EQ(value, QStringLiteral("fast"));
    EXPECT_EQ(SetpointCode(QStringLiteral("50")), 0x4000 + 16384);
    EXPECT_EQ(SetpointText(0x4000 + 16384), QStringLiteral("50.00"));
    EXPECT_EQ(FirmwareVersionText(0x0105), QStringLiteral("1.05"));

    // Rate codes: a rate of 0 with divide-by-10 is clamped to 1, not 60000.
    bool div10 = false;
    EXPECT_EQ(PulseRateCode(QStringLiteral("0"), true), 60001);
    EXPECT_EQ(PulseRateCode(QStringLiteral("25"), true), 60025);
    EXPECT_EQ(PulseRateCode(QStringLiteral("16.67"), false), 1000);
    EXPECT_EQ(PulseRateCode(QStringLiteral("x"), false), 6000);
    EXPECT_EQ(PulseRateCode(QStringLiteral("2000"), false), 60000);
    EXPECT_EQ(PulseRateScaleText(60025, div10), QStringLiteral("25"));
    EXPECT_TRUE(div10);
    EXPECT_EQ(PulseRateScaleText(60000, div10), QStringLiteral("1000.00"));
    EXPECT_FALSE(div10);
}

TEST(Image260S, MappingSlots)
{
    using namespace s260;
    TSlot slot;
    slot.Source = 5 | InvertFlag;
    slot.Repeaters = {7, 0, 0, 0, 0};
    slot.DestinationIO = 2;
    slot.DestinationAddress = 12;
    const std::array<quint16, 4> words = EncodeSlot(slot);
    EXPECT_EQ(words, (std::array<quint16, 4>{0x2507, 0x0000, 0x0000, 0x020C}));
    EXPECT_EQ(DecodeSlot(words), slot);
    TDecodedSlot decoded;
    ASSERT_TRUE(DecodeSlotMapping(slot, decoded));
    EXPECT_EQ(decoded.Kind, TDecodedSlot::TKind::IO);
    EXPECT_TRUE(decoded.Invert);
    EXPECT_EQ(decoded.SourceAddress, 5);
    EXPECT_EQ(decoded.DestinationUnit, QStringLiteral("#12"));
    EXPECT_EQ(decoded.DestinationIO, QStringLiteral("#3"));
    EXPECT_EQ(decoded.Repeaters[0], QStringLiteral("#7"));
    EXPECT_EQ(decoded.Repeaters[1], QStringLiteral("-1"));
    slot.Source = 66;
    EXPECT_FALSE(DecodeSlotMapping(slot, decoded));
    slot.Source = CommsFailSource;
    slot.DestinationAddress = 0;
    ASSERT_TRUE(DecodeSlotMapping(slot, decoded));
    EXPECT_EQ(decoded.DestinationUnit, QStringLiteral("0"));
    EXPECT_EQ(decoded.Repeaters[0], QStringLiteral("-1"));
}

TEST(Image260S, TheImageHoldsItsRegistersOnly)
{
    s260::TImage image;
    EXPECT_EQ(image.Get(301), 0);
    EXPECT_EQ(image.Get(377), 0);
    EXPECT_EQ(image.Get(378), 0xFFFF);
    EXPECT_EQ(image.Get(761), 0xFFFF);
    EXPECT_EQ(image.Get(770), 0);
    EXPECT_EQ(image.Get(774), 0xFFFF);
    EXPECT_EQ(image.Get(116), 0);
    EXPECT_THROW(image.Get(762), Exception);
    EXPECT_THROW(image.Set(117, 1), Exception);
}

// ---- Units ---------------------------------------------------------------------------------------------

TEST_F(Unit260S, TheModelFactoryMakesEachModelWithItsPoints)
{
    struct TCase
    {
        const char* Model;
        int TypeCode;
        int Points;
    };
    // Pins, the model's points, 8 pulsed outputs and 2 supply points.
    const TCase cases[] = {{"260S-11 (DIO)", 23, 16 + 4 * 3 + 10},
                           {"260S-12 (AIN)", 24, 8 + 16 + 10},
                           {"260S-13 (AOT)", 25, 8 + 8 + 10},
                           {"260S-14 (IAO)", 26, 8 + 4 + 10}};
    int address = 96;
    for (const TCase& c : cases) {
        EXPECT_EQ(UnitTypeCodeForModel(QLatin1String(c.Model)), c.TypeCode);
        TUnit* unit = AddUnit<TUnit260SBase>(QLatin1String(c.Model), address);
        ASSERT_NE(unit, nullptr) << c.Model;
        EXPECT_EQ(ListOf(unit).Count(), c.Points) << c.Model;
        EXPECT_EQ(unit->Capabilities().Numb_Addr, 3);
        EXPECT_EQ(unit->GetDinDebounce(), QStringLiteral("0.512"));
        EXPECT_EQ(Dialogs.LastPickMode, 2);
        address += 3;
    }
    TUnit* dio = Units->FindByAddress(96);
    EXPECT_EQ(dio->Capabilities().Num_Dio, 16);
    EXPECT_EQ(Point(dio, QStringLiteral("PINCOUNTHI2"))->GetCaption(), QStringLiteral("Pulse Count High2"));
    EXPECT_EQ(Point(dio, QStringLiteral("PINRATE4"))->GetAddress(), 27);
    EXPECT_NE(Point(dio, QStringLiteral("BATTVS1")), nullptr);
    EXPECT_EQ(Point(Units->FindByAddress(99), QStringLiteral("SETPOINT8"))->GetAddress(), 23);
    EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("x260S-12")), 0);
}

TEST_F(Unit260S, AnotherModuleTypeEndsAtLogOnAndSendsNothingElse)
{
    StartModule(rbx::ModuleTypeAIN);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_EQ(Messages(), QStringLiteral("Incorrect hardware connected"));
    const std::vector<TModbusRtuSlave::TRequest> requests = Module->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Function, 4);
    EXPECT_EQ(requests[0].Start, 194);
}

TEST_F(Unit260S, ASilentModuleGivesTheLogOnNote)
{
    StartModule(rbx::ModuleTypeDIO).SetFault(TModbusRtuSlave::TFault::Silent);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_TRUE(
        Messages().startsWith(QStringLiteral("Error logging on\r\nSocket READ Timeout.\r\n\r\nNote: The rotary")))
        << Messages().toStdString();
}

TEST_F(Unit260S, OldFirmwareIsAskedAboutWhenProgrammingOnly)
{
    StartModule(rbx::ModuleTypeAIN, 0x0104);
    auto* unit = AddUnit<TUnit260S12>(QStringLiteral("260S-12 (AIN)"), 100);
    PlaceAddress(unit);
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("The connected units firmware version (1.04) does not support:")));
    // No address read after No.
    EXPECT_EQ(Module->Requests().size(), 2u);
    TestPrompt().Clear();
    EXPECT_TRUE(unit->LoadFromUnit(false)) << Messages().toStdString();
    EXPECT_FALSE(Messages().contains(QStringLiteral("does not support")));
}

TEST_F(Unit260S, DivideBy10NeedsFirmware106)
{
    StartModule(rbx::ModuleTypeDIO, 0x0105);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    unit->FindCount(2)->SetDivideBy10(true);
    dynamic_cast<TPulsedInputRate*>(Point(unit, QStringLiteral("PINRATE2")))->SetRateScale(QStringLiteral("25"));
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("The connected devices firmware does not support the divide by "
                                                     "10 feature on pulse input counts")));
    EXPECT_TRUE(Module->Commands().empty());

    Module->SetInput(s260::FirmwareRegister, 0x0106);
    TestPrompt().Clear();
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    EXPECT_EQ(Module->Holding(102), 60025);
    EXPECT_EQ(Module->Holding(101), 6000); // rate 100, no divide-by-10
    EXPECT_EQ(Module->Commands(), (std::vector<std::string>{"erase", "activate", "save 194", "save 191"}));
}

TEST_F(Unit260S, AShortSecurityCodeFailsBeforeTheErase)
{
    StartModule(rbx::ModuleTypeDIO);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    TEncryptConfig* security = Project->GetEncryptConfig();
    ASSERT_NE(security, nullptr);
    security->SetEnabled(true);
    security->SetValue(QStringLiteral("ABC"));
    EXPECT_THROW(
        {
            try {
                unit->ProgramUnit();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Encryption String Error"));
                throw;
            }
        },
        Exception);
    EXPECT_TRUE(Module->Commands().empty());

    security->SetValue(QStringLiteral("K7x2Q9pa"));
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    EXPECT_EQ(Module->Holding(770), ('K' << 8) | '7');
    EXPECT_EQ(Module->Holding(773), ('p' << 8) | 'a');
    EXPECT_EQ(Module->Holding(774), s260::SecurityOn);
}

TEST_F(Unit260S, AModuleThatRefusesTheEraseKeepsItsConfiguration)
{
    StartModule(rbx::ModuleTypeDIO);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    Module->SetHolding(s260::DinDebounceRegister, 7);
    Module->SetRefuseUnlock(true);
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Error erasing flash\r\n"))) << Messages().toStdString();
    EXPECT_TRUE(Module->Commands().empty());
    // Nothing of the image went out.
    EXPECT_EQ(Module->Holding(s260::DinDebounceRegister), 7);
    for (const TModbusRtuSlave::TRequest& request : Module->Requests())
        EXPECT_NE(request.Function, 16);
}

// ---- Mappings ------------------------------------------------------------------------------------------

namespace {

TMap* AddMapping(TUnit* unit, TMappingKind kind, const QString& source, const QString& destination,
                 const QString& destinationIO, bool invert = false, const QStringList& repeaters = {})
{
    return MapsOf(unit).AddMappingFromValues(kind, source, repeaters, QString(), destination, destinationIO, invert,
                                             false);
}

std::array<quint16, 4> Slot(const TRBXModuleSimulator& module, int index)
{
    const int reg = s260::FirstSlot + 4 * index;
    return {module.Holding(reg), module.Holding(reg + 1), module.Holding(reg + 2), module.Holding(reg + 3)};
}

} // namespace

TEST_F(Unit260S, MappingWordsAndTheirReadBack)
{
    StartModule(rbx::ModuleTypeAIN);
    auto* unit = AddUnit<TUnit260S12>(QStringLiteral("260S-12 (AIN)"), 100);
    PlaceAddress(unit);
    AddMapping(unit, TMappingKind::IO, QStringLiteral("#5"), QStringLiteral("#12"), QStringLiteral("#3"), true,
               {QStringLiteral("#7")});
    AddMapping(unit, TMappingKind::CommsFail, QStringLiteral("-1"), QStringLiteral("#12"), QStringLiteral("#4"));
    AddMapping(unit, TMappingKind::Startup, QStringLiteral("None"), QStringLiteral("#40"), QStringLiteral("#2"), false,
               {QStringLiteral("#7"), QStringLiteral("#9")});
    AddMapping(unit, TMappingKind::IO, QStringLiteral("AIN3"), QStringLiteral("#40"), QStringLiteral("#1"));
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    EXPECT_EQ(Slot(*Module, 0), (std::array<quint16, 4>{0x2507, 0x0000, 0x0000, 0x020C}));
    EXPECT_EQ(Slot(*Module, 1), (std::array<quint16, 4>{0x4100, 0x0000, 0x0000, 0x030C}));
    EXPECT_EQ(Slot(*Module, 2), (std::array<quint16, 4>{0x4007, 0x0900, 0x0000, 0x0128}));
    EXPECT_EQ(Slot(*Module, 3), (std::array<quint16, 4>{0x0A00, 0x0000, 0x0000, 0x0028}));
    EXPECT_EQ(Module->Holding(s260::FirstSlot + 16), 0xFFFF);

    ASSERT_TRUE(unit->LoadFromUnit(false)) << Messages().toStdString();
    TMapsRBX& maps = MapsOf(unit);
    ASSERT_EQ(maps.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(maps.Item(i)->GetName(), QStringLiteral("Mapping") + QString::number(i));
    const TMap* io = maps.Item(0);
    EXPECT_EQ(io->GetKind(), TMappingKind::IO);
    EXPECT_TRUE(io->GetInvert());
    // Address 5 is the unit's digital I/O 6.
    EXPECT_EQ(io->GetSourceIOName(), QStringLiteral("DIOINPUT6"));
    EXPECT_EQ(io->GetDestinationUnitRef(), QStringLiteral("#12"));
    EXPECT_EQ(io->GetDestinationIOName(), QStringLiteral("#3"));
    EXPECT_EQ(io->GetRepeater(1), QStringLiteral("#7"));
    EXPECT_EQ(io->GetRepeater(2), QStringLiteral("-1"));
    const TMap* commsFail = maps.Item(1);
    EXPECT_EQ(commsFail->GetKind(), TMappingKind::CommsFail);
    // I/O #4 (byte 3): the mapping model names the unit's own output.
    EXPECT_EQ(commsFail->GetDestinationIOName(), QStringLiteral("DIOOUTPUT4"));
    EXPECT_EQ(maps.Item(2)->GetKind(), TMappingKind::Startup);
    EXPECT_EQ(maps.Item(2)->GetRepeater(2), QStringLiteral("#9"));
    EXPECT_EQ(maps.Item(3)->GetSourceIOName(), QStringLiteral("AIN3"));
}

TEST_F(Unit260S, SlotsEndAtTheFirstFreeOneOrAtAnUnknownKind)
{
    StartModule(rbx::ModuleTypeDIO);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    AddMapping(unit, TMappingKind::Startup, QStringLiteral("None"), QStringLiteral("#12"), QStringLiteral("#1"));
    // The module holds no mapping: the list empties.
    for (int reg = s260::FirstSlot; reg <= s260::LastImageRegister; ++reg)
        Module->SetHolding(reg, 0xFFFF);
    ASSERT_TRUE(unit->LoadFromUnit(false));
    EXPECT_EQ(MapsOf(unit).Count(), 0);

    Module->SetHolding(s260::FirstSlot, 0x4000);
    Module->SetHolding(s260::FirstSlot + 3, 0x000C);
    Module->SetHolding(s260::FirstSlot + 4, 0x4200);
    Module->SetHolding(s260::FirstSlot + 8, 0x4000);
    TestPrompt().Clear();
    ASSERT_TRUE(unit->LoadFromUnit(false));
    EXPECT_EQ(MapsOf(unit).Count(), 1);
    EXPECT_EQ(Messages(),
              QStringLiteral("Mapping 1\r\nis not a recognised mapping type!\r\nNo more mappings will be read."));
}

TEST_F(Unit260S, MappingsTheModuleCannotHoldAreRefusedBeforeTheErase)
{
    StartModule(rbx::ModuleTypeDIO);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    struct TCase
    {
        TMappingKind Kind;
        const char* Source;
        const char* Destination;
        const char* DestinationIO;
        const char* Repeater;
        const char* Message;
    };
    const TCase cases[] = {
        {TMappingKind::IO, "#40", "#12", "#3", "-1", "Mapping 0\r\nSource I/O address 40 is out of range (0 to 31)"},
        {TMappingKind::IO, "#1", "#12", "#300", "-1",
         "Mapping 0\r\nDestination I/O number 299 is out of range (0 to 255)"},
        {TMappingKind::Startup, "None", "#12", "#1", "#130",
         "Mapping 0\r\nRepeater 1 address 130 is out of range (1 to 127)"},
        {TMappingKind::IO, "DOT9", "#12", "#3", "-1", "Mapping 0\r\nInvalid input selected"},
    };
    for (const TCase& c : cases) {
        MapsOf(unit).DeleteAllMappings(false);
        AddMapping(unit, c.Kind, QLatin1String(c.Source), QLatin1String(c.Destination), QLatin1String(c.DestinationIO),
                   false, {QLatin1String(c.Repeater)});
        try {
            unit->ProgramUnit();
            ADD_FAILURE() << c.Message;
        } catch (const ERBXSingleMapWrite& e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.Message));
        }
    }
    // An IO mapping whose destination is no unit address.
    MapsOf(unit).DeleteAllMappings(false);
    AddMapping(unit, TMappingKind::IO, QStringLiteral("#1"), QStringLiteral("#200"), QStringLiteral("#3"));
    EXPECT_THROW(unit->ProgramUnit(), Exception);

    // 96 mappings fill the slots; a 97th has no room.
    MapsOf(unit).DeleteAllMappings(false);
    for (int i = 0; i < 97; ++i)
        AddMapping(unit, TMappingKind::Startup, QStringLiteral("None"), QStringLiteral("#12"), QStringLiteral("#1"));
    try {
        unit->ProgramUnit();
        ADD_FAILURE() << "97 mappings were taken";
    } catch (const ERBXSingleMapWrite& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Mapping 96\r\nThe module holds no more than 96 mappings"));
    }
    EXPECT_TRUE(Module->Commands().empty());
    MapsOf(unit).DeleteMappingByID(MapsOf(unit).Item(96)->GetID());
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    EXPECT_EQ(Slot(*Module, 95), (std::array<quint16, 4>{0x4000, 0, 0, 0x000C}));
}

// ---- Addresses ---------------------------------------------------------------------------------------------

TEST_F(Unit260S, TheModulesAddressAgainstTheUnits)
{
    StartModule(rbx::ModuleTypeAOT);
    auto* unit = AddUnit<TUnit260S13>(QStringLiteral("260S-13 (AOT)"), 100);
    // A blank module is taken for programming and loading without a question.
    Module->SetHolding(s260::AddressRegister, 0xFFFF);
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    EXPECT_EQ(Module->Holding(s260::AddressRegister), unit->GetAddressWord());
    Module->SetHolding(s260::AddressRegister, 0xFFFF);
    EXPECT_TRUE(unit->LoadFromUnit(false)) << Messages().toStdString();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().toStdString();

    // Another module address: loading into this unit refuses, programming asks.
    Module->SetHolding(s260::AddressRegister, 110);
    EXPECT_FALSE(unit->LoadFromUnit(false));
    EXPECT_TRUE(
        Messages().startsWith(QStringLiteral("The attached unit has a different address to that in the database")));
    EXPECT_TRUE(
        Messages().contains(QStringLiteral("Database: Address = 100, Secondary Address =0\r\n Connected Unit: "
                                           "Address = 110, Secondary Address =0\r\nCan not load into this Unit")))
        << Messages().toStdString();
    TestPrompt().Clear();
    const std::size_t commands = Module->Commands().size();
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_TRUE(Messages().endsWith(QStringLiteral("Continue to Program?")));
    EXPECT_EQ(Module->Commands().size(), commands);

    // Loaded as a new unit it takes the module's address.
    TestPrompt().Clear();
    ASSERT_TRUE(unit->LoadFromUnit(true)) << Messages().toStdString();
    EXPECT_EQ(unit->GetLowestAddress(), 110);
    EXPECT_EQ(unit->GetAddressText(), QStringLiteral("110"));
}

TEST_F(Unit260S, IONumbersOfTheThreeAddresses)
{
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    EXPECT_EQ(unit->GetIONumberTextByKind(2, 100), QStringLiteral("DIOOUTPUT3"));
    EXPECT_EQ(unit->GetIONumberTextByKind(2, 101), QStringLiteral("DIOOUTPUT11"));
    EXPECT_EQ(unit->GetIONumberTextByKind(1, 102, true), QStringLiteral("PINCOUNT2"));
    EXPECT_TRUE(unit->GetIONumberTextByKind(2, 103).isEmpty());
    EXPECT_TRUE(unit->GetIONumberTextByKind(2, 99).isEmpty());
    EXPECT_EQ(unit->GetInputOutputByKind(3, 100), ListOf(unit).FindByAddress(3));
    EXPECT_EQ(unit->GetInputOutputByKind(8, 100), ListOf(unit).FindByAddress(8));
}

// ---- Update times and debounce -----------------------------------------------------------------------------

TEST_F(Unit260S, UpdateTimesAreNormalisedToWhatTheModuleHolds)
{
    auto* unit = AddUnit<TUnit260S12>(QStringLiteral("260S-12 (AIN)"), 100);
    TUpdateTime* point = Point(unit, QStringLiteral("AIN2"))->GetUpdateTime();
    QString time = QStringLiteral("00:01:00:00");
    QString minimum, maximum;
    ASSERT_TRUE(unit->GetUpdateTimeValue(time, quint8(point->GetIOType()), false, maximum, minimum));
    EXPECT_EQ(time, QStringLiteral("00:00:34:57"));
    time = QStringLiteral("00:00:00:10");
    ASSERT_TRUE(unit->GetUpdateTimeValue(time, quint8(point->GetIOType()), false, maximum, minimum));
    EXPECT_EQ(time, QStringLiteral("00:00:00:10")) << "312 ticks";
    EXPECT_EQ(minimum, QStringLiteral("00:00:00:01"));
    EXPECT_EQ(maximum, QStringLiteral("00:00:34:57"));
    QString value = QStringLiteral("0.05");
    ASSERT_TRUE(unit->GetDinDebounceValue(value, maximum, minimum));
    EXPECT_EQ(value, QStringLiteral("0.096"));
}

// ---- Program and load -------------------------------------------------------------------------------------

TEST_F(Unit260S, ProgramThenLoadGivesTheConfigurationBackAndItStaysInTheProject)
{
    StartModule(rbx::ModuleTypeAIN);
    auto* unit = AddUnit<TUnit260S12>(QStringLiteral("260S-12 (AIN)"), 100);
    PlaceAddress(unit);
    const QString id = unit->GetUnitID();
    unit->SetDinDebounce(QStringLiteral("0.2"));
    unit->SetAinDebounce(QStringLiteral("1.5"));
    Point(unit, QStringLiteral("AIN3"))->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:05:00"));
    Point(unit, QStringLiteral("AIN3"))->GetSensitivity()->SetValue(QStringLiteral("12.5"));
    Point(unit, QStringLiteral("BATTVS1"))->GetSensitivity()->SetValue(QStringLiteral("7"));
    auto* setpoint = dynamic_cast<TSetpoint*>(Point(unit, QStringLiteral("SETPOINT2")));
    ASSERT_NE(setpoint, nullptr);
    setpoint->SetLowSetpoint(QStringLiteral("20"));
    setpoint->SetHighSetpoint(QStringLiteral("80"));
    Point(unit, QStringLiteral("POT2"))->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:00:10"));
    Point(unit, QStringLiteral("DIOOUTPUT4"))->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:02:00"));
    AddMapping(unit, TMappingKind::IO, QStringLiteral("DIOINPUT1"), QStringLiteral("#12"), QStringLiteral("#3"));

    TTestProgress progress;
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    EXPECT_EQ(Module->Commands(), (std::vector<std::string>{"erase", "activate", "save 194"}));
    EXPECT_EQ(Module->Holding(303), 6);              // 0.2 s
    EXPECT_EQ(Module->Holding(304), 47);             // 1.5 s
    EXPECT_EQ(Module->Holding(308), 4096);           // AIN3, 12.5 %
    EXPECT_EQ(Module->Holding(305), 2294);           // supply, 7 %
    EXPECT_EQ(Module->Holding(363), 0x4000 + 6554);  // set point 2 low
    EXPECT_EQ(Module->Holding(371), 0x4000 + 26214); // and high
    EXPECT_EQ(Module->Holding(314 + 10), 9375);      // AIN3 at address 10: 300 s
    EXPECT_EQ(Module->Holding(110), 312);            // POT2: 10 s
    EXPECT_EQ(Module->Holding(346 + 3), 3750);       // DIO4's output: 120 s
    EXPECT_EQ(Module->Holding(301), rbx::ActivateWord);
    EXPECT_EQ(progress.SubTexts.last(), QStringLiteral("Programming new configuration"));
    // The image goes in requests of 50 with a step of 10 after each full one
    // that another follows.
    EXPECT_EQ(progress.Position(), 90);

    // Change everything, then load the module's configuration back.
    unit->SetDinDebounce(QStringLiteral("9"));
    Point(unit, QStringLiteral("AIN3"))->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:00:01"));
    Point(unit, QStringLiteral("AIN3"))->GetSensitivity()->SetValue(QStringLiteral("50"));
    setpoint->SetLowSetpoint(QStringLiteral("1"));
    Point(unit, QStringLiteral("POT2"))->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:00:01"));
    MapsOf(unit).DeleteAllMappings(false);
    ASSERT_TRUE(unit->LoadFromUnit(false)) << Messages().toStdString();

    auto* reopened = ReopenAndFind<TUnit260S12>(id);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetDinDebounce(), QStringLiteral("0.192"));
    EXPECT_EQ(reopened->GetAinDebounce(), QStringLiteral("1.504"));
    EXPECT_EQ(Point(reopened, QStringLiteral("AIN3"))->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:00:05:00"));
    EXPECT_EQ(Point(reopened, QStringLiteral("AIN3"))->GetSensitivity()->GetValue(), QStringLiteral("12.50"));
    EXPECT_EQ(Point(reopened, QStringLiteral("BATTVS1"))->GetSensitivity()->GetValue(), QStringLiteral("7.00"));
    auto* loaded = dynamic_cast<TSetpoint*>(Point(reopened, QStringLiteral("SETPOINT2")));
    EXPECT_EQ(loaded->GetLowSetpoint(), QStringLiteral("20.00"));
    EXPECT_EQ(loaded->GetHighSetpoint(), QStringLiteral("80.00"));
    EXPECT_EQ(Point(reopened, QStringLiteral("POT2"))->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:00:00:10"));
    EXPECT_EQ(Point(reopened, QStringLiteral("DIOOUTPUT4"))->GetUpdateTime()->GetUpdateTime(),
              QStringLiteral("00:00:02:00"));
    ASSERT_EQ(MapsOf(reopened).Count(), 1);
    EXPECT_EQ(MapsOf(reopened).Item(0)->GetSourceIOName(), QStringLiteral("DIOINPUT1"));
    EXPECT_EQ(MapsOf(reopened).Item(0)->GetDestinationIOName(), QStringLiteral("#3"));
}

TEST_F(Unit260S, PulseCountsAndRatesOfTheDigitalModule)
{
    StartModule(rbx::ModuleTypeDIO);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    const QString id = unit->GetUnitID();
    unit->FindCount(1)->SetDivideBy10(true);
    unit->FindCount(1)->SetSensitivity(QStringLiteral("5"));
    dynamic_cast<TPulsedInputRate*>(Point(unit, QStringLiteral("PINRATE1")))->SetRateScale(QStringLiteral("0"));
    Point(unit, QStringLiteral("PINRATE3"))->GetSensitivity()->SetValue(QStringLiteral("25"));
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    // A rate of 0 with divide-by-10 is sent as 1.
    EXPECT_EQ(Module->Holding(101), 60001);
    EXPECT_EQ(Module->Holding(310), 5);
    EXPECT_EQ(Module->Holding(308), 8192);
    EXPECT_EQ(Module->Commands().back(), "save 191");

    unit->FindCount(1)->SetDivideBy10(false);
    ASSERT_TRUE(unit->LoadFromUnit(false)) << Messages().toStdString();
    EXPECT_TRUE(unit->FindCount(1)->GetDivideBy10());
    auto* reopened = ReopenAndFind<TUnit260S11>(id);
    ASSERT_NE(reopened, nullptr);
    // The table keeps the rate with two decimals.
    EXPECT_EQ(dynamic_cast<TPulsedInputRate*>(Point(reopened, QStringLiteral("PINRATE1")))->GetRateScale(),
              QStringLiteral("1.00"));
    EXPECT_TRUE(reopened->FindCount(1)->GetDivideBy10());
    EXPECT_EQ(reopened->FindCount(1)->GetSensitivity(), QStringLiteral("5"));
}

TEST_F(Unit260S, ACountSensitivityTheModuleCannotHoldStopsTheCompile)
{
    StartModule(rbx::ModuleTypeDIO);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    for (const char* text : {"abc", "70000", "-1"}) {
        unit->FindCount(2)->SetSensitivity(QLatin1String(text));
        EXPECT_THROW(unit->ProgramUnit(), EConvertError) << text;
    }
    EXPECT_TRUE(Module->Commands().empty());
    unit->FindCount(2)->SetSensitivity(QStringLiteral("65535"));
    ASSERT_TRUE(unit->ProgramUnit()) << Messages().toStdString();
    EXPECT_EQ(Module->Holding(311), 65535);
}

TEST_F(Unit260S, ACancelBetweenRequestsEndsTheProgramming)
{
    StartModule(rbx::ModuleTypeDIO);
    auto* unit = AddUnit<TUnit260S11>(QStringLiteral("260S-11 (DIO)"), 100);
    PlaceAddress(unit);
    TTestProgress progress;
    progress.CancelAtText = QStringLiteral("Programming new configuration");
    EXPECT_THROW(unit->ProgramUnit(), ECancelProgress);
    // The first block of the image went, then the step raised.
    EXPECT_EQ(Module->Commands(), (std::vector<std::string>{"erase", "activate"}));
    EXPECT_EQ(Module->Holding(s260::AddressRegister), unit->GetAddressWord());
}

TEST_F(Unit260S, TheFirmwareVersionAndTheReadInputsWindow)
{
    StartModule(rbx::ModuleTypeAIN, 0x0105);
    auto* unit = AddUnit<TUnit260S12>(QStringLiteral("260S-12 (AIN)"), 100);
    QString version;
    ASSERT_TRUE(unit->ReadFirmwareVersionText(version));
    EXPECT_EQ(version, QStringLiteral("1.05"));
    EXPECT_TRUE(unit->GetSecuritySupported());

    bool all = true;
    quint16 type = 0;
    int port = 0;
    TScopedInstall<TRBXWindowOpener> opener(RBXWindowSeam(), [&](bool a, quint16 t, int p) {
        all = a;
        type = t;
        port = p;
        return true;
    });
    unit->ShowReadInputs();
    EXPECT_FALSE(all);
    EXPECT_EQ(type, rbx::ModuleTypeAIN);
    EXPECT_EQ(port, ModulePort);
}
