// The register image location dialog and the gateway entry editor on real
// gateway images: pages, selection and colours of the location dialog, and
// the entry editor's panels driven through their controls while the dialog
// is shown modally. Both windows are saved under build/screenshots/.
#include "GatewayDialogTestSupport.h"
#include "gateways/AnybusTestSupport.h"
#include "gateways/GatewayImageTestSupport.h"

#include "gateways/fieldbus/AnybusConfig.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "gateways/images/BlockMappings.h"
#include "n8model/N8ModelServices.h"
#include "project/units/UnitInterfaces.h"
#include "views/ModulePictures.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/UserCfgAddForm.h"
#include "views/n8/registers/UnitIOSelectorForm.h"

#include "common/ScriptedModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// The forms colour their hint labels through the style sheet, so the test looks there for the name
// Qt gives black and not at the palette.
bool IsBlack(QLabel* label)
{
    return label->styleSheet().contains(QColor(Qt::black).name());
}

// Both forms are members, so a test starts with fresh ones. Tests that install a form in a seam do
// so with a local object, which is gone again before the form is destroyed.
class GatewayDialogs : public TGatewayImageTest
{
protected:
    // Gives null when the unit could not be added; the tests assert on the result before they use
    // it.
    TMaps240c* MapsOfGateway(const QString& model, int address)
    {
        TUnit* unit = Add(model, address);
        return unit ? TMaps240c::Of(unit) : nullptr;
    }

    TImageLcn_Form Location;
    TUserCfgAdd_Form Editor;
};

TEST(EntryEditorPictures, TheGenericModuleReplacesEveryPictureUnlessTheSettingsSayOff)
{
    const QStringList names = {QStringLiteral("SourceGateway_Image"), QStringLiteral("DestGateway_Image"),
                               QStringLiteral("RadioInterface_Image"), QStringLiteral("DF1Master_Image"),
                               QStringLiteral("ModbusMaster_Image")};
    // Compared as images, because QImage has a comparison of its pixels and QPixmap has none.
    const QImage generic = ModulePicture(TModulePicture::Generic).toImage();
    const auto pictures = [&names](const QByteArray& settings) {
        // The settings must be in force while the form is built and must outlast it, so they are
        // declared first.
        TScopedSettings scoped(settings);
        TUserCfgAdd_Form form;
        QList<QImage> images;
        for (const QString& name : names) {
            auto* label = form.findChild<QLabel*>(name);
            // A label that is not found gives a null image, which fails the comparisons below and
            // does not crash the test.
            images.append(label ? label->pixmap().toImage() : QImage());
        }
        return images;
    };
    // Settings without the key must behave like the key set to ON: generic is the default.
    for (const QByteArray& settings :
         {QByteArray("[APPLICATION]\r\n"), QByteArray("[APPLICATION]\r\nCommsModuleGeneric=ON\r\n")})
        for (const QImage& image : pictures(settings))
            EXPECT_EQ(image, generic) << settings.constData();

    const QList<QImage> own = pictures("[APPLICATION]\r\nCommsModuleGeneric=OFF\r\n");
    // The checks below index the list, so its size is settled first.
    ASSERT_EQ(own.size(), 5);
    EXPECT_EQ(own[0], ModulePicture(TModulePicture::Gateway).toImage());
    EXPECT_EQ(own[1], own[0]) << "source and destination gateway";
    EXPECT_EQ(own[2], ModulePicture(TModulePicture::RadioInterface).toImage());
    EXPECT_EQ(own[3], ModulePicture(TModulePicture::Df1Master).toImage());
    EXPECT_EQ(own[4], ModulePicture(TModulePicture::ModbusMaster).toImage());
    // Without this the comparisons above would also hold if ModulePicture returned the generic
    // picture for all kinds.
    for (const QImage& image : own)
        EXPECT_NE(image, generic);
}

// With usage 1 and 2 the page count depends on the gateway model, 48 for the 240-C and 45 for the
// 240-G; with usage 4 both have 50. At a hundred registers a page, 48 pages reach no further than
// register 4799.
TEST_F(GatewayDialogs, PagesFollowTheUsageKindAndTheGatewayModel)
{
    TMaps240c* c = MapsOfGateway(QStringLiteral("240-C"), 40);
    TMaps240c* g = MapsOfGateway(QStringLiteral("240-G"), 41);
    ASSERT_TRUE(c && g);
    struct TCase
    {
        TMaps240c* Maps;
        int Usage;
        int Pages;
    };
    const TCase cases[] = {{c, 1, 48}, {c, 2, 48},  {g, 1, 45},  {g, 2, 45},    {c, 4, 50},
                           {g, 4, 50}, {c, 0, 100}, {c, 8, 100}, {c, 0x20, 100}};
    for (const TCase& cs : cases) {
        // One dialog is prepared again for each case, so the page count must follow the latest
        // call and keep nothing of the one before.
        ASSERT_TRUE(Location.Prepare(*cs.Maps, -1, false, cs.Usage, 1));
        EXPECT_EQ(Location.PageCount(), cs.Pages) << cs.Usage;
    }
    EXPECT_EQ(Location.PageCaption(0), QStringLiteral("I/O Reg's 0-99"));
    EXPECT_EQ(Location.PageCaption(4), QStringLiteral("I/O Reg's 400-499"));
    EXPECT_EQ(Location.CurrentPage(), 0) << "no location: the first page";
    EXPECT_EQ(Location.GetSelectedLocation(), -1);
}

