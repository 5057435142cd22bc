// The Modbus TCP, serial port and Ethernet pages of the fixture N8 project
// through the running main window: a client mapping added on the Modbus TCP
// page shows in its table and is in the project after it is opened again;
// one added on the RS-232 page is preset to the port's gateway; the mouse
// wheel leaves the serial port's lists alone; the serial port page scrolls
// in a short window; the Ethernet page checks its addresses against the
// interface's own mask.
#include "FixtureProjects.h"
#include "N8WindowSupport.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "foundation/core/Exceptions.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/NetworkSettingsFrame.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/ports/ModbusTCPMappingForm.h"
#include "views/n8/ports/SerialFrames.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

namespace tarvix::test {
namespace {

class N8PortPagesWindow : public TProgramServicesTest
{
protected:
    void Open()
    {
        Folder = Scratch.filePath(QStringLiteral("n8"));
        if (!QDir(Folder).exists()) {
            ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), Folder));
        }
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_NE(Window->Session->Units(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    // Selects the node of the unit with the caption; answers the page shown.
    template <class TPage> TPage* Select(const QString& unit, const QString& caption)
    {
        auto* tree = Window->findChild<QTreeView*>();
        if (!tree)
            return nullptr;
        const QAbstractItemModel* model = tree->model();
        const QModelIndexList units =
            model->match(model->index(0, 0), Qt::DisplayRole, unit, 1, Qt::MatchExactly | Qt::MatchRecursive);
        if (units.isEmpty())
            return nullptr;
        for (int row = 0; row < model->rowCount(units.first()); ++row) {
            const QModelIndex child = model->index(row, 0, units.first());
            if (child.data().toString() == caption) {
                tree->setCurrentIndex(child);
                QCoreApplication::processEvents();
                for (TPage* page : Window->findChildren<TPage*>())
                    if (page->isVisible())
                        return page;
            }
        }
        return nullptr;
    }
    TUnitN8* North() const
    {
        return TUnitN8::AsUnitN8(Window->Session->Units()->FindByName(QStringLiteral("North Field")));
    }
    // The dialog filled for a read into the first permitted register.
    static void FillRead(TForm_ViewModbusTCPMapping& form, int remote)
    {
        form.ComboBox_Direction->setCurrentIndex(0);
        QTest::mouseClick(form.RadioButton_RegisterOutputs, Qt::LeftButton);
        form.SpinEdit_SlaveRegister->setValue(remote);
        form.LocalSelector->SetAddress(form.LocalSelector->GetRanges().value(0).First);
        form.UpdateApply();
    }

    QString Folder;
};

TEST_F(N8PortPagesWindow, AMappingAddedOnTheModbusPageIsInTheTableAndTheProject)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* page = Select<TFrame_ViewModbusTCP>(QStringLiteral("North Field"), QStringLiteral("Modbus"));
    ASSERT_NE(page, nullptr);
    page->CheckBox_ModbusMaster->click();
    ASSERT_NE(page->MappingsFrame, nullptr);
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
            EXPECT_TRUE(form.GoupBox_SlaveNetwork->isVisible());
            FillRead(form, 40020);
            form.ComboBox_NetworkAddress->setCurrentIndex(TForm_ViewModbusTCPMapping::naIPAddressPort);
            form.Frame_IPAddressSlave->SetAddress(0x0A000009);
            EXPECT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        page->MappingsFrame->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(page->MappingsFrame->Frame_Table->DrawGrid->model()->rowCount(), 1);
    ASSERT_EQ(North()->GetModbusTCP()->GetMappings()->GetCount(), 1);

    // Opened again: the mapping comes from the project's files.
    Window->Projects->CloseProject();
    ASSERT_NO_FATAL_FAILURE(Open());
    TModbusTCPMappings* mappings = North()->GetModbusTCP()->GetMappings();
    ASSERT_EQ(mappings->GetCount(), 1);
    EXPECT_EQ(mappings->GetMapping(0)->GetRegRemote(), 40020);
    EXPECT_EQ(mappings->GetMapping(0)->GetServerIP(), 0x0A000009u);
    EXPECT_TRUE(North()->GetModbusTCP()->GetClientEnabled());
    Window->Projects->CloseProject();
}

// A client mapping edited or added, and a serial port's data rate changed,
// while the project file cannot be written: the mapping dialog closes at
// OK and the one message tells why; the table, the port's list, the model
// and Config.Dat keep what they held.
TEST_F(N8PortPagesWindow, AChangeWhoseSaveFailsLeavesThePagesAsConfigDatHoldsThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* page = Select<TFrame_ViewModbusTCP>(QStringLiteral("North Field"), QStringLiteral("Modbus"));
    ASSERT_NE(page, nullptr);
    page->CheckBox_ModbusMaster->click();
    ASSERT_NE(page->MappingsFrame, nullptr);
    TModbusTCPMappings* mappings = North()->GetModbusTCP()->GetMappings();
    const auto fill = [](TForm_ViewModbusTCPMapping& form, int remote) {
        FillRead(form, remote);
        form.ComboBox_NetworkAddress->setCurrentIndex(TForm_ViewModbusTCPMapping::naIPAddressPort);
        form.Frame_IPAddressSlave->SetAddress(0x0A000009);
    };
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewModbusTCPMapping>([&](TForm_ViewModbusTCPMapping& form) {
            fill(form, 40020);
            form.BitBtn_OK->click();
        });
        page->MappingsFrame->BitBtn_Add->click();
        ASSERT_TRUE(modal.ScriptUsedUp());
    }
    ASSERT_EQ(mappings->GetCount(), 1);
    const QString configDat = QDir(Folder).filePath(QStringLiteral("Config.Dat"));
    // The page and the model are made again when the project is read again.
    const auto mappingsPage = [this] {
        auto* shown = Select<TFrame_ViewModbusTCP>(QStringLiteral("North Field"), QStringLiteral("Modbus"));
        return shown ? shown->MappingsFrame : nullptr;
    };
    const auto rows = [&] {
        QStringList texts;
        QAbstractItemModel* table = mappingsPage()->Frame_Table->DrawGrid->model();
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                texts.append(table->index(r, c).data().toString());
        return texts;
    };
    for (const bool add : {false, true}) {
        SCOPED_TRACE(add ? "added" : "edited");
        const QByteArray stored = ReadFileBytes(configDat);
        ASSERT_NE(mappingsPage(), nullptr);
        const QStringList shown = rows();
        TFrame_ViewModbusTCPMappings* table = mappingsPage();
        table->Frame_Table->DrawGrid->setCurrentIndex(table->Frame_Table->DrawGrid->model()->index(0, 1));
        bool closed = false;
        TScriptedModal modal;
        modal.Expect<TForm_ViewModbusTCPMapping>([&](TForm_ViewModbusTCPMapping& form) {
            fill(form, 40030);
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            ASSERT_NO_FATAL_FAILURE(ClickWhileDiskFull(form, *form.BitBtn_OK, closed));
            if (!closed)
                form.BitBtn_Cancel->click();
        });
        (add ? table->BitBtn_Add : table->BitBtn_Edit)->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_TRUE(closed);
        ExpectTheCommandsOneError();
        ASSERT_NE(mappingsPage(), nullptr);
        EXPECT_EQ(rows(), shown);
        mappings = North()->GetModbusTCP()->GetMappings();
        ASSERT_EQ(mappings->GetCount(), 1);
        EXPECT_EQ(mappings->GetMapping(0)->GetRegRemote(), 40020);
        EXPECT_EQ(ReadFileBytes(configDat), stored);
    }

