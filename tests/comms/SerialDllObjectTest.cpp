// The program's binding of Wirelane: the driver list row and COM paths.
#include "comms/SerialDllObject.h"
#include "common/TestSupport.h"

#include "common/ScriptedPrompt.h"
#include "foundation/QtPrinters.h"
#include "foundation/settings/ComPorts.h"
#include "peers/LegacyUnitSimulator.h"
#include "platform/wirelane/Wirelane.h"

#include <gtest/gtest.h>

using tarvix::peers::TLegacyUnitSimulator;
using tarvix::test::TestPrompt;

namespace {

TEST(SerialDllObject, VersionRowOfTheDriversFolder)
{
    TSerialDllObject wirelane;
    ASSERT_TRUE(wirelane.Load(tarvix::test::TestBinDir()));
    QString a, b, c, d;
    ASSERT_TRUE(wirelane.ReadVersion(a, b, c, d));
    // Four version strings go in and two columns come out: the number and the description.
    EXPECT_EQ(TSerialDllObject::VersionRow(a, b, c, d),
              QStringList({QStringLiteral("1.0.0"), QStringLiteral("Wirelane serial link, protocol 1")}));
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST(SerialDllObject, MissingLibraryOrVersionCall)
{
    TSerialDllObject missing;
    EXPECT_FALSE(missing.Load(QStringLiteral("/nonexistent")));
    // Load looks for the library in the Drivers folder below the one it is given, and the message
    // names the full path.
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Unable to find /nonexistent/Drivers/Wirelane.dll")});
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
    // The prompt keeps its records, so without this the next check would also find the first
    // message.
    TestPrompt().Clear();

    TSerialDllObject noVersion;
    ASSERT_TRUE(noVersion.Load(QStringLiteral(NO_VERSION_PROGRAM_DIR)));
    // A value left from before: the row below must still show question marks after the failed
    // call.
    QString a = QStringLiteral("x"), b, c, d;
    EXPECT_FALSE(noVersion.ReadVersion(a, b, c, d));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Unable to find dll Function Version.")});
    EXPECT_EQ(TSerialDllObject::VersionRow(a, b, c, d), QStringList({QStringLiteral("?.?.?"), QStringLiteral("?")}));
}

TEST(SerialDllObject, WirelaneOpensThePortTheProgramRegistered)
{
    TLegacyUnitSimulator unit;
    RegisterComPort(44, QString::fromStdString(unit.SlavePath()));
    // Wirelane has a port table of its own; registering the port with the program does not reach
    // it without this call.
    PublishComPortToWirelane(44);
    ASSERT_TRUE(OpenPort(44, 9600));
    // Address and value are hexadecimal text: "1A0" and "5C" arrive as 0x1A0 and 0x5C.
    EXPECT_TRUE(WriteCharSpace("1A0", "5C", "WE"));
    EXPECT_EQ(unit.Byte('E', 0x1A0), 0x5C);
    ClosePort();

    // The program's table changes: Wirelane follows once told.
    UnregisterComPort(44);
    // Publishing a number that is no longer registered withdraws its path, so the next open fails.
    PublishComPortToWirelane(44);
    EXPECT_FALSE(OpenPort(44, 9600));
}

} // namespace