class FieldbusLocationDialog : public TAnybusImageTest
{
protected:
    TImageLcn_Form Location;
};

// A single-bit write of three bits at byte 4 (bits 0..2) and a candidate of
// two bits from bit 1 there: under each bit's own column the bit list shows
// the write area's bit, then the two conflicts; a click under a column's
// caption selects that bit.
TEST_F(FieldbusLocationDialog, EachBitShowsItsUsageUnderItsOwnColumn)
{
    TAnybusConfig* image = MakeFieldbus(ptProfibus);
    ASSERT_NE(image, nullptr);
    // The last three numbers are the count, the byte offset and the first bit: three bits from bit
    // 0 of byte 4.
    AddEntry(*image, 1, 0, 10, 3, 4, 0);
    ASSERT_EQ(image->GetCount(), 1);
    // The candidate goes into the editor and is not stored in the image, so the dialog can compare
    // it with the write area as a pending choice.
    FillEntry(*image, EntryEditor(), 1, 0, 20, 2, 4, 1);

    ASSERT_TRUE(Location.Prepare(*image, 4, false, 0, 0));
    auto* bits = Location.findChild<QTreeWidget*>(QStringLiteral("BitOrder_ListView"));
    ASSERT_NE(bits, nullptr);
    ASSERT_EQ(bits->topLevelItemCount(), 3) << "one row per location";
    EXPECT_EQ(bits->headerItem()->text(0), QStringLiteral("Bits 7-0"));
    EXPECT_EQ(bits->headerItem()->text(1), QStringLiteral("7"));
    // Row 1 is the chosen location, with its neighbours before and after it. Byte offset 4 is
    // location 5, as the group title below says, so the rows stand for locations 4, 5 and 6.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Location.UsageLocationCaption(row),
                  QStringLiteral("  %1").arg(image->LocationOfOffset(4, 0) - 1 + row));

    // Bits fill from bit 0 at the right: columns 7, 6, 5 are bits 0, 1, 2.
    const QList<int> expected = {-1, -1, -1, -1, -1, 2, 2, 1};
    // The bit of a column is 7 - column. Column 7 is bit 0, which the stored write holds alone,
    // hence 1; columns 6 and 5 are bits 1 and 2, which both claim, hence 2. The tree itself has
    // these columns one further right, since its column 0 holds the location caption.
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(Location.BitUsageImage(1, column), expected[column]) << "column " << column;
        // The rows of the neighbouring locations must stay unmarked, so usage does not spill over
        // from byte 4.
        EXPECT_EQ(Location.BitUsageImage(0, column), -1);
        EXPECT_EQ(Location.BitUsageImage(2, column), -1);
    }

    // Shown, the candidate's bits appear one after the other; the result is
    // the same.
    Location.resize(Location.sizeHint());
    // Shown without a modal loop, so the test goes on while the dialog is open.
    Location.show();
    Location.GoToLocation(4);
    SaveScreenshot(Location, QStringLiteral("fieldbus_location_dialog.png"));
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(Location.BitUsageImage(1, column), expected[column]) << "column " << column;

    auto* group = Location.findChild<QGroupBox*>(QStringLiteral("BitUsage_GroupBox"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->title().startsWith(QStringLiteral("BIT Usage for BYTE Location 5")))
        << group->title().toStdString();

    // The click is sent as the signal the tree would emit. Tree column 1 is bit 7, so column 6 is
    // bit 2.
    emit bits->itemClicked(bits->topLevelItem(1), 6);
    EXPECT_EQ(bits->headerItem()->text(6), QStringLiteral("2"));
    EXPECT_EQ(Location.GetSelectedBit(), 2);
    Location.hide();
}

