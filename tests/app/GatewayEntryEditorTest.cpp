// The gateway entry editor and its location pickers through the running main
// window on a copy of the stored gateway project: after each picker's OK the
// field shows, on screen, what Apply stores; the bit a cell click settles on
// in the fieldbus location dialog is the bit painted, returned and stored; a
// key or a drag that moves the picker's selection does what a click does; and a
// fieldbus mapping edited and applied without a change keeps its own bit and
// byte order, also after the project is opened again, as a Modbus master
// command keeps its slave location.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/PageHost.h"
#include "common/PaintedControl.h"
#include "gateways/fieldbus/AnybusConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/UserCfgAddForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <vector>

namespace tarvix::test {
namespace {

// The field's text once the window shows it; "(not repainted)" when the
// picture on screen stays another within the wait.
QString ShownText(QLineEdit* field)
{
    if (!WaitUntil([field] { return PaintedAsItIs(field); }, 3000))
        return QStringLiteral("(not repainted) ") + field->text();
    return field->text();
}

// A drag with the left button in the picker's grid: pressed on the cell of
// location `from`, moved over each cell of the row and column between, and
// let go on the cell of `to` (both on the page shown).
void DragInGrid(QTableWidget* grid, int from, int to)
{
    const auto centre = [grid](int location) {
        return grid->visualRect(grid->model()->index(location / 10, location % 10)).center();
    };
    QWidget* area = grid->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, centre(from));
    const int step = to % 10 >= from % 10 ? 1 : -1;
    for (int column = from % 10; column != to % 10; column += step)
        QTest::mouseMove(area, centre(from / 10 * 10 + column + step));
    const int rowStep = to / 10 >= from / 10 ? 10 : -10;
    for (int location = from / 10 * 10 + to % 10; location != to; location += rowStep)
        QTest::mouseMove(area, centre(location + rowStep));
    QTest::mouseRelease(area, Qt::LeftButton, {}, centre(to));
}

TAnybusRecord RecordOf(TUserConfig* image, int index)
{
    auto* entry = dynamic_cast<TAnybusConfigEntry*>(image->GetEntry(index));
    return entry ? entry->Record() : TAnybusRecord();
}

class GatewayEntryEditorWindow : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        Modal.WatchdogMs = 30000;
    }
    // A copy of the fixture project opened through the window (the open
    // project closed first).
    void Open(const QString& fixture)
    {
        if (ProgramValues().ProjectOpen)
            Window->Projects->CloseProject();
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(fixture, &Folder));
    }

    TUnit* Unit(const QString& name) const { return dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(name)); }
    // The page of the gateway image of the unit (its mappings node).
    TConfigImagePage* ShowImage(const QString& unitName)
    {
        TUnit* unit = Unit(unitName);
        TMaps240c* maps = unit ? TMaps240c::Of(unit) : nullptr;
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes())
            if (maps && node->GetUserConfig() == maps->GetGatewayImage() &&
                Window->Tree->NodeKind(node) == NodeKinds::ImageMappings) {
                if (!Window->Tree->SelectNode(node))
                    return nullptr;
                return qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
            }
        ADD_FAILURE() << "no image node of " << unitName.toStdString();
        return nullptr;
    }
    // The image node left for its unit's, the project closed and opened again.
    void Reopen(const QString& unitName)
    {
        ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Unit(unitName))));
        Window->Projects->CloseProject();
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen);
    }
    // Edit on the selected row.
    void EditRow(TConfigImagePage& page, int row)
    {
        page.ListModel()->SelectAndShow(row);
        page.Edit_SerialMapping_BitBtn->click();
    }

    static QPushButton* Button(QWidget& form, const char* name)
    {
        return form.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QLineEdit* Edit(QWidget& form, const char* name)
    {
        return form.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static void ChooseMode(TUserCfgAdd_Form& form, const QString& text)
    {
        for (QRadioButton* mode : form.findChildren<QRadioButton*>())
            if (mode->text() == text)
                mode->click();
    }
    // The picker opened by the button: the script's step on it, then OK;
    // the location selected at OK.
    int Pick(QPushButton* button, const std::function<void(TImageLcn_Form&)>& step)
    {
        int selected = -1;
        Modal.Expect<TImageLcn_Form>([step, &selected](TImageLcn_Form& location) {
            step(location);
            selected = location.GetSelectedLocation();
            location.OKButton()->click();
        });
        button->click();
        return selected;
    }
    // What a picker showed and gave for a mapping added by the page's Add.
    struct TPicked
    {
        int Location = -1;     // selected at the picker's OK
        QString Description;   // the picker's, after the move
        QString BitRowCaption; // the picker's bit row (fieldbus locations)
        QString Shown;         // the field, once the picker is gone
        int Row = -1;          // the mapping's row of the image
    };
    // A Modbus master mapping of I/O registers added on the page of "Line
    // Master", its register chosen in the picker by `move`: the picker
    // names register `expected`, the field shows it once the picker is gone
    // and Apply stores it. What the picker showed and gave in `picked`.
    void ExpectMasterRegisterPicked(const std::function<void(TImageLcn_Form&)>& move, int expected, TPicked& picked)
    {
        TConfigImagePage* page = ShowImage(QStringLiteral("Line Master"));
        ASSERT_NE(page, nullptr);
        TUserConfig* registers = page->CurrentImage();
        const int row = registers->GetCount();
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            form.MMCommand()->setCurrentIndex(1);
            form.MMDataKind(1)->click();
            picked.Location = Pick(Button(form, "MM_IOReg_SB"), [&](TImageLcn_Form& location) {
                move(location);
                picked.Description = location.DescriptionText();
            });
            picked.Shown = ShownText(Edit(form, "MM_IOReg_Edit"));
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page->AddSerialMapping_BitBtn->click();
        ASSERT_TRUE(Modal.ScriptUsedUp());
        EXPECT_EQ(picked.Description, QStringLiteral("Current Selection = I/O Register %1").arg(expected));
        EXPECT_EQ(picked.Shown, QString::number(expected));
        ASSERT_EQ(registers->GetCount(), row + 1);
        EXPECT_EQ(registers->GetEntry(row)->GetWord(6), expected);
    }
    // A fieldbus mapping of `count` in `mode` added on the page, its
    // location chosen in the picker by `move`.
    void AddFieldbusLocation(TConfigImagePage& page, const QString& mode, int count,
                             const std::function<void(TImageLcn_Form&)>& move, TPicked& picked)
    {
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            form.ABCommand()->setCurrentIndex(1);
            ChooseMode(form, mode);
            form.ABIOCount()->setValue(count);
            picked.Location = Pick(Button(form, "AB_DPRAM_SB"), [&](TImageLcn_Form& location) {
                move(location);
                picked.Description = location.DescriptionText();
                picked.BitRowCaption = location.UsageLocationCaption(1);
            });
            picked.Shown = ShownText(form.ABLocation());
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page.AddSerialMapping_BitBtn->click();
        ASSERT_TRUE(Modal.ScriptUsedUp());
    }
    // A fieldbus mapping of `count` in `mode` added on the page of the
    // image, its location chosen in the picker by `move`: the picker
    // describes the location as `description` and shows its bit row at
    // `offset`, the field shows the location once the picker is gone, and
    // Apply stores the offset (and `bit`, a single bit's). What the picker
    // showed and gave in `picked`.
    void ExpectFieldbusLocationPicked(TConfigImagePage& page, TAnybusConfig& image, const QString& mode, int count,
                                      const std::function<void(TImageLcn_Form&)>& move, const QString& description,
                                      int offset, int bit, TPicked& picked)
    {
        picked.Row = image.GetCount();
        ASSERT_NO_FATAL_FAILURE(AddFieldbusLocation(page, mode, count, move, picked));
        EXPECT_EQ(picked.Description, QStringLiteral("Current Selection = ") + description);
        EXPECT_EQ(picked.BitRowCaption, QStringLiteral("  %1").arg(offset + 1));
        EXPECT_EQ(picked.Shown, QString::number(offset + 1));
        ASSERT_EQ(image.GetCount(), picked.Row + 1);
        const TAnybusRecord stored = RecordOf(&image, picked.Row);
        EXPECT_EQ(stored.Offset(), offset);
        if (stored.Mode() == 0) {
            EXPECT_EQ(stored.FillPosition(), bit);
        }
    }

    void CheckTheBitACellClickSettlesOn(const QString& unitName);

    QString Folder;
    TScriptedModal Modal;
};

// ---- What a field shows after a picker's OK -----------------------------------------------------

// The Modbus master's two register pickers: each field shows the register
// picked as soon as the picker is gone, and Apply stores those registers.
TEST_F(GatewayEntryEditorWindow, TheModbusMasterRegisterFieldsShowThePickedRegisters)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    TConfigImagePage* page = ShowImage(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    const int row = image->GetCount();
    QString ioShown;
    QString cfShown;
    int cfPicked = -1;
    Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.MMCommand()->setCurrentIndex(1);
        form.MMDataKind(1)->click();
        Pick(Button(form, "MM_IOReg_SB"), [](TImageLcn_Form& location) { location.ClickCell(1, 5); });
        ioShown = ShownText(Edit(form, "MM_IOReg_Edit"));
        // The communications-fail register's picker opens on the page of
        // the register in its field.
        cfPicked = Pick(Button(form, "MM_CFReg_SB"), [](TImageLcn_Form& location) { location.ClickCell(4, 2); });
        cfShown = ShownText(Edit(form, "MM_CF_Edit"));
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(Modal.ScriptUsedUp());
    ASSERT_EQ(image->GetCount(), row + 1);
    EXPECT_EQ(ioShown, QStringLiteral("15"));
    ASSERT_EQ(cfPicked % 100, 42);
    EXPECT_EQ(cfShown, QString::number(cfPicked));
    EXPECT_EQ(image->GetEntry(row)->GetWord(6), 15);
    EXPECT_EQ(image->GetEntry(row)->GetWord(3), cfPicked);
}

// A Modbus master command edited and applied without a change keeps its
// function code and slave location: the editor shows each as it was made,
// the module's special poll (location 0, made as a digital read) among them.
TEST_F(GatewayEntryEditorWindow, AModbusMasterCommandEditedUnchangedKeepsItsSlaveLocation)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    TConfigImagePage* page = ShowImage(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    struct TCommand
    {
        int Command; // 0 Read, 1 Write
        int Kind;    // 0 digital, 1 register
        int Location;
        quint16 Code;
    };
    for (const TCommand& c : {TCommand{0, 0, 0, 0}, TCommand{0, 0, 10003, 2}, TCommand{1, 1, 40010, 6}}) {
        SCOPED_TRACE(c.Location);
        const int row = image->GetCount();
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            form.MMCommand()->setCurrentIndex(c.Command);
            form.MMDataKind(c.Kind)->click();
            form.MMSlaveLcn()->setValue(c.Location);
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page->AddSerialMapping_BitBtn->click();
        ASSERT_TRUE(Modal.ScriptUsedUp());
        ASSERT_EQ(image->GetCount(), row + 1);
        const quint16 offset = image->GetEntry(row)->GetWord(5);
        ASSERT_EQ(image->GetEntry(row)->GetWord(4), c.Code);

        int shown = -1;
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            shown = form.MMSlaveLcn()->value();
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page->ListModel()->SelectAndShow(row);
        page->Edit_SerialMapping_BitBtn->click();
        ASSERT_TRUE(Modal.ScriptUsedUp());
        EXPECT_EQ(shown, c.Location);
        EXPECT_EQ(image->GetEntry(row)->GetWord(4), c.Code);
        EXPECT_EQ(image->GetEntry(row)->GetWord(5), offset);
    }
}

// The fieldbus panels: the location that choosing the command places the
// mapping at, then the register and the location picked, are on screen as
// soon as they are in the field, and Apply stores what the fields show.
TEST_F(GatewayEntryEditorWindow, EachFieldbusPanelShowsWhatApplyStores)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    for (const QString& unitName : {QStringLiteral("Profibus Slave"), QStringLiteral("Ethernet")}) {
        SCOPED_TRACE(unitName.toStdString());
        TConfigImagePage* page = ShowImage(unitName);
        ASSERT_NE(page, nullptr);
        auto* image = dynamic_cast<TAnybusConfig*>(page->CurrentImage());
        ASSERT_NE(image, nullptr);
        const int row = image->GetCount();
        QString placedAt;
        QString registerShown;
        QString locationShown;
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            EXPECT_EQ(ShownText(form.ABLocation()), QString()) << "no place before a command";
            // Choosing the command places the new word mapping at the first
            // free place.
            form.ABCommand()->setCurrentIndex(1);
            placedAt = ShownText(form.ABLocation());
            Pick(Button(form, "AB_IOReg_SB"), [](TImageLcn_Form& location) { location.ClickCell(2, 7); });
            registerShown = ShownText(Edit(form, "AB_IOReg"));
            Pick(Button(form, "AB_DPRAM_SB"), [](TImageLcn_Form& location) { location.ClickCell(3, 6); });
            locationShown = ShownText(form.ABLocation());
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page->AddSerialMapping_BitBtn->click();
        ASSERT_TRUE(Modal.ScriptUsedUp());
        ASSERT_EQ(image->GetCount(), row + 1);
        const TAnybusRecord stored = RecordOf(image, row);
        EXPECT_FALSE(placedAt.isEmpty());
        EXPECT_FALSE(placedAt.startsWith(QStringLiteral("(not"))) << placedAt.toStdString();
        EXPECT_EQ(registerShown, QStringLiteral("27"));
        EXPECT_EQ(stored.FirstRegister(), 27);
        EXPECT_EQ(stored.Offset(), 36);
        EXPECT_EQ(locationShown, QString::number(image->EntryLocation(stored)));
        EXPECT_EQ(page->ListModel()->SubItem(row, 1), locationShown);
    }
}

