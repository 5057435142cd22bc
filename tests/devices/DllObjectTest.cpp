// The program's binding of its driver libraries: loading from the Drivers
// folder, binding, the wrappers' texts and messages, the error texts, and a
// run through a real library, Wirelane and a simulated unit.
#include "devices/dll/DllObject.h"
#include "common/TestSupport.h"
#include "devices/dll/DriverErrorTexts.h"

#include "common/ScriptedPrompt.h"
#include "foundation/QtPrinters.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/settings/ConfigDBObject.h"
#include "peers/LegacyUnitSimulator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

using tarvix::peers::TLegacyUnitSimulator;
using tarvix::test::TestPrompt;

namespace {

// The number is in the program's port table only while a TUnitOnComPort exists. The tests on the
// fake libraries use it without such an entry.
constexpr int Port = 71;

// The program runs from `folder` for the lifetime of the object.
class TProgramFolder
{
public:
    // The driver folder is derived from the program's path, so a made-up program file in `folder`
    // is enough to redirect loading to `folder`/Drivers.
    explicit TProgramFolder(const QString& folder) { InitSettingsFileNames(folder + QStringLiteral("/Tarvix")); }
    // Goes back to the test program's own path, not to the path set before, so two of these
    // objects must not be nested. The names are shared by the whole process; left unrestored, they
    // would send later tests to the wrong folder.
    ~TProgramFolder() { InitSettingsFileNames(QCoreApplication::applicationFilePath()); }
};

// A simulated unit on COM `Port` of the program's table.
class TUnitOnComPort
{
public:
    // Unit is a member and so is already built when this body runs, which gives SlavePath() a line
    // to name. The destructor takes the port out of the table before Unit goes away, so the table
    // does not name a line that is gone.
    TUnitOnComPort() { RegisterComPort(Port, QString::fromStdString(Unit.SlavePath())); }
    ~TUnitOnComPort() { UnregisterComPort(Port); }
    TLegacyUnitSimulator Unit;
};

// A call into the fake library the test controls.
template <typename TFunction> TFunction FakeCall(const char* name)
{
    const QString path = QStringLiteral(FAKE_PROGRAM_DIR "/Drivers/T240_Fake.dll");
    // RTLD_NOLOAD gives a handle only if the library is already in memory. The call therefore
    // reaches the same copy, with the same variables, as the object under test, and cannot load a
    // second one by accident.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "the fake is loaded by the object under test";
    auto function = handle ? reinterpret_cast<TFunction>(::dlsym(handle, name)) : nullptr;
    if (handle)
        ::dlclose(handle);
    // The handle was closed above, but that only gave back this function's own reference. The
    // pointer stays valid as long as the driver object keeps the library loaded, so use it at once
    // and not after Unload.
    return function;
}

// Codes without a meaning, and codes outside the table such as -1 and 100, still show their
// number.
TEST(DriverErrorTexts, NumberAndText)
{
    EXPECT_EQ(DriverErrorText(93), QStringLiteral("93: Out of Mapping Memory"));
    EXPECT_EQ(DriverErrorText(5), QStringLiteral("5: Not Defined"));
    EXPECT_EQ(DriverErrorText(0), QStringLiteral("0: No Error"));
    EXPECT_EQ(DriverErrorText(21), QStringLiteral("21: Unable to program Analogue Sensitivity"));
    EXPECT_EQ(DriverErrorText(100), QStringLiteral("100: Not Defined"));
    EXPECT_EQ(DriverErrorText(-1), QStringLiteral("-1: Not Defined"));
    // Counting the codes that have a text catches an entry lost from or added to the table, which
    // the few samples above would miss.
    int defined = 0;
    for (int code = 0; code < DriverErrorCodeCount; ++code)
        defined += DriverErrorMeaning(code) != QLatin1String("Not Defined");
    EXPECT_EQ(defined, 58);
    // The high half of the byte is the number before the point, the low half the number after it,
    // in two decimal digits: 0x3A is 3 and 10, 0x41 is 4 and 1.
    EXPECT_EQ(FirmwareVersionText(0x3A), QStringLiteral("3.10"));
    EXPECT_EQ(FirmwareVersionText(0x41), QStringLiteral("4.01"));
}

TEST(DllObject, LoadsOnlyFilesOfTheDriversFolder)
{
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("Drivers")));
    QFile broken(program.filePath(QStringLiteral("Drivers/Broken.dll")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    // Closing writes the bytes out, so the loader finds a file with content that it must refuse.
    broken.close();
    const TProgramFolder folder(program.path());
    const QString drivers = program.path() + QStringLiteral("/Drivers/");

    TDllObject driver;
    EXPECT_FALSE(driver.Load(QStringLiteral("T240_9.dll")));
    // This path leads to the file that exists, yet it is reported as not found: a name that
    // carries a folder is refused before the loader sees it.
    EXPECT_FALSE(driver.Load(QStringLiteral("../Drivers/Broken.dll")));
    EXPECT_FALSE(driver.Load(QStringLiteral("Broken.dll")));
    const QStringList texts = TestPrompt().Texts();
    // Stops here if a message is missing, since the lines below index the list.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("Unable to find the dll file ") + drivers + QStringLiteral("T240_9.dll"));
    EXPECT_EQ(texts[1],
              QStringLiteral("Unable to find the dll file ") + drivers + QStringLiteral("../Drivers/Broken.dll"));
    // Only the start is compared, because the rest is the system loader's own wording.
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Unable to get a handle on the Dll. Error is ")));
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 3);
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_EQ(driver.ErrorText(), QStringLiteral("Driver ERROR"));
}