// Under Modbus TCP addressing a single bit of the Ethernet image is a
// Modbus bit: the bit order and its arrows give way to the bit numbers
// selected, the location list is captioned "Location+" and the bits of the
// word run from 0 at the left.
TEST_F(FieldbusLocationDialog, AModbusTcpBitShowsTheBitNumbersSelected)
{
    // The addressing mode is set through TEthernet_TCP, so the image needs its concrete type.
    auto* image = dynamic_cast<TEthernet_TCP*>(MakeFieldbus(ptEthernetTcp));
    ASSERT_NE(image, nullptr);
    // Set before the entry is filled and the dialog prepared, since both are meant to work under
    // Modbus TCP addressing.
    image->SetModbusTCPAddressMode(true);
    FillEntry(*image, EntryEditor(), 1, 0, 20, 4, 6, 2);
    image->EditCopy().SetInstance(255);
    ASSERT_TRUE(Location.Prepare(*image, 6, false, 0, 0));
    Location.resize(Location.sizeHint());
    Location.show();
    Location.GoToLocation(6);
    // Lets pending show and layout events run, as visibility and column positions are measured
    // below.
    QApplication::processEvents();
    SaveScreenshot(Location, QStringLiteral("fieldbus_location_modbus_dialog.png"));

    auto* modbus = Location.findChild<QLabel*>(QStringLiteral("ModbusSelction_Label"));
    ASSERT_NE(modbus, nullptr);
    // isVisible holds for a child when its window is on screen too, so this check needs the dialog
    // shown.
    EXPECT_TRUE(modbus->isVisible());
    EXPECT_TRUE(modbus->text().startsWith(QStringLiteral("BIT Locations "))) << modbus->text().toStdString();
    EXPECT_TRUE(modbus->text().endsWith(QStringLiteral(" are Selected."))) << modbus->text().toStdString();
    for (const char* name : {"MSBitFirst_Label", "LSBitFirst_Label", "Left_RightArrow_Image", "Left_LeftArrow_Image",
                             "Right_RightArrow_Image", "Right_LeftArrow_Image"})
        EXPECT_FALSE(Location.findChild<QLabel*>(QString::fromLatin1(name))->isVisible()) << name;
    auto* locations = Location.findChild<QTreeWidget*>(QStringLiteral("SelectedLcn_ListView"));
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(locations->headerItem()->text(0), QStringLiteral("Location+"));
    auto* bits = Location.findChild<QTreeWidget*>(QStringLiteral("BitOrder_ListView"));
    ASSERT_NE(bits, nullptr);
    // One caption column and the sixteen bits of a word. Bit n stands in column n + 1, the reverse
    // of the byte view, where the highest bit comes first.
    ASSERT_EQ(bits->columnCount(), 17);
    EXPECT_EQ(bits->headerItem()->text(1), QStringLiteral("0"));
    EXPECT_EQ(bits->headerItem()->text(16), QStringLiteral("15"));
    // Every bit column is on screen, none cut by the list's edge.
    const int shown = bits->viewport()->width();
    // A column's right edge is its viewport position plus its width, and it may not pass the width
    // of the viewport.
    for (int column = 1; column <= 16; ++column)
        EXPECT_LE(bits->header()->sectionViewportPosition(column) + bits->columnWidth(column), shown) << column;

    // The same bit in byte addressing: the order text between its arrows.
    image->SetModbusTCPAddressMode(false);
    // The mode was changed on the image behind the open dialog. Dropping the location and choosing
    // it again takes the dialog through its display under the new mode.
    Location.GoToLocation(-1);
    Location.GoToLocation(6);
    EXPECT_FALSE(modbus->isVisible());
    // In byte addressing the location list carries the same heading as the first column of the bit
    // list, in place of "Location+".
    EXPECT_EQ(locations->headerItem()->text(0), bits->headerItem()->text(0));
    EXPECT_TRUE(Location.findChild<QLabel*>(QStringLiteral("LSBitFirst_Label"))->isVisible());
    EXPECT_TRUE(Location.findChild<QLabel*>(QStringLiteral("Left_LeftArrow_Image"))->isVisible());
    EXPECT_TRUE(Location.findChild<QLabel*>(QStringLiteral("Right_LeftArrow_Image"))->isVisible());
    EXPECT_FALSE(Location.findChild<QLabel*>(QStringLiteral("Left_RightArrow_Image"))->isVisible());
    Location.hide();
}

TEST_F(GatewayDialogs, ALocationIsShownOnItsPageAndAUserPageChangeDropsIt)
{
    TMaps240c* maps = MapsOfGateway(QStringLiteral("240-C"), 40);
    ASSERT_NE(maps, nullptr);
    // The arguments are the first register, the count and the kind: block output on 455 to 457,
    // bus input on 459 and radio input on 450 and 451. All of them lie on page 4, but the choice
    // made below overlaps just the first.
    maps->MarkRegisterUsage(455, 3, ruBlockOutput);
    maps->MarkRegisterUsage(459, 1, ruBusInput);
    maps->MarkRegisterUsage(450, 2, ruRadioInput);
    // Two registers from 457 cover 457 and 458. Register 457 is already a block output, so that
    // label turns black; the radio input at 450 is on the same page but outside the choice, so its
    // label does not.
    ASSERT_TRUE(Location.Prepare(*maps, 457, false, ruBlockInput, 2));
    EXPECT_EQ(Location.CurrentPage(), 4);
    EXPECT_EQ(Location.GetSelectedLocation(), 457);
    EXPECT_EQ(Location.Grid()->currentRow(), 5);
    EXPECT_EQ(Location.Grid()->currentColumn(), 7);
    EXPECT_EQ(Location.CellText(5, 7), QStringLiteral("457"));
    EXPECT_EQ(Location.DescriptionText(), QStringLiteral("Current Selection = I/O Register 457 to I/O Register 458"));
    EXPECT_TRUE(Location.UsageLabelBlack(ruBlockOutput));
    EXPECT_TRUE(Location.UsageLabelBlack(ruBlockInput)) << "the kind being chosen";
    EXPECT_FALSE(Location.UsageLabelBlack(ruRadioInput));
    // Cell (5, 5) is register 455 and cell (5, 0) is register 450. Marks are drawn for used
    // registers outside the selection as well.
    EXPECT_FALSE(Location.CellMask(5, 5).IsEmpty());
    EXPECT_FALSE(Location.CellMask(5, 0).IsEmpty());
    Location.resize(Location.sizeHint());
    Location.show();
    SaveScreenshot(Location, QStringLiteral("register_location_dialog.png"));

    // On page 4, row 2 and column 3 give 400 + 20 + 3 = 423. The count of two stays, so the
    // description ends at 424.
    Location.ClickCell(2, 3);
    EXPECT_EQ(Location.GetSelectedLocation(), 423);
    EXPECT_EQ(Location.DescriptionText(), QStringLiteral("Current Selection = I/O Register 423 to I/O Register 424"));

    // Turning the page by hand leaves the old location out of sight, so the selection is dropped
    // and not carried to the new page.
    Location.SelectPageByUser(7);
    EXPECT_EQ(Location.CurrentPage(), 7);
    EXPECT_EQ(Location.GetSelectedLocation(), -1);
    EXPECT_EQ(Location.DescriptionText(), QStringLiteral("No location has been selected "));
    EXPECT_EQ(Location.SelectionCaption(), QStringLiteral("No Selection."));
    EXPECT_EQ(Location.CellText(0, 0), QStringLiteral("700"));
    Location.hide();
}