// ---- The bit a cell click settles on ------------------------------------------------------------

// A single-bit mapping on bit 5, beside a mapping of bits 0 to 2 of the same
// byte, of the Profibus slave and of a Profibus master: a click on the byte
// selects its first free bit, 3, which the description names, the grid
// paints, OK returns and Apply stores, also after the project is opened
// again.
TEST_F(GatewayEntryEditorWindow, TheBitACellClickSettlesOnIsTheBitStored)
{
    for (const auto& [fixture, unitName] : {std::pair{QStringLiteral("gateway"), QStringLiteral("Profibus Slave")},
                                            std::pair{QStringLiteral("profibus"), QStringLiteral("Plant Gateway")}}) {
        SCOPED_TRACE(unitName.toStdString());
        ASSERT_NO_FATAL_FAILURE(Open(fixture));
        CheckTheBitACellClickSettlesOn(unitName);
    }
}

void GatewayEntryEditorWindow::CheckTheBitACellClickSettlesOn(const QString& unitName)
{
    TConfigImagePage* page = ShowImage(unitName);
    ASSERT_NE(page, nullptr);
    auto* image = dynamic_cast<TAnybusConfig*>(page->CurrentImage());
    ASSERT_NE(image, nullptr);
    const int first = image->GetCount();
    // Offset 40 is cell (4, 0) of the first page.
    const auto addBits = [&](int count, int column) {
        Modal.Expect<TUserCfgAdd_Form>([&, count, column](TUserCfgAdd_Form& form) {
            form.ABCommand()->setCurrentIndex(1);
            ChooseMode(form, QStringLiteral("Single Bit Mode"));
            form.ABIOCount()->setValue(count);
            Pick(Button(form, "AB_DPRAM_SB"), [column](TImageLcn_Form& location) {
                location.ClickCell(4, 0);
                if (column >= 0)
                    location.ClickBitColumn(column);
            });
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page->AddSerialMapping_BitBtn->click();
    };
    addBits(3, -1);
    // Bits fill from bit 0 at the right: column 2 is bit 5.
    addBits(1, 2);
    ASSERT_TRUE(Modal.ScriptUsedUp());
    ASSERT_EQ(image->GetCount(), first + 2);
    ASSERT_EQ(RecordOf(image, first).Offset(), 40);
    ASSERT_EQ(RecordOf(image, first).FillPosition(), 0);
    ASSERT_EQ(RecordOf(image, first + 1).Offset(), 40);
    ASSERT_EQ(RecordOf(image, first + 1).FillPosition(), 5);

    QString description;
    QList<quint32> stripes;
    int returnedBit = -2;
    Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        Modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& location) {
            location.ClickCell(4, 0);
            description = location.DescriptionText();
            // The eight stripes of the cell, bit 0 at the left.
            const TColourMask mask = location.CellMask(4, 0);
            for (int x = 0, i = 0; i < 8; x += (i < 3 ? 5 : 6), ++i)
                stripes.append(mask.ColourAt(x + 1, 1));
            returnedBit = location.GetSelectedBit();
            location.OKButton()->click();
        });
        QTest::mouseClick(form.ABLocation(), Qt::LeftButton);
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    EditRow(*page, first + 1);
    ASSERT_TRUE(Modal.ScriptUsedUp());
    EXPECT_EQ(description, QStringLiteral("Current Selection = BYTE Location 41, Bit 3"));
    EXPECT_EQ(returnedBit, 3);
    ASSERT_EQ(stripes.size(), 8);
    EXPECT_EQ(stripes[3], ColourHighlight) << "the bit selected";
    for (int bit : {0, 1, 2})
        EXPECT_NE(stripes[bit], ColourHighlight) << "bit " << bit << " is the other mapping's";
    EXPECT_EQ(RecordOf(image, first + 1).Offset(), 40);
    EXPECT_EQ(RecordOf(image, first + 1).FillPosition(), 3);
    EXPECT_EQ(page->ListModel()->SubItem(first + 1, 4), QStringLiteral("3"));

    Reopen(unitName);
    page = ShowImage(unitName);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RecordOf(page->CurrentImage(), first + 1).FillPosition(), 3);
    EXPECT_EQ(page->ListModel()->SubItem(first + 1, 4), QStringLiteral("3"));
}