// One simulated unit serves all three libraries in turn, so each pass has to close the port before
// the next can open it. The export counts are read after opening, because loading alone binds
// nothing.
TEST(DllObject, BindsTheExportsEachLibraryHas)
{
    const TProgramFolder folder(tarvix::test::TestBinDir());
    TUnitOnComPort line;
    struct TCase
    {
        const char* Name;
        int Bound;
        bool Security;
    } cases[] = {{"T360_2.dll", 33, false}, {"T360_K.dll", 38, true}, {"T240_3.dll", 29, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDllObject driver;
        ASSERT_TRUE(driver.Load(QLatin1String(c.Name)));
        EXPECT_EQ(driver.DriverFolder(), (tarvix::test::TestBinDir() + QStringLiteral("/Drivers/")));
        ASSERT_TRUE(driver.OpenCommPort(Port));
        EXPECT_EQ(driver.BoundExportCount(), c.Bound);
        EXPECT_EQ(driver.UsesSecurity(), c.Security);
        // A library without the security calls does not make the wrappers fail: programming
        // reports success and reading gives 0xFFFF.
        if (!c.Security) {
            EXPECT_TRUE(driver.ProgramSecurity({1, 2, 3, 4, 5}));
            EXPECT_EQ(driver.ReadSecurity(), 0xFFFF);
        }
        EXPECT_TRUE(driver.CloseCommPort());
        EXPECT_TRUE(driver.Unload());
        // Unloading must forget the bound functions, as their addresses are no longer valid.
        EXPECT_EQ(driver.BoundExportCount(), 0);
    }
    EXPECT_TRUE(TestPrompt().Records().empty());
}

// Loading succeeds, because missing exports are noticed only when the port is opened. Each missing
// one is named before the closing message, so the user sees the whole list at once.
TEST(DllObject, ALibraryWithoutTwoExportsIsNotOpened)
{
    const TProgramFolder folder(QStringLiteral(FAKE_PROGRAM_DIR));
    TDllObject driver;
    ASSERT_TRUE(driver.Load(QStringLiteral("T240_Missing.dll")));
    EXPECT_FALSE(driver.OpenCommPort(Port));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList({QStringLiteral("Unable to locate procedure ReadSetpoint in dll."),
                           QStringLiteral("Unable to locate procedure ClearMappings in dll."),
                           QStringLiteral("dll not opened correctly.  Please try again or report previous error.")}));
    const QString path = QStringLiteral(FAKE_PROGRAM_DIR "/Drivers/T240_Missing.dll");
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    // The library is still in memory after the failed opening, which lets the test read its count
    // of close calls.
    ASSERT_NE(handle, nullptr);
    const auto closeCalls = reinterpret_cast<int (*)()>(::dlsym(handle, "FakeCloseCalls"));
    EXPECT_EQ(closeCalls(), 1) << "the port is closed again";
    ::dlclose(handle);
    // What was bound stays: the error code is there.
    EXPECT_EQ(driver.ErrorText(), QStringLiteral("0: No Error"));
}