TEST_F(GatewayDialogs, TheImagesPickerChoosesThroughTheDialog)
{
    TMaps240c* maps = MapsOfGateway(QStringLiteral("240-C"), 40);
    ASSERT_NE(maps, nullptr);
    // From here to the end of the test the image finds this form when it asks for a register
    // selection dialog.
    TScopedInstall<IRegisterSelectionDialog*> dialog(RegisterSelectionDialogSeam(), &Location);
    // This just queues the callback. It runs once the modal loop inside CheckRegisterControl
    // starts, so it has to be set up before that call.
    WhileShown(Location, [this] {
        Location.ClickCell(1, 2);
        Location.OKButton()->click();
    });
    QString text = QStringLiteral("300");
    // The text 300 opens page 3, where the clicked row 1 and column 2 give 312. The chosen
    // register comes back through the same string.
    ASSERT_TRUE(maps->CheckRegisterControl(text, 1, 0));
    EXPECT_EQ(text, QStringLiteral("312"));

    // Rejecting the dialog must make the call answer false and leave the caller's text as it was.
    WhileShown(Location, [this] { Location.reject(); });
    text = QStringLiteral("5");
    EXPECT_FALSE(maps->CheckRegisterControl(text, 1, 0)) << "cancelled";
    EXPECT_EQ(text, QStringLiteral("5"));
}