    auto* serial = Select<TFrame_ViewRS485>(QStringLiteral("North Field"), QStringLiteral("RS485"));
    ASSERT_NE(serial, nullptr);
    TRS485* port = North()->GetRS485();
    const qint32 rate = port->GetBaudRate();
    const QByteArray stored = ReadFileBytes(configDat);
    ASSERT_EQ(serial->ComboBox_BaudRate->currentIndex(), rate);
    TestPrompt().Clear();
    {
        TScopedFileSizeLimit full(0);
        ASSERT_TRUE(full.Active());
        serial->ComboBox_BaudRate->setCurrentIndex(rate + 1);
    }
    // The choice ended inside the list's own signal: the project is read
    // again from a queued call, the page shown again with it.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(TestPrompt().Texts().size(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    serial = Select<TFrame_ViewRS485>(QStringLiteral("North Field"), QStringLiteral("RS485"));
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(North()->GetRS485()->GetBaudRate(), rate);
    EXPECT_EQ(serial->ComboBox_BaudRate->currentIndex(), rate);
    EXPECT_EQ(ReadFileBytes(configDat), stored);
    Window->Projects->CloseProject();
}

TEST_F(N8PortPagesWindow, AMappingAddedOnTheRS232PageGoesToItsGateway)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* page = Select<TFrame_ViewRS232>(QStringLiteral("North Field"), QStringLiteral("RS232"));
    ASSERT_NE(page, nullptr);
    page->ComboBox_OperatingMode->setCurrentIndex(1);
    ASSERT_NE(page->Frame_Mappings, nullptr);
    ASSERT_TRUE(page->Frame_Mappings->isVisible());
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewModbusTCPMapping>([](TForm_ViewModbusTCPMapping& form) {
            EXPECT_EQ(form.Frame_IPAddressSlave->GetAddress(), LoopbackAddress);
            EXPECT_EQ(form.SpinEdit_SlavePortNumber->value(), 503);
            EXPECT_EQ(form.ComboBox_NetworkAddress->currentText(), QStringLiteral("Local RS232"));
            EXPECT_FALSE(form.GoupBox_SlaveNetwork->isVisible());
            FillRead(form, 40001);
            form.BitBtn_OK->click();
        });
        page->Frame_Mappings->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    TModbusTCPMappings* mappings = North()->GetModbusTCP()->GetMappings();
    ASSERT_EQ(mappings->GetCount(), 1);
    EXPECT_TRUE(mappings->GetMapping(0)->IsRS232Mapping());
    EXPECT_EQ(page->Frame_Mappings->Frame_Table->DrawGrid->model()->rowCount(), 1);
    // The Modbus TCP page lists it too.
    auto* modbus = Select<TFrame_ViewModbusTCP>(QStringLiteral("North Field"), QStringLiteral("Modbus"));
    ASSERT_NE(modbus, nullptr);
    ASSERT_NE(modbus->MappingsFrame, nullptr);
    EXPECT_EQ(modbus->MappingsFrame->Frame_Table->DrawGrid->model()->rowCount(), 1);
    Window->Projects->CloseProject();
}