// Loads and opens the fake library before each test and sets its answers. Folder is declared
// before Driver, so the path is redirected before the driver is built and restored after it is
// gone.
class FakeDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loading has to come first, since FakeCall finds only a library that is in memory. If an
        // assertion fails here, the test body does not run.
        ASSERT_TRUE(Driver.Load(QStringLiteral("T240_Fake.dll")));
        ASSERT_TRUE(Driver.OpenCommPort(Port));
        // The answers live in the library, not in Driver, so they are set again for each test in
        // case an earlier one left a refusal behind.
        FakeCall<void (*)(int)>("FakeSetResult")(1);
        FakeCall<void (*)(int, int)>("FakeSetLogOn")(1, 0);
    }
    const TProgramFolder Folder{QStringLiteral(FAKE_PROGRAM_DIR)};
    TDllObject Driver;
};

// A refused log-on names the model only for the types that have a text of their own; 0 and 7 both
// ask the user to check the connections.
TEST_F(FakeDriver, LogOnRefusalsNameTheAttachedModel)
{
    EXPECT_TRUE(Driver.LoggOn());
    struct TCase
    {
        int UnitType;
        const char* Text;
    } cases[] = {
        {3, "Unable to Log on. It appears that the connected unit is a '-3'."},
        {1, "Unable to Log on. It appears that the connected unit is a '-1'."},
        {0, "Unable to Log on. Check module for correct connections."},
        {7, "Unable to Log on. Check module for correct connections."},
    };
    for (const TCase& c : cases) {
        // Clears the previous row's message, so that exactly one record belongs to this row.
        TestPrompt().Clear();
        FakeCall<void (*)(int, int)>("FakeSetLogOn")(0, c.UnitType);
        EXPECT_FALSE(Driver.LoggOn());
        ASSERT_EQ(TestPrompt().Records().size(), 1u);
        EXPECT_EQ(TestPrompt().Records()[0].Text, QLatin1String(c.Text));
        EXPECT_EQ(TestPrompt().Records()[0].Buttons, TMsgDlgButtons(mbCancel));
    }
    // A driver that was neither loaded nor opened must answer with a message instead of calling a
    // function it does not have.
    TDllObject unopened;
    EXPECT_FALSE(unopened.LoggOn());
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Unable to Log on.  Driver not initialised."));
}

TEST_F(FakeDriver, ErrorTextAndTheTextsOfTheWrappers)
{
    FakeCall<void (*)(int)>("FakeSetErrorCode")(93);
    EXPECT_EQ(Driver.ErrorText(), QStringLiteral("93: Out of Mapping Memory"));

    // Texts handed in are cut at 255 characters.
    EXPECT_TRUE(Driver.ProgramSetpoint(QString(300, QLatin1Char('7')), QStringLiteral("1"), 1));
    EXPECT_EQ(FakeCall<int (*)()>("FakeLastTextLength")(), 255);

    // A text comes back only when the library answers true.
    QString low = QStringLiteral("low"), high = QStringLiteral("high");
    EXPECT_TRUE(Driver.ReadSetpoint(low, high, 1));
    EXPECT_EQ(low, QStringLiteral("reply"));
    // Put back by hand, because the successful call replaced it; otherwise the check below could
    // not tell an untouched text from a new one.
    low = QStringLiteral("low");
    FakeCall<void (*)(int)>("FakeSetResult")(0);
    EXPECT_FALSE(Driver.ReadSetpoint(low, high, 1));
    EXPECT_EQ(low, QStringLiteral("low"));

    QString unit, system;
    EXPECT_FALSE(Driver.ReadUnitAddresses(unit, system));
    // The list holds a single text: the failed ReadSetpoint above stayed silent, and only
    // ReadUnitAddresses reports its failure itself.
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error reading unit addresses.")});
    FakeCall<void (*)(int)>("FakeSetResult")(1);
    EXPECT_TRUE(Driver.ReadUnitAddresses(unit, system));
    EXPECT_EQ(unit, QStringLiteral("5"));
    EXPECT_EQ(system, QStringLiteral("77"));
}