// ---- Keys in the pickers ----------------------------------------------------------------------------

// A key that moves the selection in a picker is taken as a click on the cell
// it moves to: the description follows it, and OK gives what it names.
TEST_F(GatewayEntryEditorWindow, AKeyMoveInAPickerIsTakenAsAClick)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    // The Modbus master's I/O register: 10, then Right.
    TPicked mm;
    ASSERT_NO_FATAL_FAILURE(ExpectMasterRegisterPicked(
        [](TImageLcn_Form& location) {
            location.ClickCell(1, 0);
            QTest::keyClick(location.Grid(), Qt::Key_Right);
        },
        11, mm));

    // The Profibus slave's location: three bits at offset 40, then one bit
    // there, which takes the first free bit, 3; then a byte.
    TConfigImagePage* page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    auto* image = dynamic_cast<TAnybusConfig*>(page->CurrentImage());
    ASSERT_NE(image, nullptr);
    struct TKeyCase
    {
        QString Mode;
        int Count;
        int Key;
        QString Description; // after the key
        int Offset;          // stored
        int Bit;             // stored fill position (single bits)
    };
    const std::vector<TKeyCase> cases = {
        {QStringLiteral("Single Bit Mode"), 3, Qt::Key_Left,
         QStringLiteral("BYTE Location 41, Bit 0 to BYTE Location 41, Bit 2"), 40, 0},
        {QStringLiteral("Single Bit Mode"), 1, Qt::Key_Down, QStringLiteral("BYTE Location 41, Bit 3"), 40, 3},
        {QStringLiteral("Byte Mode   (8 bits)"), 1, Qt::Key_Right, QStringLiteral("BYTE Location 62"), 61, 0},
    };
    // Each starts on the cell right of, above or left of its place.
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Description.toStdString());
        TPicked picked;
        ASSERT_NO_FATAL_FAILURE(ExpectFieldbusLocationPicked(
            *page, *image, c.Mode, c.Count,
            [&c](TImageLcn_Form& location) {
                const int start = c.Key == Qt::Key_Left   ? c.Offset + 1
                                  : c.Key == Qt::Key_Down ? c.Offset - 10
                                                          : c.Offset - 1;
                location.ClickCell(start / 10, start % 10);
                QTest::keyClick(location.Grid(), Qt::Key(c.Key));
            },
            c.Description, c.Offset, c.Bit, picked));
    }
}