// A turn of the mouse wheel over the control, as the window system delivers
// it (a real turn also gives a list the focus first).
void TurnWheel(QWidget* control, int delta)
{
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(control, &wheel);
}

TEST_F(N8PortPagesWindow, TheWheelOverTheSerialPortListsChangesNeitherTheListsNorThePort)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    // In "Expansion I/O" all four lists are enabled.
    TRS485* port = North()->GetRS485();
    port->ChangeOperatingMode(nullptr, 2);
    auto* page = Select<TFrame_ViewRS485>(QStringLiteral("North Field"), QStringLiteral("RS485"));
    ASSERT_NE(page, nullptr);
    const auto settings = [port] {
        return QList<qint32>{port->GetOperatingMode(), port->GetBaudRate(), port->GetDataFormat(),
                             port->GetFlowControl()};
    };
    const QList<qint32> before = settings();
    ASSERT_EQ(before.value(0), 2);
    for (QComboBox* combo : {page->ComboBox_OperatingMode, page->ComboBox_BaudRate, page->ComboBox_DataFormat,
                             page->ComboBox_FlowControl}) {
        ASSERT_TRUE(combo->isEnabled()) << combo->objectName().toStdString();
        const int shown = combo->currentIndex();
        // Over a list without the focus, then over the focused list, both ways.
        page->setFocus();
        for (const bool focused : {false, true}) {
            if (focused) {
                combo->setFocus();
                ASSERT_TRUE(WaitUntil([combo] { return combo->hasFocus(); }));
            }
            TurnWheel(combo, -120);
            TurnWheel(combo, 120);
            TurnWheel(combo, 120);
            EXPECT_EQ(combo->currentIndex(), shown) << combo->objectName().toStdString() << " focused " << focused;
        }
    }
    EXPECT_EQ(settings(), before);
    EXPECT_TRUE(page->Frame_Expansion->isVisible()) << "the mode stayed";
    // The keyboard still changes a list, and the port with it.
    page->ComboBox_BaudRate->setFocus();
    QTest::keyClick(page->ComboBox_BaudRate, Qt::Key_Down);
    EXPECT_EQ(port->GetBaudRate(), before.value(1) + 1);
}

