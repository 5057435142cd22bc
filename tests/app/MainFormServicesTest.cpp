// What the model asks of the main window: the Ethernet page's hand-over of an
// image's IP address to the debug socket, and the unit page's address labels.
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/mainwindow/MainFormServices.h"
#include "comms/framed/DebugSocket.h"
#include "devices/units/UnitAddressLabels.h"
#include "gateways/GatewayImageTestSupport.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "views/commslog/TheSocketForm.h"

#include <QLabel>

namespace tarvix::test {
namespace {

using EthernetDebugOptions = TGatewayImageTest;

TEST_F(EthernetDebugOptions, TheSocketTakesTheAddressTheImageTookFromThePage)
{
    auto* image = dynamic_cast<TEthernet_TCP*>(MakeGateway(ptEthernetTcp));
    ASSERT_NE(image, nullptr);
    TDebugSocket socket;
    TTheSocket_Form form(nullptr, &socket);
    form.SetDebugPort(16384);
    TScopedInstall<IDebugSocketSettings*> installed(DebugSocketSettingsSeam(), &form);

    // Showing the settings page gives the socket the dialog's settings.
    image->ShowSettingsPage();
    EXPECT_EQ(socket.GetAddress(), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(socket.GetPort(), 16384);

    // Entering the network debug options: the page goes into the image, which
    // is saved, and the dialog and the socket take the image's address.
    Page.Controls().Ethernet.IP = {"192", "168", "0", "10"};
    SetSocketIPAddress(*image);
    EXPECT_EQ(image->GetIPAddress(), 0xC0A8000Au);
    EXPECT_FALSE(image->IsModified());
    EXPECT_EQ(form.GetIPAddressText(), QStringLiteral("192.168.0.10"));
    EXPECT_EQ(socket.GetAddress(), QStringLiteral("192.168.0.10"));

    // An address the image refuses leaves the socket on the image's own.
    TestPrompt().Clear();
    Page.Controls().Ethernet.IP = {"10", "0", "0", "300"};
    SetSocketIPAddress(*image);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Invalid IP Address: each of its four numbers must lie between 0 and 255.")});
    EXPECT_EQ(socket.GetAddress(), QStringLiteral("192.168.0.10"));
}

// The reload of every mapping reaches a 240-C gateway too: its remotes, its
// image mappings and its gateway image come back from the project's files.
TEST_F(EthernetDebugOptions, AGatewaysMappingsAndImageComeBackFromAReload)
{
    auto* image = dynamic_cast<TEthernet_TCP*>(MakeGateway(ptEthernetTcp));
    ASSERT_NE(image, nullptr);
    TUnit* gateway = Units->FindByAddressText(QStringLiteral("40"));
    TUnit* remote = Add(QStringLiteral("RTU"), 5);
    ASSERT_TRUE(gateway && remote);
    ASSERT_NE(MapInput(remote, QStringLiteral("DIN1"), gateway, 10), nullptr);
    ASSERT_NE(MapOutput(gateway, 11, remote, QStringLiteral("DOT1")), nullptr);
    Page.Controls().Ethernet.IP = {"192", "168", "0", "10"};
    image->ReadSettingsPage();
    image->SaveToFile();
    const QStringList gatewayMappings = Describe(*TMaps240c::Of(gateway));
    const QStringList remoteMappings = DescribeMappings(*MapsOf(remote));
    ASSERT_EQ(gatewayMappings.size(), 3);
    ASSERT_EQ(remoteMappings.size(), 1);

    ReloadMappings();
    EXPECT_EQ(Describe(*TMaps240c::Of(gateway)), gatewayMappings);
    EXPECT_EQ(DescribeMappings(*MapsOf(remote)), remoteMappings);
    auto* reloaded = dynamic_cast<TEthernet_TCP*>(GatewayOf(gateway));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetIPAddress(), 0xC0A8000Au);
}

using MainFormUnitPage = TProgramTest;

TEST_F(MainFormUnitPage, TheAddressLabelsShowWhatTheUnitAdopted)
{
    WriteSettings();
    TTheMainForm& form = CreateForm();
    TServiceScope services;
    RegisterAppServices(services);
    IUnitAddressLabels* labels = UnitAddressLabelsSeam().Get();
    ASSERT_NE(labels, nullptr);
    labels->ShowUnitAddress(QStringLiteral("30"));
    labels->ShowSecondaryAddress(QStringLiteral("3"));
    EXPECT_EQ(form.UnitAddress_Label->text(), QStringLiteral("30"));
    EXPECT_EQ(form.SecAddrVal_Label->text(), QStringLiteral("3"));
    // Without a main window the labels are nobody's.
    Form.reset();
    labels->ShowUnitAddress(QStringLiteral("31"));
}

} // namespace
} // namespace tarvix::test