// ---- Drags in the pickers ----------------------------------------------------------------------------

// A drag in a picker is taken as a click on the cell it ends on (and a
// click with the mouse as a click): the grid
// highlights that cell, the description names it, OK gives it (with the bit
// chosen there) and Apply stores it.
TEST_F(GatewayEntryEditorWindow, ADragInAPickerIsTakenAsAClickOnTheCellItEndsOn)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    // The Modbus master's I/O register: pressed on 12, let go on 47.
    TPicked mm;
    ASSERT_NO_FATAL_FAILURE(
        ExpectMasterRegisterPicked([](TImageLcn_Form& location) { DragInGrid(location.Grid(), 12, 47); }, 47, mm));
    EXPECT_EQ(mm.Location, 47);

    // The Profibus slave's location: bits 0 to 2 of offset 40 taken first
    // (a click), then drags from a free cell.
    TConfigImagePage* page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    auto* image = dynamic_cast<TAnybusConfig*>(page->CurrentImage());
    ASSERT_NE(image, nullptr);
    TPicked taken;
    ASSERT_NO_FATAL_FAILURE(AddFieldbusLocation(
        *page, QStringLiteral("Single Bit Mode"), 3, [](TImageLcn_Form& location) { location.ClickCell(4, 0); },
        taken));
    ASSERT_EQ(RecordOf(image, image->GetCount() - 1).Offset(), 40);
    struct TDragCase
    {
        QString Mode;
        int From;
        int To;
        QString Description;
        int Bit; // stored fill position (single bits)
    };
    const std::vector<TDragCase> cases = {
        // The byte of the other mapping: its first free bit, 3.
        {QStringLiteral("Single Bit Mode"), 30, 40, QStringLiteral("BYTE Location 41, Bit 3"), 3},
        {QStringLiteral("Byte Mode   (8 bits)"), 30, 55, QStringLiteral("BYTE Location 56"), 0},
        {QStringLiteral("Byte Mode   (8 bits)"), 77, 62, QStringLiteral("BYTE Location 63"), 0},
        // Pressed and let go on one cell: a click.
        {QStringLiteral("Byte Mode   (8 bits)"), 33, 33, QStringLiteral("BYTE Location 34"), 0},
    };
    for (const TDragCase& c : cases) {
        SCOPED_TRACE(c.Description.toStdString());
        TPicked picked;
        ASSERT_NO_FATAL_FAILURE(ExpectFieldbusLocationPicked(
            *page, *image, c.Mode, 1, [&c](TImageLcn_Form& location) { DragInGrid(location.Grid(), c.From, c.To); },
            c.Description, c.To, c.Bit, picked));
        EXPECT_EQ(picked.Location, c.To);
        EXPECT_EQ(page->ListModel()->SubItem(picked.Row, 1), QString::number(c.To + 1));
    }
}