// In a window too short for it, the serial port page scrolls: each of its
// controls can be brought fully into view, in every operating mode.
TEST_F(N8PortPagesWindow, TheSerialPortPageScrollsInAShortWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->resize(1000, 300);
    QCoreApplication::processEvents();
    // Another page shown first shares the pane.
    ASSERT_NE(Select<TFrame_View>(QStringLiteral("North Field"), QStringLiteral("Mappings")), nullptr);
    auto* page = Select<TFrame_ViewRS232>(QStringLiteral("North Field"), QStringLiteral("RS232"));
    ASSERT_NE(page, nullptr);
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        page->ComboBox_OperatingMode->setCurrentIndex(mode);
        QCoreApplication::processEvents();
        ASSERT_LT(page->height(), page->minimumSizeHint().height() + 400) << "the page takes the pane's height";
        int controls = 0;
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!qobject_cast<QComboBox*>(control) && !qobject_cast<QSpinBox*>(control) &&
                !qobject_cast<QCheckBox*>(control) && !qobject_cast<QPushButton*>(control))
                continue;
            if (!control->isVisibleTo(page))
                continue;
            ++controls;
            // The scroll box nearest to the control brings it into view.
            for (QWidget* parent = control->parentWidget(); parent && parent != Window; parent = parent->parentWidget())
                if (auto* box = qobject_cast<QScrollArea*>(parent);
                    box && box->widget() && box->widget()->isAncestorOf(control)) {
                    box->ensureWidgetVisible(control, 0, 0);
                    break;
                }
            QCoreApplication::processEvents();
            EXPECT_EQ(control->visibleRegion().boundingRect(), control->rect()) << control->objectName().toStdString();
        }
        EXPECT_GE(controls, 4);
    }
    Window->Projects->CloseProject();
}