TEST_F(FakeDriver, MappingAddressesComeBackAsUnitReferences)
{
    TDriverMapping mapping;
    // Starts as true, so the false below must have come from the call.
    bool end = true;
    ASSERT_TRUE(Driver.ReadMappings(mapping, end));
    EXPECT_FALSE(end);
    EXPECT_EQ(mapping.Kind, 3);
    EXPECT_EQ(mapping.Destination, QStringLiteral("#12"));
    // Only a real address gets the '#'. The other slots, -1, NONE and the empty text, come through
    // without it.
    EXPECT_EQ(mapping.Repeaters, (std::array<QString, 5>{QStringLiteral("#3"), QStringLiteral("-1"),
                                                         QStringLiteral(" NONE "), QString(), QStringLiteral("-1")}));
}

// The port opened in SetUp although these functions are missing, so they are looked up when called
// and not counted among the exports that opening requires.
TEST_F(FakeDriver, MissingConversionsAndVersionAreNamed)
{
    QString value = QStringLiteral("5"), maximum, minimum;
    EXPECT_FALSE(Driver.GetSetpointValue(value, maximum, minimum));
    EXPECT_FALSE(Driver.ReturnUpdateTimeValue(value, 1, maximum, minimum));
    int field = 0, number = 0, kind = 0, offset = 0;
    EXPECT_FALSE(Driver.ReturnOutputAddressandType(field, number, kind, offset));
    QString a, b, c, d;
    // A missing version function is reported too, but the call still succeeds and fills in a
    // question mark.
    EXPECT_TRUE(Driver.GetVersion(a, b, c, d));
    EXPECT_EQ(a, QStringLiteral("?"));
    const QStringList texts = TestPrompt().Texts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], QStringLiteral("Unable to locate procedure GetSetpointValue in dll."));
    EXPECT_EQ(texts[1], QStringLiteral("Unable to locate procedure ReturnUpdateTimeValue in dll."));
    EXPECT_TRUE(
        texts[2].startsWith(QStringLiteral("Unable to locate procedure ReturnOutputAddressandType in dll.  Error # ")));
    EXPECT_EQ(texts[3], QStringLiteral("Unable to find dll Function Version."));
    // The driver remains usable after the failed lookups.
    EXPECT_EQ(Driver.ReadSecurity(), 0x1234);
}