// ---- The I/O instance of a new mapping ---------------------------------------------------------------

// A new DeviceNet or EtherNet/IP mapping starts on I/O instance 1 (the field
// enabled, "Disable" unticked), whatever instance the mapping added before it
// took, on the same unit or on another; applied as it is, it stores
// instance 1 and its row shows it.
TEST_F(GatewayEntryEditorWindow, ANewMappingStartsOnIOInstanceOne)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    struct TShownInstance
    {
        int Value = -1;
        bool Enabled = false;
        bool Disabled = true; // "Disable" ticked
    };
    // A write word mapping added on the unit, on `instance` when given; what
    // the instance field showed on opening and the mapping stored.
    const auto add = [this](const QString& unitName, int instance, TShownInstance& shown) {
        TAnybusRecord stored;
        TConfigImagePage* page = ShowImage(unitName);
        if (!page)
            return stored;
        TUserConfig* image = page->CurrentImage();
        const int row = image->GetCount();
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            auto* field = form.findChild<QSpinBox*>(QStringLiteral("AB_Instance"));
            shown = {field->value(), field->isEnabled(), form.DisableIP()->isChecked()};
            form.ABCommand()->setCurrentIndex(1);
            if (instance > 0)
                field->setValue(instance);
            form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        });
        page->AddSerialMapping_BitBtn->click();
        EXPECT_TRUE(Modal.ScriptUsedUp());
        EXPECT_EQ(image->GetCount(), row + 1);
        stored = RecordOf(image, row);
        const int columns = page->ListModel()->SubItemCount(row);
        EXPECT_EQ(page->ListModel()->SubItem(row, columns - 1), QString::number(stored.Instance() + 1));
        return stored;
    };
    for (const auto& [first, second] : {std::pair{QStringLiteral("DeviceNet"), QStringLiteral("DeviceNet")},
                                        std::pair{QStringLiteral("DeviceNet"), QStringLiteral("Ethernet")},
                                        std::pair{QStringLiteral("Ethernet"), QStringLiteral("Ethernet")},
                                        std::pair{QStringLiteral("Ethernet"), QStringLiteral("DeviceNet")}}) {
        SCOPED_TRACE((first + QStringLiteral(" then ") + second).toStdString());
        TShownInstance shown;
        ASSERT_EQ(add(first, 2, shown).Instance(), 1) << "instance 2";
        const TAnybusRecord stored = add(second, 0, shown);
        EXPECT_EQ(shown.Value, 1);
        EXPECT_TRUE(shown.Enabled);
        EXPECT_FALSE(shown.Disabled);
        EXPECT_EQ(stored.Instance(), 0) << "instance 1";
    }
}