TEST_F(GatewayDialogs, TheModbusMasterPanelKeepsTheSlaveLocationInTheCommandsRange)
{
    TGatewayConfig* image = MakeGateway(ptModbusMaster);
    ASSERT_NE(image, nullptr);
    ListOf(*image);
    // The seam makes the image use the real editor form. The call to CheckEntryLimit further down
    // opens it, and the queued callback runs inside that call.
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    WhileShown(Editor, [this] {
        EXPECT_EQ(Editor.CurrentPanel()->objectName(), QStringLiteral("MMaster_Panel"));
        Editor.MMCommand()->setCurrentIndex(1);
        // Clicked, not merely set, so that the handler runs which moves the slave location into
        // the range of register writes.
        Editor.MMDataKind(1)->click();
        EXPECT_EQ(Editor.MMSlaveLcn()->value(), 40001) << "a register write goes to the output registers";
        EXPECT_TRUE(IsBlack(Editor.MMHint(3)));
        EXPECT_FALSE(IsBlack(Editor.MMHint(0)));
        EXPECT_FALSE(IsBlack(Editor.MMHint(4)));
        Editor.MMSlaveLcn()->setValue(12);
        // setValue does not raise editingFinished, which Qt sends when the user leaves the field
        // or presses Enter, so the test raises it to run the leaving logic.
        emit Editor.MMSlaveLcn()->editingFinished();
        EXPECT_EQ(Editor.MMCommand()->currentIndex(), 1) << "12 is an output coil: still a write";
        // Location 12 lies among the output bits, so the panel changes from registers to bits
        // while the command remains a write.
        EXPECT_TRUE(Editor.MMDataKind(0)->isChecked());
        EXPECT_TRUE(IsBlack(Editor.MMHint(0)));
        Editor.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    image->CheckEntryLimit(true);
    ASSERT_EQ(image->GetCount(), 1);
    // 5 is the Modbus function code for writing a single coil.
    EXPECT_EQ(image->GetEntry(0)->GetWord(4), 5) << "write single coil";
    // The location typed counts from 1 and the stored address from 0, so 12 is stored as 11.
    EXPECT_EQ(image->GetEntry(0)->GetWord(5), 11);
}

TEST_F(GatewayDialogs, TheDf1PanelFollowsFileAndUnprotectedCommands)
{
    TGatewayConfig* image = MakeGateway(ptDf1);
    ASSERT_NE(image, nullptr);
    ListOf(*image);
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    WhileShown(Editor, [this] {
        EXPECT_EQ(Editor.CurrentPanel()->objectName(), QStringLiteral("DF1_Panel"));
        auto* command = Editor.findChild<QComboBox*>(QStringLiteral("DF1_CmdType_ComboBox"));
        auto* fileNumber = Editor.findChild<QSpinBox*>(QStringLiteral("DF1_FileNo_SpinEdit"));
        auto* offset = Editor.findChild<QSpinBox*>(QStringLiteral("DF1_Offset_SpinEdit"));
        // A failing ASSERT leaves the callback and not the test. The dialog would then stay open
        // until the five-second timer of WhileShown rejects it.
        ASSERT_TRUE(command && fileNumber && offset);
        // With this command the file number field holds a memory address, so it takes the full
        // 16-bit range and the offset is hidden.
        command->setCurrentIndex(3);
        EXPECT_EQ(fileNumber->maximum(), 65535) << "a memory location";
        EXPECT_TRUE(offset->isHidden());
        // Going back checks that the file number limit shrinks to 255 again and the offset
        // returns, so the wide range does not stick to the field.
        command->setCurrentIndex(0);
        EXPECT_EQ(fileNumber->maximum(), 255);
        EXPECT_FALSE(offset->isHidden());
        Editor.reject();
    });
    image->CheckEntryLimit(true);
    EXPECT_EQ(image->GetCount(), 0) << "cancelled";
}

// Block mappings are reached through the maps of a gateway, so the fixture makes a Modbus slave
// gateway and edits the block mappings that belong to it.
class EditorOnBlockMappings : public GatewayDialogs
{
protected:
    void SetUp() override
    {
        // The base has to be set up before a gateway can be made. If an ASSERT here fails, the
        // test body is not run, so the tests may use Image without checking it.
        GatewayDialogs::SetUp();
        TGatewayConfig* config = MakeGateway(ptModbusSlave);
        ASSERT_NE(config, nullptr);
        Image = dynamic_cast<TBlockMappings*>(config->GetMaps()->GetBlockMappings());
        ASSERT_NE(Image, nullptr);
        ListOf(*Image);
    }
    // Borrowed from the gateway's maps; the fixture does not delete it.
    TBlockMappings* Image = nullptr;
};

TEST_F(EditorOnBlockMappings, CaptionsInvertAndTheChangeOfStateSwitchFollowTheCommand)
{
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    WhileShown(Editor, [this] {
        EXPECT_EQ(Editor.CurrentPanel()->objectName(), QStringLiteral("BlockMapping_Panel"));
        EXPECT_EQ(Editor.Period()->count(), 16);
        // Index 2 is one of the two reads, which take the timeout captions and offer no Invert.
        Editor.BMCommand()->setCurrentIndex(2);
        EXPECT_EQ(Editor.COSLabel()->text(), QStringLiteral("Response Timeout"));
        EXPECT_EQ(Editor.DisableCOS()->text(), QStringLiteral("Disable"));
        EXPECT_TRUE(Editor.Invert()->isHidden());
        // Two clicks go through both states of the switch: the first locks the delay at 255, the
        // second unlocks it at 5.
        Editor.DisableCOS()->click();
        EXPECT_EQ(Editor.Delay()->value(), 255);
        EXPECT_FALSE(Editor.Delay()->isEnabled());
        Editor.DisableCOS()->click();
        EXPECT_EQ(Editor.Delay()->value(), 5);
        Editor.BMCommand()->setCurrentIndex(1);
        EXPECT_EQ(Editor.COSLabel()->text(), QStringLiteral("COS Delay"));
        EXPECT_EQ(Editor.DisableCOS()->text(), QStringLiteral("Disable COS"));
        EXPECT_FALSE(Editor.Invert()->isHidden());
        // POLL is neither a read nor a plain write, yet it hides Invert as the reads do.
        Editor.BMCommand()->setCurrentIndex(4);
        EXPECT_TRUE(Editor.Invert()->isHidden()) << "POLL";
        // Back to a write command before the entry is filled in, so that the values below belong
        // to the command accepted with OK.
        Editor.BMCommand()->setCurrentIndex(0);
        Editor.Destinations()->setCurrentRow(0);
        Editor.findChild<QLineEdit*>(QStringLiteral("BM_DestUnit_Edit"))->setText(QStringLiteral("5"));
        Editor.SourceIO()->setText(QStringLiteral("100"));
        Editor.DestIO()->setText(QStringLiteral("200"));
        Editor.BMIOCount()->setValue(8);
        // The form is given the size its layout asks for, so the picture does not depend on the
        // size it was opened with.
        Editor.resize(Editor.sizeHint());
        SaveScreenshot(Editor, QStringLiteral("gateway_entry_editor.png"));
        Editor.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    Image->CheckEntryLimit(true);
    ASSERT_EQ(Image->GetCount(), 1);
    // The shared editor record keeps the panel's values after the dialog has closed, so the
    // accepted register can be read there.
    EXPECT_EQ(EntryEditor().BM.DestinationRegister, 200);
}

TEST_F(EditorOnBlockMappings, F10OpensAPickerOnlyWhileItIsEnabled)
{
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    // With no selection dialog installed, the picker's opening is counted but no second modal
    // window comes up to hold the test.
    TScopedInstall<IRegisterSelectionDialog*> location(RegisterSelectionDialogSeam(), nullptr);
    WhileShown(Editor, [this] {
        // The checks compare with this starting value, so they do not depend on openings from
        // before the first key.
        const int before = Editor.PickerOpenings();
        QTest::keyClick(Editor.SourceIO(), Qt::Key_F10);
        EXPECT_EQ(Editor.PickerOpenings(), before + 1);
        // The source field can be edited, so a digit is plain input here and must not open the
        // picker.
        QTest::keyClick(Editor.SourceIO(), Qt::Key_5);
        EXPECT_EQ(Editor.PickerOpenings(), before + 1) << "typed into an editable field";
        auto* destinationPicker = Editor.findChild<QPushButton*>(QStringLiteral("BM_DestIO_SpeedButton"));
        ASSERT_NE(destinationPicker, nullptr);
        EXPECT_FALSE(destinationPicker->isEnabled()) << "no destination unit chosen yet";
        // F10 follows the state of the picker button. With the destination picker disabled the key
        // does nothing, so the count stays where it was.
        QTest::keyClick(Editor.DestIO(), Qt::Key_F10);
        EXPECT_EQ(Editor.PickerOpenings(), before + 1);
        Editor.BMCommand()->setCurrentIndex(4);
        ASSERT_TRUE(Editor.DestIO()->isReadOnly()) << "a POLL has no destination register to type";
        // In a read-only field a letter may ask for the picker, but it must not end up in the
        // text.
        QTest::keyClick(Editor.DestIO(), Qt::Key_A);
        EXPECT_EQ(Editor.DestIO()->text(), QString()) << "the keys were not typed";
        Editor.reject();
    });
    Image->CheckEntryLimit(true);
    EXPECT_EQ(Image->GetCount(), 0);
}

// The unit is no 240-G gateway, so its mappings go through the destination command check, which
// refuses command 2.
TEST_F(EditorOnBlockMappings, ReadWordsToANonGatewayUnitAreRefusedOnApply)
{
    TUnit* remote = Add(QStringLiteral("RTU"), 7);
    ASSERT_NE(remote, nullptr);
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    TestPrompt().Clear();
    WhileShown(Editor, [this, remote] {
        Editor.BMCommand()->setCurrentIndex(2);
        int row = -1;
        // The row is found by the unit's name, because the order of the destinations is not
        // something this test sets.
        for (int i = 0; i < Editor.Destinations()->count(); ++i)
            if (Editor.Destinations()->item(i)->text() == remote->GetUnitName())
                row = i;
        if (row < 0) {
            Editor.reject();
            return;
        }
        Editor.Destinations()->setCurrentRow(row);
        // Apply is called directly: it answers false, the message can be read, and the dialog is
        // still open to be rejected.
        EXPECT_FALSE(Editor.Apply());
        EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("A valid Command Type must be selected.")));
        Editor.reject();
    });
    Image->CheckEntryLimit(true);
    EXPECT_EQ(Image->GetCount(), 0);
}

// An N8 unit's I/O selector as the user answers it, with what it was shown.
class TScriptedIOSelector : public IUnitIOSelectorForm
{
public:
    // Static because the editor gets its selector from the class below, so the test holds no
    // pointer to it. The list lasts from test to test, which is why the fixture clears it in
    // SetUp.
    static inline QStringList Calls;
    // The answer is fixed and differs from the register the test types, so a value copied from the
    // input cannot pass for the selector's choice.
    static inline int Chosen = 40003;
    int ShowModal() override
    {
        Calls.append(QStringLiteral("ShowModal"));
        // Accepts at once and starts no event loop, so the key press or click that opened the
        // selector simply carries on.
        return mrOk;
    }
    void SetIgnoreUsedRegisters(bool) override {}
    void SetAllowUsedRegisters(bool) override {}
    void AddPagesForUnitRanges(const TDataTypeArray& dataTypes, int direction, int) override
    {
        // The number of data types and the direction are recorded as text, so a test can compare
        // the whole sequence of calls in one go.
        Calls.append(QStringLiteral("Pages %1 types, direction %2").arg(dataTypes.size()).arg(direction));
    }
    void AddPagesForRanges(const TIOAddressRestrictionRangeArray&) override {}
    void SetCurrentAddress(int) override {}
    void SelectAddressAndCount(int address, int count) override
    {
        Calls.append(QStringLiteral("Select %1 %2").arg(address).arg(count));
    }
    int SelectedAddress() const override { return Chosen; }
};

// The class the editor looks up to make a selector. It makes a new scripted one per request, and
// the caller owns it.
class TScriptedIOSelectorClass : public TFormViewClass
{
public:
    std::unique_ptr<IViewForm> CreateForObject(QObject*, TObjectBasic*) const override
    {
        return std::make_unique<TScriptedIOSelector>();
    }
    std::unique_ptr<IViewForm> CreateForListItem(QObject*, TObjectBase*, TObjectListBase*) const override
    {
        return nullptr;
    }
};

// The block mappings of a gateway in a project that also holds an N8 unit.
class EditorWithAnN8Destination : public EditorOnBlockMappings
{
protected:
    // The order matters: the settings must know the N8 type and the services must be registered
    // before the unit is added.
    void SetUp() override
    {
        EditorOnBlockMappings::SetUp();
        QFile file(GatewaysSettingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        // The new type goes in right behind the section heading, and its own section is appended
        // below, so the gateway types in the file stay as they are.
        text.replace("[Unit_Types]\n", "[Unit_Types]\nN8=N8UNIT\n");
        FN8Settings.emplace(text + "\n[N8UNIT]\nNumb_Addr=1\n");
        FN8Services.emplace();
        RegisterN8ModelServices(*FN8Services);
        // The scripted class is registered under the name of the real selector form, so the
        // editor's own lookup leads to it.
        FN8Services->Register(ViewClasses(), QStringLiteral("TForm_ViewUnitIOSelector"),
                              static_cast<const TViewClass*>(&FSelectorClass));
        // This comes last, because the type name is known through the settings started above.
        N8 = Add(QStringLiteral("N8"), 9);
        ASSERT_NE(N8, nullptr);
        TScriptedIOSelector::Calls.clear();
    }
    void TearDown() override
    {
        // The base is torn down first, while the N8 services and settings still stand, since its
        // project holds a unit that came from them. The scopes then end in the reverse of their
        // order in SetUp.
        EditorOnBlockMappings::TearDown();
        FN8Services.reset();
        FN8Settings.reset();
    }
    // Selects the N8 unit's row of the destination list.
    bool SelectN8Row()
    {
        // Answers false when the unit is not listed, so callers can tell a unit that takes no
        // block mappings from a selected one.
        for (int i = 0; i < Editor.Destinations()->count(); ++i)
            if (Editor.Destinations()->item(i)->text() == N8->GetUnitName()) {
                Editor.Destinations()->setCurrentRow(i);
                return true;
            }
        return false;
    }
    TUnit* N8 = nullptr;

private:
    // Declared before the services that hold a pointer to it. Members are destroyed in reverse
    // order, so it outlives them.
    TScriptedIOSelectorClass FSelectorClass;
    // Optional, so that SetUp and TearDown decide when the scope starts and ends, and not the
    // construction of the fixture.
    std::optional<TScopedSettings> FN8Settings;
    std::optional<TServiceScope> FN8Services;
};

TEST_F(EditorWithAnN8Destination, TheDestinationComesFromTheN8UnitsIOSelector)
{
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    TestPrompt().Clear();
    WhileShown(Editor, [this] {
        // The editor opens with no command chosen, which is what the first half of the test needs.
        ASSERT_EQ(Editor.BMCommand()->currentIndex(), -1);
        ASSERT_TRUE(SelectN8Row()) << "the N8 unit takes block mappings";
        // Without a command the direction of the transfer is unknown, so the picker asks for one
        // and makes no selector.
        Editor.findChild<QPushButton*>(QStringLiteral("BM_DestIO_SpeedButton"))->click();
        EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Please select a Command Type")));
        EXPECT_TRUE(TScriptedIOSelector::Calls.isEmpty()) << "no selector without a command";

        Editor.BMCommand()->setCurrentIndex(0);
        ASSERT_TRUE(SelectN8Row());
        Editor.BMIOCount()->setValue(3);
        Editor.DestIO()->setText(QStringLiteral("40001"));
        QTest::keyClick(Editor.DestIO(), Qt::Key_F10);
        // The order counts as well: the pages are added first, then the typed register is selected
        // with the count of 3, and the selector is shown last.
        EXPECT_EQ(TScriptedIOSelector::Calls,
                  QStringList({QStringLiteral("Pages 5 types, direction 2"), QStringLiteral("Select 40001 3"),
                               QStringLiteral("ShowModal")}))
            << "outputs for a write, from the typed register, a run of the count";
        // 40003 is the scripted answer. It replaces the typed 40001 both in the field and in the
        // editor record.
        EXPECT_EQ(Editor.DestIO()->text(), QStringLiteral("40003"));
        EXPECT_EQ(EntryEditor().BM.DestinationRegister, 40003);

        TScriptedIOSelector::Calls.clear();
        Editor.BMCommand()->setCurrentIndex(3);
        QTest::keyClick(Editor.DestIO(), Qt::Key_F10);
        // Guards the first() below, which may not be called on an empty list.
        ASSERT_FALSE(TScriptedIOSelector::Calls.isEmpty());
        EXPECT_EQ(TScriptedIOSelector::Calls.first(), QStringLiteral("Pages 5 types, direction 0")) << "a read: any";
        Editor.reject();
    });
    Image->CheckEntryLimit(true);
    EXPECT_EQ(Image->GetCount(), 0);
}

// The same with the program's own "I/O Selector" dialog.
class EditorWithTheN8Selector : public EditorWithAnN8Destination
{
protected:
    void SetUp() override
    {
        // The base registers the scripted selector first. The scope opened after it registers the
        // real form, which the editor then finds instead.
        EditorWithAnN8Destination::SetUp();
        FSelector.emplace();
        RegisterIOSelectorForm(*FSelector);
    }
    void TearDown() override
    {
        // The inner scope ends before the base closes its own, so the scopes unwind in the reverse
        // of their opening.
        FSelector.reset();
        EditorWithAnN8Destination::TearDown();
    }

private:
    std::optional<TServiceScope> FSelector;
};

TEST_F(EditorWithTheN8Selector, ARegisterPickedInTheSelectorLandsInTheEntry)
{
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    TestPrompt().Clear();
    WhileShown(Editor, [this] {
        Editor.BMCommand()->setCurrentIndex(0);
        ASSERT_TRUE(SelectN8Row());
        Editor.BMIOCount()->setValue(2);
        Editor.DestIO()->setText(QStringLiteral("40001"));
        {
            // The script lives in its own block, so it serves one opening of the selector and the
            // second opening gets a new one. It must be in place before the click, which does not
            // return until the selector has closed.
            TScriptedModal modal;
            modal.Expect<TForm_ViewUnitIOSelector>([](TForm_ViewUnitIOSelector& form) {
                EXPECT_EQ(form.SelectedAddress(), 40001) << "the typed register is selected";
                form.Edit_Address->setText(QStringLiteral("40005"));
                // click() does nothing on a disabled button, so the selector would stay open if
                // the typed address had not been accepted.
                ASSERT_TRUE(form.BitBtn_OK->isEnabled());
                form.BitBtn_OK->click();
            });
            Editor.findChild<QPushButton*>(QStringLiteral("BM_DestIO_SpeedButton"))->click();
        }
        EXPECT_EQ(Editor.DestIO()->text(), QStringLiteral("40005"));
        EXPECT_EQ(EntryEditor().BM.DestinationRegister, 40005);

        {
            TScriptedModal modal;
            modal.Expect<TForm_ViewUnitIOSelector>([](TForm_ViewUnitIOSelector& form) {
                // The second opening starts from the register picked in the first, which shows
                // that the choice went back into the field.
                EXPECT_EQ(form.SelectedAddress(), 40005);
                // The address is changed before Cancel, so the test can tell a dropped choice from
                // one that was never made.
                form.Edit_Address->setText(QStringLiteral("40009"));
                form.BitBtn_Cancel->click();
            });
            QTest::keyClick(Editor.DestIO(), Qt::Key_F10);
        }
        EXPECT_EQ(Editor.DestIO()->text(), QStringLiteral("40005")) << "Cancel changes nothing";
        EXPECT_EQ(EntryEditor().BM.DestinationRegister, 40005);
        Editor.reject();
    });
}

TEST_F(GatewayDialogs, TheFieldbusCountTakesBackAnOverlapWithAnotherWrite)
{
    auto* image = dynamic_cast<TAnybusConfig*>(MakeGateway(ptProfibus));
    ASSERT_NE(image, nullptr);
    ListOf(*image);
    // A word write at offset 4 (location 3) through the scripted dialog.
    Dialogs.FillEditor = [image](TEntryEditor& editor) {
        TAnybusPanel& panel = editor.Anybus;
        panel.Command = 1;
        image->UpdateEntryForm();
        panel.Mode = 2;
        panel.IOReg = QStringLiteral("10");
        panel.IOCount = 1;
        image->EditCopy().W[3] = 4;
        // Word locations count from 1 and a word takes two bytes, so offset 4 is 4 / 2 + 1 = 3.
        panel.Location = QString::number(image->LocationOfOffset(4, 0));
    };
    image->CheckEntryLimit(true);
    ASSERT_EQ(image->GetCount(), 1);

    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Editor);
    TestPrompt().Clear();
    WhileShown(Editor, [this, image] {
        EXPECT_EQ(Editor.CurrentPanel()->objectName(), QStringLiteral("Anybus_Panel"));
        Editor.ABCommand()->setCurrentIndex(1);
        EXPECT_EQ(image->EditCopy().Offset(), 0) << "the free search starts at the area start";
        // Two words from offset 0 take bytes 0 to 3 and stop just short of the stored write.
        Editor.ABIOCount()->setValue(2);
        EXPECT_EQ(Editor.ABIOCount()->value(), 2) << "offsets 0..3 are free";
        // Three words would take bytes 0 to 5 and run into the word at offset 4, so the field goes
        // back to 2 and the prompt names the conflict.
        Editor.ABIOCount()->setValue(3);
        EXPECT_EQ(Editor.ABIOCount()->value(), 2) << "offset 4 belongs to the other write";
        EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(QStringLiteral("is already used")));

        // Single-bit transfers: the bit offset is offered and the count may
        // reach a bit per bit of the area.
        auto* offset = Editor.findChild<QSpinBox*>(QStringLiteral("AB_Offset"));
        ASSERT_NE(offset, nullptr);
        EXPECT_FALSE(offset->isEnabled());
        // The mode button is found by its caption among all radio buttons of the form, and clicked
        // so that its handler runs.
        for (QRadioButton* mode : Editor.findChildren<QRadioButton*>())
            if (mode->text() == QStringLiteral("Single Bit Mode"))
                mode->click();
        EXPECT_TRUE(offset->isEnabled());
        // The count is now in bits, so its limit is the area's size in bytes times eight.
        EXPECT_EQ(Editor.ABIOCount()->maximum(), image->AreaSize() * 8);
        // The mask keeps bits 1 to 3, where the transfer size is held, and leaves the other flags
        // out of the comparison.
        EXPECT_EQ(EntryEditor().Anybus.LastTransferFlags & 0x0E, 2) << "the single-bit size";
        Editor.reject();
    });
    image->CheckEntryLimit(true);
    // The rejected editor adds nothing: the one entry is the word write made at the start.
    EXPECT_EQ(image->GetCount(), 1);
}

} // namespace
} // namespace tarvix::test
