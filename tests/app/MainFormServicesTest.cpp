// What the model asks of the main window: the Ethernet page's hand-over of an
// image's IP address to the debug socket, the unit page's address labels,
// and the value and selection dialogs behind the units' seams.
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/dialogs/EditValuesForm.h"
#include "app/dialogs/SpinEditForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "common/ScriptedModal.h"
#include "comms/framed/DebugSocket.h"
#include "devices/r720/R720Forms.h"
#include "devices/units/EditValuesDialog.h"
#include "devices/units/UnitAddressLabels.h"
#include "gateways/GatewayImageTestSupport.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "project/units/UnitHooks.h"
#include "views/commslog/TheSocketForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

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
    auto* page = form.Pages->PageAs<TUnitPage>(NodeKinds::Unit);
    ASSERT_NE(page, nullptr);
    labels->ShowUnitAddress(QStringLiteral("30"));
    labels->ShowSecondaryAddress(QStringLiteral("3"));
    EXPECT_EQ(page->UnitAddress_Label->text(), QStringLiteral("30"));
    EXPECT_EQ(page->SecAddrVal_Label->text(), QStringLiteral("3"));
    // Without a main window the labels are nobody's.
    Form.reset();
    labels->ShowUnitAddress(QStringLiteral("31"));
}

using MainFormDialogs = TProgramTest;

TEST_F(MainFormDialogs, TheUnitsAskForANumberAndTwoValuesThroughTheMainWindowsDialogs)
{
    WriteSettings();
    CreateForm();
    TServiceScope services;
    RegisterAppServices(services);
    ASSERT_NE(EditValuesDialogSeam().Get(), nullptr);
    EXPECT_TRUE(bool(R720FormsSeam().Get().SelectOutputs));

    TScriptedModal modal;
    modal.Expect<TForm_SpinEdit>([](TForm_SpinEdit& form) {
        EXPECT_EQ(form.SpinEdit->minimum(), 0);
        EXPECT_EQ(form.SpinEdit->maximum(), 95);
        EXPECT_EQ(form.SpinEdit->value(), 10);
        form.SpinEdit->setValue(33);
        form.OK_BitBtn->click();
    });
    int address = 10;
    EXPECT_TRUE(UnitDialogs().InputNumber(QStringLiteral("Change Broadcast Address"),
                                          QStringLiteral("Broadcast Address"), address, 0, 95));
    EXPECT_EQ(address, 33);

    modal.Expect<TForm_EditValues>([](TForm_EditValues& form) {
        form.Edit_Value2->setText(QStringLiteral("2"));
        form.OK_BitBtn->click();
    });
    TEditValuesRequest request;
    request.Value1 = QStringLiteral("1");
    request.Value2 = QStringLiteral("1");
    request.Validate = [](const QString&, const QString& second) { return second == QLatin1String("2"); };
    QString first;
    QString second;
    EXPECT_TRUE(EditValuesDialogSeam().Get()->Run(request, first, second));
    EXPECT_EQ(first, QStringLiteral("1"));
    EXPECT_EQ(second, QStringLiteral("2"));
}

} // namespace
} // namespace tarvix::test