// An EtherNet/IP mapping stored with its instance switched off: its Edit
// shows the greyed field at 0, as the switch does, not the instance of the
// mapping edited before it, and Apply keeps the instance off.
TEST_F(GatewayEntryEditorWindow, AnEditedMappingWithoutAnInstanceShowsNoInstance)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    TConfigImagePage* page = ShowImage(QStringLiteral("Ethernet"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    const int onTwo = image->GetCount();
    const auto add = [&](const std::function<void(TUserCfgAdd_Form&)>& fill) {
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            form.ABCommand()->setCurrentIndex(1);
            fill(form);
            Button(form, "OK_BitBtn")->click();
        });
        page->AddSerialMapping_BitBtn->click();
        EXPECT_TRUE(Modal.ScriptUsedUp());
    };
    add([](TUserCfgAdd_Form& form) { form.findChild<QSpinBox*>(QStringLiteral("AB_Instance"))->setValue(2); });
    add([](TUserCfgAdd_Form& form) { form.DisableIP()->click(); });
    ASSERT_EQ(image->GetCount(), onTwo + 2);
    ASSERT_EQ(RecordOf(image, onTwo).Instance(), 1);
    ASSERT_EQ(RecordOf(image, onTwo + 1).Instance(), 255);

    for (const int row : {onTwo, onTwo + 1}) {
        SCOPED_TRACE(row);
        int shown = -1;
        bool enabled = true;
        bool off = false;
        Modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            auto* field = form.findChild<QSpinBox*>(QStringLiteral("AB_Instance"));
            shown = field->value();
            enabled = field->isEnabled();
            off = form.DisableIP()->isChecked();
            Button(form, "OK_BitBtn")->click();
        });
        EditRow(*page, row);
        EXPECT_TRUE(Modal.ScriptUsedUp());
        EXPECT_EQ(shown, row == onTwo ? 2 : 0);
        EXPECT_EQ(enabled, row == onTwo);
        EXPECT_EQ(off, row != onTwo);
        EXPECT_EQ(RecordOf(image, row).Instance(), row == onTwo ? 1 : 255);
    }
}