// Conversions and the version need a loaded library but no open port.
TEST(DllObject, ConversionsWithoutAPort)
{
    const TProgramFolder folder(tarvix::test::TestBinDir());
    std::unique_ptr<TDllObject> driver = LoadDriverLibrary(QStringLiteral("T240_4.dll"));
    ASSERT_TRUE(driver);
    QString a, b, c, d;
    EXPECT_TRUE(driver->GetVersion(a, b, c, d));
    EXPECT_EQ(QStringList({a, b, c, d}), QStringList({"1", "1", "4", "7"}));
    QString time = QStringLiteral("0:0:20:0"), maximum, minimum;
    EXPECT_TRUE(driver->ReturnUpdateTimeValue(time, 1, maximum, minimum));
    // The text comes back in full form, with two digits in each part.
    EXPECT_EQ(time, QStringLiteral("00:00:20:00"));
    EXPECT_EQ(maximum, QStringLiteral("05:16:07:54"));
    // A conversion the library refuses leaves the texts alone.
    QString value = QStringLiteral("50");
    EXPECT_FALSE(driver->GetSetpointValue(value, maximum, minimum));
    EXPECT_EQ(value, QStringLiteral("50"));
    int field = 0, offset = 0;
    // Field 1 and offset 2 are fed to the reverse call below, which must return the number 6 and
    // kind 4 they were made from.
    EXPECT_TRUE(driver->ReturnOutputNumber(field, 6, 4, offset)); // digital I/O 6
    EXPECT_EQ(field, 1);
    EXPECT_EQ(offset, 2);
    int number = 0, kind = 0;
    EXPECT_TRUE(driver->ReturnOutputAddressandType(field, number, kind, offset));
    EXPECT_EQ(number, 6);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(driver->ErrorText(), QStringLiteral("Driver ERROR")) << "no port, nothing bound";
    // The refused GetSetpointValue showed nothing: a refusal by the library is silent, while a
    // missing function brings up a message.
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST(DllObject, ARunThroughT2401WirelaneAndASimulatedUnit)
{
    const TProgramFolder folder(tarvix::test::TestBinDir());
    // Declared before the driver, so the unit and its port entry outlast it even if an assertion
    // ends the test early.
    TUnitOnComPort line;
    line.Unit.ActAs240Unit("240 01");
    TDllObject driver;
    ASSERT_TRUE(driver.Load(QStringLiteral("T240_1.dll")));
    ASSERT_TRUE(driver.OpenCommPort(Port));
    ASSERT_TRUE(driver.LoggOn());
    EXPECT_TRUE(line.Unit.IsLoggedOn());
    ASSERT_TRUE(driver.ProgramUnitInfo(QStringLiteral("9"), QStringLiteral("1234")));
    // Reads the unit's memory directly, so a mistake that writing and reading shared in the driver
    // could not hide.
    EXPECT_EQ(line.Unit.Word('M', 0xB632), 9);
    QString unit, system;
    ASSERT_TRUE(driver.ReadUnitAddresses(unit, system));
    EXPECT_EQ(unit, QStringLiteral("9"));
    EXPECT_EQ(system, QStringLiteral("1234"));

    // The security code image programs and checks the unit through it.
    EXPECT_TRUE(driver.ProgramSecurity({0x4142, 0x4344, 0x4546, 0x4748, 0}));
    EXPECT_EQ(line.Unit.Word('M', 0xB6DE), 0x4142);
    EXPECT_EQ(driver.ReadSecurity(), 0);

    // A failed call leaves its reason.
    QString time;
    EXPECT_FALSE(driver.ReadUpdateTime(time, 19, 1));
    // The reason belongs to the call just made, so it is read before any other call to the driver.
    EXPECT_EQ(driver.ErrorText(), QStringLiteral("10: Unknown Update/Drop time for Unit Type"));

    TDriverMapping mapping;
    mapping.Kind = 3;
    mapping.SourceCode = 12;
    mapping.SourceNumber = 2;
    mapping.OutputField = 4;
    mapping.Destination = QStringLiteral("9");
    mapping.Invert = true;
    // The order matters: clear, start, program, stop. The chain ends at the first step that fails,
    // so no later step runs on a half-finished one.
    ASSERT_TRUE(driver.ClearMappings() && driver.StartProgrammingMapping() && driver.ProgramAMapping(mapping) &&
                driver.StopProgrammingMapping());
    EXPECT_EQ(line.Unit.Word('M', 0xB634), 0x9909);
    ASSERT_TRUE(driver.StartReadingMapping());
    TDriverMapping read;
    bool end = true;
    ASSERT_TRUE(driver.ReadMappings(read, end));
    EXPECT_FALSE(end);
    EXPECT_EQ(read.Destination, QStringLiteral("#9"));
    EXPECT_EQ(read.SourceCode, 12);
    EXPECT_TRUE(read.Invert);
    // Reading past the last mapping is a success with `end` set, not a failure, so a reading loop
    // has to test both.
    ASSERT_TRUE(driver.ReadMappings(read, end));
    EXPECT_TRUE(end);

    EXPECT_TRUE(driver.CloseCommPort());
    EXPECT_TRUE(driver.Unload());
    EXPECT_TRUE(TestPrompt().Records().empty());
}

// Nothing in this file registers COM98. Unlike the opening that fails on missing exports, this one
// leaves no error function to ask, so ErrorText falls back to its general text.
TEST(DllObject, APortThatDoesNotOpen)
{
    const TProgramFolder folder(tarvix::test::TestBinDir());
    TDllObject driver;
    ASSERT_TRUE(driver.Load(QStringLiteral("T360_K.dll")));
    EXPECT_FALSE(driver.OpenCommPort(98));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Unable to open COM98. The port may be in use, or not present.")});
    EXPECT_EQ(driver.ErrorText(), QStringLiteral("Driver ERROR"));
}

} // namespace