TEST_F(N8PortPagesWindow, TheEthernetPageChecksItsAddressesAgainstTheInterfacesMask)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TNetwork* ethernet = North()->GetEthernet();
    ASSERT_NE(ethernet, nullptr);
    // The interface's defaults.
    ethernet->ChangeIPNetworkMask(nullptr, 0xFFFFFF00u);
    ethernet->ChangeIPAddress(nullptr, 0xC0A8017Bu);
    ethernet->ChangeGateWayIP(nullptr, 0xC0A8017Bu);
    auto* page = Select<TFrame_ViewNetworkSettings>(QStringLiteral("North Field"), QStringLiteral("Ethernet"));
    ASSERT_NE(page, nullptr);
    const auto octetTexts = [](TFrame_IPAddress* frame) {
        QStringList texts;
        for (QLineEdit* edit : frame->Edit_Octets)
            texts.append(edit->text());
        return texts.join(u'.');
    };
    const auto hints = [](TFrame_IPAddress* frame) {
        QStringList texts;
        for (QLineEdit* edit : frame->Edit_Octets)
            texts.append(edit->toolTip());
        return texts;
    };
    const QStringList none = {QString(), QString(), QString(), QString()};
    EXPECT_EQ(octetTexts(page->Frame_IPAddress), QStringLiteral("192.168.1.123"));
    EXPECT_EQ(octetTexts(page->Frame_NetworkMask), QStringLiteral("255.255.255.0"));
    for (TFrame_IPAddress* frame : {page->Frame_GatewayIP, page->Frame_IPAddress, page->Frame_NetworkMask}) {
        EXPECT_FALSE(frame->HasError()) << frame->objectName().toStdString();
        EXPECT_EQ(hints(frame), none) << frame->objectName().toStdString();
        for (QLineEdit* edit : frame->Edit_Octets)
            EXPECT_NE(edit->palette().color(QPalette::Text), QColor(Qt::red)) << edit->objectName().toStdString();
    }

    // The network's own address, shown again from the model, is refused
    // against the same mask.
    ethernet->ChangeIPAddress(nullptr, 0xC0A80100u);
    EXPECT_EQ(octetTexts(page->Frame_IPAddress), QStringLiteral("192.168.1.0"));
    EXPECT_TRUE(page->Frame_IPAddress->HasError());
    EXPECT_EQ(hints(page->Frame_IPAddress),
              (QStringList{QString(), QString(), QString(), QStringLiteral("Not a valid IP Address")}));
    EXPECT_FALSE(page->Frame_GatewayIP->HasError());
    // A wider mask makes the same address a host again.
    ethernet->ChangeIPNetworkMask(nullptr, 0xFFFF0000u);
    EXPECT_FALSE(page->Frame_IPAddress->HasError());
    EXPECT_EQ(hints(page->Frame_IPAddress), none);
    Window->Projects->CloseProject();
}

// An address typed into the Ethernet page's IP address boxes as a user
// types it, each key to the box that has the focus: a dot moves on to the
// next box with its text selected to be typed over, the last box keeps its
// dot out, and Enter stores the address the four boxes show. The project
// opened again holds it.
TEST_F(N8PortPagesWindow, AnAddressTypedWithDotsFillsTheBoxesInTurn)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TNetwork* ethernet = North()->GetEthernet();
    ASSERT_NE(ethernet, nullptr);
    ethernet->ChangeIPEnabled(nullptr, true);
    ethernet->ChangeDHCPServiceUse(nullptr, false);
    ethernet->ChangeIPNetworkMask(nullptr, 0xFFFFFF00u);
    ethernet->ChangeIPAddress(nullptr, 0xC0A8017Bu);
    auto* page = Select<TFrame_ViewNetworkSettings>(QStringLiteral("North Field"), QStringLiteral("Ethernet"));
    ASSERT_NE(page, nullptr);
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    TFrame_IPAddress* frame = page->Frame_IPAddress;
    const auto shown = [frame] {
        QStringList texts;
        for (QLineEdit* edit : frame->Edit_Octets)
            texts.append(edit->text());
        return texts.join(u'.');
    };
    struct TCase
    {
        const char* Typed;
        const char* Shown; // also what Enter stores
        int FocusedBox;    // 0 = the first box
    } cases[] = {
        {"10.1.2.3", "10.1.2.3", 3},
        {"172.16.5.200.", "172.16.5.200", 3},
        {"11.12", "11.12.5.200", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        QLineEdit* first = frame->Edit_Octets[0];
        first->setFocus(Qt::MouseFocusReason);
        first->selectAll();
        ASSERT_EQ(QApplication::focusWidget(), first);
        for (const char* key = c.Typed; *key; ++key) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, *key);
        }
        EXPECT_EQ(shown(), QLatin1String(c.Shown));
        EXPECT_EQ(QApplication::focusWidget(), frame->Edit_Octets[std::size_t(c.FocusedBox)]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(ethernet->GetIPAddressText(), QLatin1String(c.Shown));
        EXPECT_EQ(shown(), QLatin1String(c.Shown));
        EXPECT_FALSE(frame->HasError());
    }
    Window->Projects->CloseProject();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(North(), nullptr);
    EXPECT_EQ(North()->GetEthernet()->GetIPAddressText(), QStringLiteral("11.12.5.200"));
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