// ---- The entry's own orders -----------------------------------------------------------------------

// A Profibus slave image read back with mappings of both orders (the
// settings hide the order boxes): each mapping edited and applied without a
// change keeps its seven words, also after the project is opened again.
TEST_F(GatewayEntryEditorWindow, AnEditedMappingKeepsItsOwnBitAndByteOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("gateway")));
    TConfigImagePage* page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    auto* image = dynamic_cast<TAnybusConfig*>(page->CurrentImage());
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->DefaultMSBitFirst());
    ASSERT_TRUE(image->DefaultMSByteFirst());
    const int first = image->GetCount();
    // Write BIT, MS bit first, 4 bits from fill position 2 at offset 10;
    // Write WORD, LS byte first, 3 words at offset 20; then one of the
    // interface's own orders, last.
    const auto record = [](quint16 flags, int offset, int reg, int count, int position) {
        TAnybusRecord r;
        r.W[2] = flags;
        r.W[3] = static_cast<quint16>(offset);
        r.W[4] = static_cast<quint16>(reg);
        r.W[5] = static_cast<quint16>(count);
        r.SetBitPosition(position);
        return r;
    };
    const std::vector<TAnybusRecord> records = {
        record(TAnybusRecord::WriteBit | TAnybusRecord::BitMode | TAnybusRecord::MSBitFirst, 10, 100, 4, 2),
        record(TAnybusRecord::WriteBit | TAnybusRecord::WordMode | TAnybusRecord::LSByteFirst, 20, 200, 3, 0),
        record(TAnybusRecord::BitMode, 30, 300, 2, 1),
    };
    for (const TAnybusRecord& r : records) {
        auto* entry = dynamic_cast<TAnybusConfigEntry*>(image->GetEntry(image->AppendEntry()));
        ASSERT_NE(entry, nullptr);
        entry->SetRecord(r);
        entry->MarkUsage();
    }
    image->SetModified(true);
    Reopen(QStringLiteral("Profibus Slave"));
    page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->CurrentImage()->GetCount(), first + 3);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(RecordOf(page->CurrentImage(), first + i).W, records[std::size_t(i)].W) << "as read back";
        Modal.Expect<TUserCfgAdd_Form>(
            [](TUserCfgAdd_Form& form) { form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click(); });
        EditRow(*page, first + i);
        ASSERT_TRUE(Modal.ScriptUsedUp());
        EXPECT_EQ(RecordOf(page->CurrentImage(), first + i).W, records[std::size_t(i)].W);
    }
    const QString bitShown = page->ListModel()->SubItem(first, 4);
    Reopen(QStringLiteral("Profibus Slave"));
    page = ShowImage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordOf(page->CurrentImage(), first + i).W, records[std::size_t(i)].W) << i;
    // MS bit first from fill position 2: bit 5 of the byte.
    EXPECT_EQ(bitShown, QStringLiteral("5"));
    EXPECT_EQ(page->ListModel()->SubItem(first, 4), QStringLiteral("5"));
}

} // namespace
} // namespace tarvix::test
