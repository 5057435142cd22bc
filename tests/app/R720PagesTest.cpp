// The 720R-MT's pages and dialogs in the running main window, on a copy of
// the stored legacy project: the thermocouple tables frame, the rotary set
// point dialog, the block mapping dialog and its mappings table, and the
// unit written to a simulated 720R-MT and read back.
#include "ColumnTexts.h"
#include "FixtureProjects.h"

#include "app/dialogs/UnitIOMultiSelectForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/r720/Frame720RMTTables.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/R720Pages.h"
#include "app/r720/RotarySetPoint720RMT.h"
#include "devices/gateway240/Unit240C.h"
#include "devices/r720/R720Forms.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units/Rounding.h"
#include "devices/units/UnitClass.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/io/InputOutput.h"
#include "peers/R720UnitSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace tarvix::test {
namespace {

// ---- Table values ----

TEST(R720TableValues, CellsTakeOnlyValuesInTheirRange)
{
    // Millivolts scale 100 to 32767, and a negative value is kept as its two's complement: -100
    // becomes -32767, the word 32769. Milliamps are (value + 4) * 2048, so 20 gives 24 * 2048 =
    // 49152 and 27.99951171875 gives 65535, the largest word; 28 would need 65536 and is refused.
    // Raw takes whole numbers from 0 to 65535.
    const struct
    {
        bool (*Parse)(const QString&, quint16&);
        const char* Text;
        bool Taken;
        quint16 Word;
    } cases[] = {
        {MilliVoltsTextToWord, "100", true, 32767},
        {MilliVoltsTextToWord, "-100", true, quint16(-32767)},
        {MilliVoltsTextToWord, "0", true, 0},
        {MilliVoltsTextToWord, "100.5", false, 0},
        {MilliVoltsTextToWord, "-100.01", false, 0},
        {MilliVoltsTextToWord, "ten", false, 0},
        {MilliVoltsTextToWord, "", false, 0},
        {MilliampsTextToWord, "20", true, 49152},
        {MilliampsTextToWord, "-4", true, 0},
        {MilliampsTextToWord, "27.99951171875", true, 65535},
        {MilliampsTextToWord, "28", false, 0},
        {MilliampsTextToWord, "-4.1", false, 0},
        {RawTextToWord, "65535", true, 65535},
        {RawTextToWord, "65536", false, 0},
        {RawTextToWord, "-1", false, 0},
        {RawTextToWord, "1.5", false, 0},
    };
    for (const auto& c : cases) {
        quint16 word = 0;
        EXPECT_EQ(c.Parse(QString::fromLatin1(c.Text), word), c.Taken) << c.Text;
        // A refused text is judged by the return value alone, so the Word column of those rows is
        // a filler and what the parser left in word does not matter.
        if (c.Taken) {
            EXPECT_EQ(word, c.Word) << c.Text;
        }
    }
    // Shown again as typed.
    EXPECT_EQ(QString::number(InputWordToMilliVolts(32767), 'f', 5), QStringLiteral("100.00000"));
    EXPECT_EQ(QString::number(OutputWordToMilliamps(49152), 'f', 5), QStringLiteral("20.00000"));
}

// SortLinearisationPairs moves the outputs along with their inputs and reports in order which old
// row now stands at each place. Here place 0 holds old row 3, since quint16(-2) is 65534 as a
// plain word but sorts first as a signed value. The two 7s keep rows 4 and 5 in that order, which
// their outputs 71 and 72 make visible.
TEST(R720TableValues, LinearisationPairsSortStablyBySignedInput)
{
    // Inputs 5, 1, 3 (as mV words), a negative one, and two equal inputs
    // whose outputs keep their order.
    QList<quint16> inputs = {5, 1, 3, quint16(-2), 7, 7};
    QList<quint16> outputs = {50, 10, 30, 99, 71, 72};
    QList<int> order;
    SortLinearisationPairs(inputs, outputs, &order);
    EXPECT_EQ(inputs, (QList<quint16>{quint16(-2), 1, 3, 5, 7, 7}));
    EXPECT_EQ(outputs, (QList<quint16>{99, 10, 30, 50, 71, 72}));
    EXPECT_EQ(order, (QList<int>{3, 1, 2, 0, 4, 5}));
}

// ---- The window ----

class R720Pages : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it is tested here
        // before the scratch folder is used.
        if (HasFatalFailure())
            return;
        Folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
    }

    // Opens the copied project in the window and fetches its units anew. Tests call it a second
    // time to see what was stored; pointers taken before that, to units, pages or tables, belong
    // to the earlier opening and must be fetched again. Its assertions return from this function
    // only, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Open()
    {
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        Units = Window->Session->Units();
        Source = dynamic_cast<TUnit720RMT*>(Units->FindByName(QStringLiteral("Reservoir")));
        Gateway = dynamic_cast<TUnit240C*>(Units->FindByName(QStringLiteral("Control Room")));
        ASSERT_TRUE(Source && Gateway);
    }

    TGeneralPage& General() const { return *Window->Tree->GeneralPage(); }

    // The unit's child node of the kind selected.
    bool SelectChild(int kind)
    {
        // False when the unit has no such child, when the tree refuses the selection, or when the
        // page shown afterwards is of another kind.
        TTreeNode* node = Window->Tree->FindUnitChildNode(Source, kind);
        return node && Window->Tree->SelectNode(node) && Window->Pages->CurrentKind() == kind;
    }

    TFrame_720RMTTables* ShowTables()
    {
        if (!SelectChild(NodeKinds::Tables720RMT))
            return nullptr;
        TFrame_720RMTTables* frame = Tables720RMTFrame(General());
        // The frame counts only if it is on screen and shows this unit; a null tells the test that
        // one of the steps failed.
        return frame && frame->isVisible() && frame->Unit() == Source ? frame : nullptr;
    }

    TFrame_720RMTMappingsTable* ShowMappings()
    {
        if (!SelectChild(NodeKinds::Mappings720RMT))
            return nullptr;
        TFrame_720RMTMappingsTable* frame = Mappings720RMTFrame(General());
        return frame && frame->isVisible() && frame->Unit() == Source ? frame : nullptr;
    }

    // The image the unit holds in memory, which the pages edit. It goes through Source, so after a
    // second Open() it is the image of the newly opened project; compare StoredImage(), which
    // reads the file.
    TBlockMaps720RMT& Image() const { return *Source->GetBlockMaps(); }

    // A unit of the type added to the project, at the address picked by
    // hand.
    TUnit* AddUnit(const QString& type, int address)
    {
        // The picked address and the Yes must be in place before AddUnit is called, since the call
        // itself asks for them. The unit goes to the end of the list; callers check the result for
        // null and cast it when they need the type's own methods.
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        return Units->AddUnit(Units->GetCount(), type, 0xFFFF);
    }

    // The image as Mps720.bin holds it now.
    std::unique_ptr<TBlockMaps720RMT> StoredImage() const
    {
        // A second image object is built beside the unit's own, so comparing the two shows what
        // has reached the file. The key lives in the fixture, not in a temporary, so it outlasts
        // this call; the next call replaces it.
        return std::make_unique<TBlockMaps720RMT>(*Source, FKey.emplace(*Source), false);
    }

    QString Folder;
    // Set by Open() from the project that is open: null before it, and of no use once that project
    // is closed until Open() runs again.
    TUnits* Units = nullptr;
    TUnit720RMT* Source = nullptr;
    TUnit240C* Gateway = nullptr;

private:
    mutable std::optional<T720RMImageKey> FKey;
};

// Offset and slope of the post-linearisation for a range.
void SetPostLinRange(TBlockMaps720RMT& image, double low, double high)
{
    // The offset is rounded to a whole raw count, the slope is not rounded here, so a range read
    // back can differ slightly from the one given. Both helpers take the high end first, the
    // reverse of this function's own parameters.
    image.SetPostLinOffsetRaw(int(RoundHalfEven64(image.PostLinOffsetForRange(high, low))));
    image.SetPostLinSlope(image.PostLinSlopeForRange(high, low));
}

// Walks one tables frame through the thermocouple types in the order 1, 2, 0, 3, 5, so a step
// starts from what the type before it left. Both sides are checked after a choice: the image's
// options and offset, and which panels, labels and boxes the frame offers.
TEST_F(R720Pages, TheTypeSetsTheImageAndThePanelsAndARangeBeyondTheTypeIsWarned)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTTables* frame = ShowTables();
    ASSERT_NE(frame, nullptr);

    // A range beyond the type's limits is warned in red; one inside is not.
    const struct
    {
        int Type;
        double Low;
        double High;
        bool Warned;
    } ranges[] = {{1, -250, 900, true}, {1, -150, 900, false}, {2, -100, 500, false}, {2, -100, 1300, true}};
    for (const auto& r : ranges) {
        // setCurrentIndex only moves the box, so the test calls the choice's handler itself. The
        // range is then written straight into the image, behind the frame's back, and
        // ShowPostLinValues makes the frame read it. This order matters: a type chosen later
        // brings its own values, as the K step below shows.
        frame->ComboBox_ThermoCoupleType->setCurrentIndex(r.Type);
        frame->ComboBox_ThermoCoupleTypeClick();
        SetPostLinRange(Image(), r.Low, r.High);
        frame->ShowPostLinValues();
        EXPECT_EQ(frame->Label_Warning->text(),
                  r.Warned ? QStringLiteral("Warning: Temperature range error") : QString())
            << r.Type << " " << r.Low;
        EXPECT_EQ(frame->Label_Param1Val->palette().color(QPalette::WindowText) == QColor(Qt::red), r.Warned);
        EXPECT_EQ(frame->Label_Param1->text(), QStringLiteral("Low"));
    }
    EXPECT_EQ(frame->Label_Param1Val->text(),
              QString::number(Image().GetPostLinLowTemperature(), 'f', 2) + QStringLiteral(" Deg C"));
    // The last range started at -100, but the offset kept in the image is a whole count, so the
    // low end comes back a little off and its text begins with -99.9.
    EXPECT_TRUE(frame->Label_Param1Val->text().startsWith(QStringLiteral("-99.9")));

    // "mV": format "Offset and Slope", fixed; no cold junction box.
    frame->ComboBox_ThermoCoupleType->setCurrentIndex(0);
    frame->ComboBox_ThermoCoupleTypeClick();
    EXPECT_EQ(Image().GetThermocoupleType(), 0);
    EXPECT_EQ(Image().GetPostLinOffsetRaw(), 0x4000);
    EXPECT_FALSE(Image().GetTableOption(128));
    EXPECT_FALSE(frame->ComboBox_DisplayFormat->isEnabled());
    EXPECT_EQ(frame->ComboBox_DisplayFormat->currentIndex(), 1);
    EXPECT_TRUE(frame->CheckBox_TempComp->isHidden());
    EXPECT_EQ(frame->Label_Param1->text(), QStringLiteral("Offset"));
    EXPECT_EQ(frame->Label_Param2Val->text(), QStringLiteral("1.00"));
    EXPECT_FALSE(frame->Panel_Tables->isVisibleTo(frame));

    // "K": compensation on, format back to low and high.
    frame->ComboBox_ThermoCoupleType->setCurrentIndex(3);
    frame->ComboBox_ThermoCoupleTypeClick();
    EXPECT_TRUE(frame->ComboBox_DisplayFormat->isEnabled());
    EXPECT_EQ(frame->ComboBox_DisplayFormat->currentIndex(), 0);
    EXPECT_FALSE(frame->CheckBox_TempComp->isHidden());
    EXPECT_TRUE(Image().GetTableOption(128));
    // The value label now shows a temperature again, 1372.00, where mV had shown the slope 1.00,
    // so the choice of K has replaced the values as well as the format.
    EXPECT_EQ(frame->Label_Param2Val->text(), QStringLiteral("1372.00 Deg C"));

    // Post-linearisation off: values reset, editing impossible.
    frame->CheckBox_PostLin->click();
    // Option 64 of the image follows this box, as option 128 follows the compensation above;
    // click() is used so that the box's handler runs as for a user.
    EXPECT_FALSE(Image().GetTableOption(64));
    EXPECT_FALSE(frame->Button_EditPostLin->isEnabled());

    // "User Defined": only the tables; compensation greys its table.
    frame->ComboBox_ThermoCoupleType->setCurrentIndex(5);
    frame->ComboBox_ThermoCoupleTypeClick();
    EXPECT_TRUE(frame->Panel_Tables->isVisibleTo(frame));
    EXPECT_FALSE(frame->Panel_ThermoParams->isVisibleTo(frame));
    // K left the compensation on, so the first click clears the box and greys the table, and the
    // second sets it and gives the table back.
    frame->CheckBox_TempComp->click();
    EXPECT_FALSE(frame->Table_ColdJunction->isEnabled());
    frame->CheckBox_TempComp->click();
    EXPECT_TRUE(frame->Table_ColdJunction->isEnabled());
}

// Follows values from typed text to the image, from there to the neighbouring column, and finally
// to the file. Until the page is left PageApplied is false, which marks edits that are still to be
// saved.
TEST_F(R720Pages, TableCellsWriteTheImageWhichIsSavedWhenThePageIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTTables* frame = ShowTables();
    ASSERT_NE(frame, nullptr);
    frame->ComboBox_ThermoCoupleType->setCurrentIndex(5);
    frame->ComboBox_ThermoCoupleTypeClick();
    QTableView* coldJunction = frame->Table_ColdJunction;
    // Types text into a cell the way a user does: focus, open the editor, replace its content,
    // press Return. It reports false when no editor opened, not when the value was refused;
    // refusal shows in frame->IsEditing(). The first line deletes editors that earlier edits
    // closed, because a closed editor waits in the event queue for its deletion, and Editor() must
    // be the one opened here.
    const auto type = [](QTableView* table, int row, int column, const QString& text) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex cell = table->model()->index(row, column);
        table->setFocus();
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto* delegate = qobject_cast<T720RMTCellDelegate*>(table->itemDelegate());
        QLineEdit* editor = delegate ? delegate->Editor() : nullptr;
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits a taken value from its event queue.
        QCoreApplication::processEvents();
        return true;
    };
    // 100.5 is refused and the cell stays in edit; 100 is taken.
    ASSERT_TRUE(type(coldJunction, 0, 1, QStringLiteral("100.5")));
    EXPECT_TRUE(frame->IsEditing());
    EXPECT_EQ(Image().GetColdJunctionTable().at(0), 0);
    frame->FinishEditing();
    EXPECT_FALSE(frame->IsEditing());
    ASSERT_TRUE(type(coldJunction, 0, 1, QStringLiteral("100")));
    EXPECT_FALSE(frame->IsEditing());
    EXPECT_EQ(Image().GetColdJunctionTable().at(0), 32767);
    ASSERT_TRUE(type(coldJunction, 12, 1, QStringLiteral("-100")));
    // -100 mV is the lower end of the column and is kept as the word 65536 - 32767 = 32769. Column
    // 0 holds the row's label, which reads 80 for row 12.
    EXPECT_EQ(Image().GetColdJunctionTable().at(12), quint16(-32767));
    EXPECT_EQ(coldJunction->model()->index(12, 0).data().toString(), QStringLiteral("80"));
    EXPECT_FALSE(Window->Pages->PageApplied);

    // mA (out) shows again as Raw (out).
    QTableView* linearisation = frame->Table_Linearisation;
    ASSERT_TRUE(type(linearisation, 0, 2, QStringLiteral("20")));
    // Columns 2 and 3 are two views of one word of table 2: 20 mA is stored as (20 + 4) * 2048 =
    // 49152, and that number is what the raw column shows.
    EXPECT_EQ(Image().GetLinearisationTable(2).at(0), 49152);
    EXPECT_EQ(linearisation->model()->index(0, 3).data().toString(), QStringLiteral("49152"));

    // Inputs 5, 1, 3 in rows 1..3 below the other rows' 100 mV: leaving
    // the table sorts the pairs by their input.
    ASSERT_TRUE(type(linearisation, 0, 1, QStringLiteral("5")));
    ASSERT_TRUE(type(linearisation, 1, 1, QStringLiteral("1")));
    ASSERT_TRUE(type(linearisation, 2, 1, QStringLiteral("3")));
    // Leaving the table.
    QApplication::setActiveWindow(Window);
    // Focus changes are delivered only in an active window, which is why the window was made
    // active first. The focus goes into the table and out again; the sort runs on the way out, and
    // events are processed before the image is read.
    linearisation->setFocus();
    frame->CheckBox_TempComp->setFocus();
    QCoreApplication::processEvents();
    const QList<quint16> inputs = Image().GetLinearisationTable(1);
    quint16 w1 = 0, w3 = 0, w5 = 0;
    MilliVoltsTextToWord(QStringLiteral("1"), w1);
    MilliVoltsTextToWord(QStringLiteral("3"), w3);
    MilliVoltsTextToWord(QStringLiteral("5"), w5);
    EXPECT_EQ(inputs.mid(0, 3), (QList<quint16>{w1, w3, w5}));
    // Input 5 sorted from row 0 to row 2, and the output typed beside it must have gone along.
    EXPECT_EQ(Image().GetLinearisationTable(2).at(2), 49152);

    // Leaving the page writes Mps720.bin.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Source)));
    EXPECT_TRUE(Window->Pages->PageApplied);
    // Read from the file into a separate image, so equal tables mean that the save carried them
    // and not that both sides are one object.
    auto stored = StoredImage();
    EXPECT_EQ(stored->GetThermocoupleType(), 5);
    EXPECT_EQ(stored->GetColdJunctionTable(), Image().GetColdJunctionTable());
    EXPECT_EQ(stored->GetLinearisationTable(1), inputs);
}

// ---- Rotary set points ----

TEST_F(R720Pages, RotarySetPointsParseByDisplayUnitAndKeepLowNotAboveHigh)
{
    // The frame stands alone here, with no project opened and no unit behind it, because parsing
    // needs no more than the display unit. Unit 1 is raw, 2 is mA and 3 is per cent.
    TFrame_720RMTRotaryTable frame;
    // In mA 28.00 works out as (28 + 4) * 2048 = 65536, one more than a word holds, yet it is
    // taken and held at 65535, unlike in the tables' cells, where 28 is refused. 28.01 lies
    // outside. Text that is no number of the unit's kind, such as x, or 1.5 in raw, gets another
    // message than a number out of range.
    const struct
    {
        int Unit;
        const char* Text;
        bool Taken;
        quint16 Raw;
        const char* Message;
    } cases[] = {
        {2, "28.00", true, 65535, nullptr},
        {2, "28.01", false, 0, "Error: value is outside valid range"},
        {2, "-4.00", true, 0, nullptr},
        {2, "-4.01", false, 0, "Error: value is outside valid range"},
        {2, "20", true, 49152, nullptr},
        {2, "x", false, 0, "Error in Setpoint value"},
        {3, "-50", true, 0, nullptr},
        {3, "150", true, 65535, nullptr},
        {3, "150.01", false, 0, "Error: value is outside valid range"},
        {1, "65535", true, 65535, nullptr},
        {1, "65536", false, 0, "Error: value is outside valid range"},
        {1, "1.5", false, 0, "Error in Setpoint value"},
    };
    for (const auto& c : cases) {
        TestPrompt().Clear();
        frame.SetDisplayUnits(c.Unit);
        quint16 raw = 0;
        EXPECT_EQ(frame.ParseSetPoint(QString::fromLatin1(c.Text), raw), c.Taken) << c.Text;
        if (c.Taken) {
            EXPECT_EQ(raw, c.Raw) << c.Text;
        }
        // The whole list of messages is compared, so a taken value must also have raised none;
        // this is why the prompt is cleared for each case.
        EXPECT_EQ(TestPrompt().Texts(), c.Message ? QStringList{QString::fromLatin1(c.Message)} : QStringList())
            << c.Text;
    }
    const struct
    {
        int Unit;
        const char* Range;
    } ranges[] = {{1, "0 to 65535"}, {2, "-4.00 to 28.00"}, {3, "-50.00 to 150.00"}};
    for (const auto& r : ranges) {
        frame.SetDisplayUnits(r.Unit);
        EXPECT_EQ(frame.GetRangeText(), QString::fromLatin1(r.Range));
    }

    // Low and high of a row: equal is allowed.
    frame.SetDisplayUnits(1);
    // Row 3 holds the pair 100 and 200. Column 1 is the low set point and is checked against the
    // stored high, column 2 the high and is checked against the stored low: 200 fits as low, 201
    // does not; 100 fits as high, 99 does not. CellCanSave only asks, so the four calls see the
    // same pair.
    frame.Low[3] = 100;
    frame.High[3] = 200;
    TestPrompt().Clear();
    EXPECT_TRUE(frame.CellCanSave(3, 1, QStringLiteral("200")));
    EXPECT_FALSE(frame.CellCanSave(3, 1, QStringLiteral("201")));
    EXPECT_TRUE(frame.CellCanSave(3, 2, QStringLiteral("100")));
    EXPECT_FALSE(frame.CellCanSave(3, 2, QStringLiteral("99")));
    EXPECT_EQ(TestPrompt().Texts(),
              (QStringList{QStringLiteral("Error: Low Set point must be lower than high set point"),
                           QStringLiteral("Error: High Set point must be higher than low set point")}));
    EXPECT_TRUE(frame.StoreCell(3, 1, QStringLiteral("150")));
    EXPECT_EQ(frame.Low[3], 150);
}

// Opens the rotary set point dialog three times over the same image. The page shown when OK is
// pressed decides how it is written: page Table writes the cells and clears the single flag, page
// Single fills the ten positions with one pair and ends with the flag set.
TEST_F(R720Pages, RotaryDialogsEditTheImagesTablesOnOk)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto edit = R720FormsSeam().Get().EditRotaryTables;
    ASSERT_TRUE(edit);
    // Table 0 is the analogue low, 2 the thermocouple low and 3 the thermocouple high. The copy is
    // taken before the dialog can write, so the cell shown in the dialog is compared with the
    // stored value.
    const QList<quint16> analogueLow = Image().GetRotaryTable(0);

    // Analogue: mA, then Raw shows the same set points as integers; a table
    // cell changed and OK writes the table and clears the single flag.
    Image().SetRotaryTableFlag(1, true);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTRotarySetPoint>([&](TForm_720RMTRotarySetPoint& form) {
        EXPECT_EQ(form.Label_Title->text(), QStringLiteral("Analogue Setpoints"));
        EXPECT_EQ(form.Label_Range->text(), QStringLiteral("-4.00 to 28.00"));
        EXPECT_EQ(form.ComboBox_Units->currentText(), QStringLiteral(" mA"));
        EXPECT_EQ(form.PageControl->currentWidget(), form.Tab_Single);
        // Unit index 0 is raw. Going from mA to raw changes the display alone, so the first cell
        // must then read as the stored word, and the new value 100 is entered as a raw word.
        form.ComboBox_Units->setCurrentIndex(0);
        form.ComboBox_UnitsClick();
        EXPECT_EQ(form.Label_Range->text(), QStringLiteral("0 to 65535"));
        QAbstractItemModel* model = form.Frame_RotaryTable->Table_Rotary->model();
        EXPECT_EQ(model->index(0, 1).data().toString(), QString::number(analogueLow.at(0)));
        EXPECT_EQ(model->index(9, 0).data().toString(), QStringLiteral("9"));
        EXPECT_TRUE(model->setData(model->index(0, 1), QStringLiteral("100")));
        // The dialog opened on page Single because of the flag set above; without this change of
        // page OK would take the single pair and not the table.
        form.PageControl->setCurrentWidget(form.Tab_Table);
        form.BitBtn_OK->click();
    });
    EXPECT_EQ(edit(*Source, true), mrOk);
    EXPECT_EQ(Image().GetRotaryTable(0).at(0), 100);
    EXPECT_FALSE(Image().GetRotaryTableFlag(1));

    // Thermocouple with its single flag: page Single with position 0's
    // pair in %; low above high is refused; a good pair fills all ten.
    Image().SetRotaryTableFlag(2, true);
    QList<quint16> low = Image().GetRotaryTable(2);
    low[0] = 0;
    Image().SetRotaryTable(2, low);
    modal.Expect<TForm_720RMTRotarySetPoint>([&](TForm_720RMTRotarySetPoint& form) {
        EXPECT_EQ(form.Label_Title->text(), QStringLiteral("Thermocouple Setpoints"));
        EXPECT_EQ(form.PageControl->currentWidget(), form.Tab_Single);
        EXPECT_EQ(form.Label_Range->text(), QStringLiteral("-50.00 to 150.00"));
        EXPECT_EQ(form.Edit_LowSP->text().trimmed(), QStringLiteral("-50.00"));
        // Two refusals run in one dialog: 10 above 5, then 200 above the limit of 150. Each leaves
        // the form open with its fields, so the test can correct the high value to 50 and press OK
        // again; the mrOk below comes from that third press.
        form.Edit_LowSP->setText(QStringLiteral("10.00"));
        form.Edit_HighSP->setText(QStringLiteral("5.00"));
        TestPrompt().Clear();
        form.BitBtn_OK->click();
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("low setpoint is greater than high setpoint")});
        form.Edit_HighSP->setText(QStringLiteral("200"));
        form.BitBtn_OK->click();
        EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("High Setpoint: out of range"));
        form.Edit_HighSP->setText(QStringLiteral("50"));
        form.BitBtn_OK->click();
    });
    EXPECT_EQ(edit(*Source, false), mrOk);
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(Image().GetRotaryTableFlag(2));
    // A list of ten copies of position 0 equals the table only if the ten positions agree,
    // whatever the exact words for 10 and 50 per cent are. The low must still lie below the high.
    EXPECT_EQ(Image().GetRotaryTable(2), QList<quint16>(10, Image().GetRotaryTable(2).at(0)));
    EXPECT_EQ(Image().GetRotaryTable(3), QList<quint16>(10, Image().GetRotaryTable(3).at(0)));
    EXPECT_LT(Image().GetRotaryTable(2).at(0), Image().GetRotaryTable(3).at(0));

    // Cancel changes nothing.
    const QList<quint16> before = Image().GetRotaryTable(3);
    modal.Expect<TForm_720RMTRotarySetPoint>([](TForm_720RMTRotarySetPoint& form) {
        form.Edit_HighSP->setText(QStringLiteral("100"));
        form.BitBtn_Cancel->click();
    });
    EXPECT_EQ(edit(*Source, false), mrCancel);
    EXPECT_EQ(Image().GetRotaryTable(3), before);
}

// The Setpoints page: each row opens its own editor. The two rotary rows
// open the rotary tables (one row selected at a time); what OK wrote is in
// the project when it is opened again. The unit temperature row keeps the
// plain set-point dialog.
TEST_F(R720Pages, TheSetpointsPageOpensTheRotaryTablesOfItsRotaryRows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto showPage = [this]() -> TSetpointsPage* {
        if (!SelectChild(NodeKinds::SetPoints))
            return nullptr;
        return qobject_cast<TSetpointsPage*>(Window->Pages->MadePageOfKind(NodeKinds::SetPoints));
    };
    TSetpointsPage* page = showPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Setpoints_ListView->selectionMode(), QAbstractItemView::SingleSelection);
    // Rows are looked up by caption, so the test does not depend on their order; -1 means the
    // caption is missing and is ruled out below before the rows are used.
    const auto rowOf = [&page](const QString& caption) {
        const TRowListModel& model = *page->Setpoints_ListView->Model();
        for (int row = 0; row < model.Count(); ++row)
            if (model.Caption(row) == caption)
                return row;
        return -1;
    };
    // The old selection is cleared first, because Select adds to what is selected; Rows takes the
    // full row, as a user's click does.
    const auto select = [&page](int row) {
        page->Setpoints_ListView->clearSelection();
        page->Setpoints_ListView->selectionModel()->select(page->Setpoints_ListView->Model()->index(row, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    const int analogue = rowOf(QStringLiteral("Analogue Setpoint"));
    const int thermocouple = rowOf(QStringLiteral("Thermocouple Setpoint"));
    const int temperature = rowOf(QStringLiteral("Temperature Setpoint"));
    ASSERT_TRUE(analogue >= 0 && thermocouple >= 0 && temperature >= 0);
    EXPECT_EQ(page->Setpoints_ListView->Model()->SubItem(analogue, 0), QStringLiteral("Rotary switch table"));

    // The analogue row by its button: raw value 1234 at position 3.
    TScriptedModal modal;
    QString title;
    modal.Expect<TForm_720RMTRotarySetPoint>([&](TForm_720RMTRotarySetPoint& form) {
        title = form.Label_Title->text();
        form.ComboBox_Units->setCurrentIndex(0);
        form.ComboBox_UnitsClick();
        QAbstractItemModel* model = form.Frame_RotaryTable->Table_Rotary->model();
        EXPECT_TRUE(model->setData(model->index(3, 1), QStringLiteral("1234")));
        form.PageControl->setCurrentWidget(form.Tab_Table);
        form.BitBtn_OK->click();
    });
    select(analogue);
    page->EditSetpoint_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(title, QStringLiteral("Analogue Setpoints"));
    EXPECT_EQ(Image().GetRotaryTable(0).at(3), 1234);
    EXPECT_EQ(page->Setpoints_ListView->Model()->SelectedRows(), QList<int>{analogue}) << "selected again";

    // The thermocouple row by a double click: one pair for all positions.
    modal.Expect<TForm_720RMTRotarySetPoint>([&](TForm_720RMTRotarySetPoint& form) {
        title = form.Label_Title->text();
        form.PageControl->setCurrentWidget(form.Tab_Single);
        form.Edit_LowSP->setText(QStringLiteral("10.00"));
        form.Edit_HighSP->setText(QStringLiteral("60.00"));
        form.BitBtn_OK->click();
    });
    select(thermocouple);
    // The signal is emitted by hand in place of a mouse double click and must lead to the same
    // dialog as the button.
    emit page->Setpoints_ListView->doubleClicked(page->Setpoints_ListView->Model()->index(thermocouple, 0));
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(title, QStringLiteral("Thermocouple Setpoints"));
    const QList<quint16> thermocoupleLow = Image().GetRotaryTable(2);
    EXPECT_EQ(thermocoupleLow, QList<quint16>(10, thermocoupleLow.at(0)));
    EXPECT_TRUE(Image().GetRotaryTableFlag(2));

    // The unit temperature row: the plain set-point dialog, cancelled.
    modal.Expect<TTheSetPointConfig_Form>([](TTheSetPointConfig_Form& form) { form.Cancel_BitBtn->click(); });
    select(temperature);
    page->EditSetpoint_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());

    // Opened again, the project holds both edits.
    Window->Projects->CloseProject();
    // Closing first makes sure that the second opening reads the folder anew: what Image() returns
    // afterwards comes from files, not from the objects edited above.
    ASSERT_FALSE(ProgramValues().ProjectOpen);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Image().GetRotaryTable(0).at(3), 1234);
    EXPECT_EQ(Image().GetRotaryTable(2), thermocoupleLow);
    EXPECT_TRUE(Image().GetRotaryTableFlag(2));
}

// ---- Block mappings ----

QTreeWidgetItem* AvailableRow(TForm_720RMTMapping& form, const QString& caption)
{
    const QList<QTreeWidgetItem*> rows = form.ListView_OrigIO->findItems(caption, Qt::MatchExactly);
    return rows.isEmpty() ? nullptr : rows.first();
}

const QString Occupied = QStringLiteral("The Selected I/O Register is used or invalid. Make an alternate selection.");

// Takes one mapping through its life: made, refused a second time, edited, stored, read back and
// deleted. The mapping lives in two places, the 720R-MT's image and the gateway's own tables, and
// gatewayInputs() watches the second, so that both must change together.
TEST_F(R720Pages, AMappingToTheGatewayIsListedStoredAndKnownToTheGatewayAndItsRegisterIsThenTaken)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Model()->Count(), 0);
    EXPECT_FALSE(table->ListView_Mappings->isColumnHidden(13));

    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([this](TForm_720RMTMapping& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Mapping Configuration"));
        EXPECT_EQ(form.Label_UnitName->text(), QStringLiteral("Reservoir"));
        EXPECT_EQ(form.SpinEdit_TransmitCount->value(), 3);
        EXPECT_EQ(form.Edit_TimerMinutes->text(), QStringLiteral("10"));
        EXPECT_TRUE(form.CheckBox_ParalysisDisable->isChecked());
        EXPECT_FALSE(form.CheckBox_ForceType1Mapping->isChecked());
        // No input yet: "..." asks for one first.
        form.SelectDestinationUnit(Gateway);
        EXPECT_EQ(form.DestinationUnit(), Gateway);
        // The mode tells what the destination list offers: 1 for this gateway, whose register is a
        // place in its image, 0 for a 720R-MR's outputs and 2 for an N8's register descriptions,
        // as the later tests show.
        EXPECT_EQ(form.DestListMode(), 1);
        TestPrompt().Clear();
        // The destination is chosen but there is no input yet, and the number of inputs decides
        // what the button has to ask for, so it answers with a message in place of a dialog.
        form.DestImage_SpeedButton->click();
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral(
                      "At least one register must be selected before configuring the destination unit")});
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Analogue Input"))));
        form.ListView_SelectedInputs->setCurrentItem(form.ListView_SelectedInputs->topLevelItem(0));
        // Invert works on the current row of the selected inputs, which is why the row is made
        // current first; column 1 then shows Y.
        form.Invert1Click();
        EXPECT_EQ(form.ListView_SelectedInputs->topLevelItem(0)->text(1), QStringLiteral("Y"));
        form.Edit_MappingName->setText(QStringLiteral("Level"));
        form.Edit_DestIO->setText(QStringLiteral("100"));
        form.OK_BitBtn->click();
    });
    // The click returns only when the dialog has closed, so the script has to be registered before
    // it.
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(table->Model()->Count(), 1);
    EXPECT_EQ(table->Model()->SubItem(0, 0), QStringLiteral("Level"));
    EXPECT_EQ(table->Model()->SubItem(0, 1), QStringLiteral("Control Room"));
    EXPECT_EQ(table->Model()->SubItem(0, 3), QStringLiteral("1"));
    const auto gatewayInputs = [this] {
        int count = 0;
        for (TMap240c* mapping : Gateway->GetMaps240c()->AllMappings())
            count += mapping->IsInputMapping() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(gatewayInputs(), 1);

    // The same register again is refused and the dialog stays open.
    modal.Expect<TForm_720RMTMapping>([this](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Thermocouple"))));
        form.SelectDestinationUnit(Gateway);
        // Register 100 now belongs to the first mapping. Another input is used, so the refusal
        // comes from the register and not from a repeated source.
        form.Edit_DestIO->setText(QStringLiteral("100"));
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        EXPECT_EQ(TestPrompt().Texts(), QStringList{Occupied});
        EXPECT_TRUE(form.isVisible());
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(table->Model()->Count(), 1);

    // Edit shows the stored mapping; Apply keeps it.
    table->Model()->SelectAndShow(0);
    modal.Expect<TForm_720RMTMapping>([this](TForm_720RMTMapping& form) {
        EXPECT_EQ(form.Edit_MappingName->text(), QStringLiteral("Level"));
        ASSERT_EQ(form.ListView_SelectedInputs->topLevelItemCount(), 1);
        EXPECT_EQ(form.ListView_SelectedInputs->topLevelItem(0)->text(1), QStringLiteral("Y"));
        EXPECT_EQ(form.DestinationUnit(), Gateway);
        EXPECT_EQ(form.Edit_DestIO->text(), QStringLiteral("100"));
        // The mapping's own register does not count as taken while it is edited: 100 is accepted
        // again here, though a new mapping was refused it. The gateway must still have one input
        // mapping afterwards, not two.
        form.OK_BitBtn->click();
    });
    table->BitBtn_Edit->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(gatewayInputs(), 1);

    // Mps720.bin and the gateway's tables hold it: the project opened
    // again shows the same.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Source)));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Image().GetCount(), 1);
    EXPECT_EQ(Image().Entry(0)->GetName(), QStringLiteral("Level"));
    // Source register 8 is the Analogue Input of this unit, the number other tests pass to
    // AddStoredInput. A destination that is a unit of the project is kept by its unit ID; an
    // address typed by hand is kept with a leading #.
    EXPECT_EQ(Image().Entry(0)->GetSourceRegister(0), 8);
    EXPECT_TRUE(Image().Entry(0)->GetSourceInvert(0));
    EXPECT_EQ(Image().Entry(0)->GetDestinationRef(), Gateway->GetUnitID());
    EXPECT_EQ(Image().Entry(0)->GetIncomingRegisterText(), QStringLiteral("100"));
    EXPECT_EQ(gatewayInputs(), 1);
    table = ShowMappings();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Model()->Count(), 1);

    // Delete takes it from the table, the image and the gateway.
    table->Model()->SelectAndShow(0);
    TestPrompt().Answer(mrYes);
    table->BitBtn_Delete->click();
    EXPECT_EQ(table->Model()->Count(), 0);
    EXPECT_EQ(Image().GetCount(), 0);
    EXPECT_EQ(gatewayInputs(), 0);
}

// Mps720.bin damaged behind the program's back (it ends inside a record):
// New, Edit and Delete Mapping then say so, the dialog staying open for a
// Cancel, and the list keeps showing what the file holds, as do the image
// and the gateway that would have had the mapping.
TEST_F(R720Pages, WhatTheDamagedRecordFileCannotTakeIsNeitherStoredNorListed)
{
    const QString file = Folder + QStringLiteral("/Mps720.bin");
    // A record of another unit whose payload the file does not hold whole,
    // after every whole record; the save's message names it at its offset.
    QString damaged;
    // Appends a record whose eight header bytes announce 0x64 = 100 bytes while 10 follow, so its
    // end lies past the end of the file. Its offset is the length of the file before the addition,
    // and the expected message is made anew on each call, because the second call finds a file
    // with other contents.
    const auto damage = [&file, &damaged] {
        const QByteArray whole = ReadFileBytes(file);
        WriteFileBytes(file, whole + QByteArray::fromHex("0003006300000064") + QByteArray(10, '\x07'));
        damaged = QStringLiteral("The record file \"%1\" is damaged: a record at offset %2 runs past the end of "
                                 "the file. The file was left unchanged.")
                      .arg(QDir::toNativeSeparators(file), QString::number(whole.size()));
    };
    // The damage is done before the project is opened, so loading has to cope with it too and the
    // list starts empty.
    damage();
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    const auto gatewayInputs = [this] {
        int count = 0;
        for (TMap240c* mapping : Gateway->GetMaps240c()->AllMappings())
            count += mapping->IsInputMapping() ? 1 : 0;
        return count;
    };
    // The entries of the unit's record as the file holds it (records read
    // up to the damaged one).
    const auto storedEntries = [this, &file] {
        const QByteArray bytes = ReadFileBytes(file);
        // A record is eight header bytes, with the payload length in the last four, then the
        // payload. The loop goes on only while a full header is left and stops at a record that
        // runs past the end, as the damaged one does: 8 + 100 bytes announced, 18 there. The
        // unit's entry count is the payload less its header, divided by the size of an entry; 0
        // when the unit has no record.
        for (qsizetype at = 0; at + 8 <= bytes.size();) {
            const qsizetype length = qsizetype(LongAt(bytes, at + 4));
            if (at + 8 + length > bytes.size())
                break;
            if (WordAt(bytes, at) == TBlockMaps720RMT::RecordType && WordAt(bytes, at + 2) == Image().GetUnitWord())
                return int((length - TBlockMaps720RMT::HeaderBytes) / TBlockMaps720RMT::EntryBytes);
            at += 8 + length;
        }
        return 0;
    };
    // The list against the image and against the file.
    const auto listed = [&] {
        // List, image and file must agree on the number of entries, whatever it is; the callers
        // then check the number itself.
        EXPECT_EQ(Image().GetCount(), table->Model()->Count());
        EXPECT_EQ(storedEntries(), table->Model()->Count());
        return table->Model()->Count();
    };
    const auto level = [this](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Analogue Input"))));
        form.SelectDestinationUnit(Gateway);
        form.Edit_MappingName->setText(QStringLiteral("Level"));
        form.Edit_DestIO->setText(QStringLiteral("100"));
    };
    TScriptedModal modal;
    bool stayedOpen = false;
    const auto applyRefused = [&](TForm_720RMTMapping& form) {
        // Whether the form stayed open is noted before Cancel closes it, and Cancel is pressed
        // only then, so the click that opened the dialog can return.
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        stayedOpen = form.isVisible();
        if (stayedOpen)
            form.Cancel_BitBtn->click();
    };

    // The bytes are compared after the refused save: a failed write must leave the file as it was,
    // and neither the image nor the gateway may hold the mapping.
    QByteArray before = ReadFileBytes(file);
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        level(form);
        applyRefused(form);
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{damaged}) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(listed(), 0);
    EXPECT_EQ(gatewayInputs(), 0);
    EXPECT_EQ(ReadFileBytes(file), before);

    // The file mended: the mapping is taken, listed and stored.
    WriteFileBytes(file, QByteArray());
    // The emptied file has no records at all, so the next save meets no damaged one and can write
    // the unit's record.
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        level(form);
        form.OK_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(listed(), 1);
    EXPECT_EQ(gatewayInputs(), 1);

    // Damaged again: an edit and a delete change nothing.
    damage();
    // This time the damaged record follows the unit's own whole record, so the file still yields
    // one entry and the message names the offset behind it.
    before = ReadFileBytes(file);
    table->Model()->SelectAndShow(0);
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        // The new name reaches the form but not the file, and so it must show neither in the image
        // nor in the list.
        form.Edit_MappingName->setText(QStringLiteral("Renamed"));
        applyRefused(form);
    });
    table->BitBtn_Edit->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{damaged}) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(listed(), 1);
    EXPECT_EQ(Image().Entry(0)->GetName(), QStringLiteral("Level"));
    EXPECT_EQ(table->Model()->SubItem(0, 0), QStringLiteral("Level"));
    EXPECT_EQ(gatewayInputs(), 1);

    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    table->Model()->SelectAndShow(0);
    table->BitBtn_Delete->click();
    // Yes was given to the question, so the deletion is really tried; the damage message, second
    // in the list, is the save failing after it. The entry must then still be in the list, the
    // image and the gateway.
    EXPECT_EQ(TestPrompt().Texts(), (QStringList{QStringLiteral("Delete the selected Mappings?"), damaged}))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(gatewayInputs(), 1);
    EXPECT_EQ(ReadFileBytes(file), before);
}

// A mapping to the gateway must be written into both units: the focus
// leaving the mappings table names them, once.
TEST_F(R720Pages, LeavingTheMappingsTableAfterAMappingChangeNamesTheUnitsToProgramOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    QWidget* tree = Window->Tree->Navigator()->TreeView;
    // The window is active again once a dialog closed.
    const auto focus = [this](QWidget* control) {
        // Sets the focus and waits for it to arrive, since this test depends on real focus events;
        // false when it does not arrive in time.
        Window->activateWindow();
        control->setFocus();
        return WaitUntil([control] { return control->hasFocus(); });
    };
    ASSERT_TRUE(focus(table->ListView_Mappings));
    TestPrompt().Clear();
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([this](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Analogue Input"))));
        form.SelectDestinationUnit(Gateway);
        form.Edit_MappingName->setText(QStringLiteral("Level"));
        form.Edit_DestIO->setText(QStringLiteral("100"));
        form.OK_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(table->Model()->Count(), 1);
    QCoreApplication::processEvents();
    // The dialog took the focus while it was open, but a mapping changed in it must not count as
    // leaving the table.
    EXPECT_EQ(TestPrompt().Texts(), QStringList()) << "the dialog does not leave the table";

    ASSERT_TRUE(focus(table->ListView_Mappings));
    ASSERT_TRUE(focus(tree));
    // The message may come after the focus has moved, so it is waited for. It names the source and
    // the gateway, since each holds one side of the mapping.
    EXPECT_TRUE(WaitUntil([] { return !TestPrompt().Texts().isEmpty(); }));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("The following units MUST be reprogrammed for the new mappings to take "
                                         "effect: \r\rReservoir, Control Room")});
    TestPrompt().Clear();
    // Second round without a change in between: the focus goes back to the frame and out again,
    // and no message may follow.
    ASSERT_TRUE(focus(table->BitBtn_Edit));
    ASSERT_TRUE(focus(tree));
    QCoreApplication::processEvents();
    EXPECT_EQ(TestPrompt().Texts(), QStringList()) << "given once";
}

// Uses one open dialog for four separate rules: the limit of 64 inputs, unknown registers, gaps in
// the repeater path, and the disable boxes. It is cancelled at the end, so the image must stay
// empty.
TEST_F(R720Pages, TheDialogLimitsInputsAndChecksTheRepeaterPath)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    auto* pump = dynamic_cast<TUnit*>(Units->FindByName(QStringLiteral("Well Pump")));
    ASSERT_NE(pump, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        // 60 inputs, then 10 dragged on: 4 are added, the limit is told
        // once.
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(form.AddStoredInput({8, 0, false, QStringLiteral("Analogue Input")}));
        // 60 inputs are present and ten rows are selected, so 64 - 60 = 4 fit and six are left out
        // with one message. The argument 0 is the place they go to: the first four available rows
        // end up at the top of the list in their order.
        for (int i = 0; i < 10; ++i)
            form.ListView_OrigIO->topLevelItem(i)->setSelected(true);
        TestPrompt().Clear();
        form.AddSelectedAvailableInputs(0);
        EXPECT_EQ(form.ListView_SelectedInputs->topLevelItemCount(), 64);
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral("No more than 64 register values allowed in a block mapping")});
        EXPECT_EQ(form.ListView_SelectedInputs->topLevelItem(0)->text(0),
                  form.ListView_OrigIO->topLevelItem(0)->text(0));
        EXPECT_EQ(form.ListView_SelectedInputs->topLevelItem(3)->text(0),
                  form.ListView_OrigIO->topLevelItem(3)->text(0));
        // An input the unit does not have is refused.
        TestPrompt().Clear();
        // A stored input is named by its register number; 40 is none of this unit's inputs, while
        // 8 above was.
        EXPECT_FALSE(form.AddStoredInput({40, 0, false, QString()}));
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid Input data encounted")});

        // The repeater path: a unit after "None" is a gap.
        const int index = form.SandF1_ComboBox->findText(pump->GetUnitName());
        // Entry 0 of a repeater box is None and findText gives -1 for an unknown name, so a usable
        // repeater has an index above 0.
        ASSERT_GT(index, 0);
        // A path is whole when no unit comes after a None: unit, unit, None, None, None passes,
        // and so do five Nones; unit, None, unit and a lone fifth unit do not. The same unit five
        // times over passes as well, since this check looks for gaps alone.
        const struct
        {
            int Combos[5];
            bool NoGap;
        } paths[] = {
            {{index, 0, index, 0, 0}, false},
            {{index, index, 0, 0, 0}, true},
            {{0, 0, 0, 0, 0}, true},
            {{0, 0, 0, 0, index}, false},
            {{index, index, index, index, index}, true},
        };
        for (const auto& path : paths) {
            for (int n = 1; n <= 5; ++n)
                form.GetRepeaterCombo(n)->setCurrentIndex(path.Combos[n - 1]);
            EXPECT_EQ(form.RepeaterPathHasNoGap(), path.NoGap) << path.Combos[0] << path.Combos[2];
            EXPECT_EQ(form.ReadForm().RepeaterGap, !path.NoGap);
        }
        // A 240-1 does not repeat block mappings.
        EXPECT_FALSE(form.RepeaterPathCanRepeat());
        // The answer above was about the last path of the loop, with the pump unit still set in
        // the five boxes. Boxes are counted from 1, and the number 9, beyond the last, gives the
        // fifth.
        EXPECT_EQ(form.GetRepeaterCombo(9), form.SandF5_ComboBox);

        // Disable boxes switch their times.
        form.CheckBox_Disable->click();
        // The two boxes start in opposite states: the timer runs and the paralysis time is off.
        // One click each therefore turns the timer off and the paralysis on, and ReadForm must
        // report both.
        EXPECT_EQ(form.Edit_TimerMinutes->text(), QStringLiteral("0"));
        EXPECT_TRUE(form.Edit_TimerMinutes->isReadOnly());
        form.CheckBox_ParalysisDisable->click();
        EXPECT_FALSE(form.Edit_ParalysisSeconds->isReadOnly());
        EXPECT_FALSE(form.ReadForm().TimerEnabled);
        EXPECT_TRUE(form.ReadForm().ParalysisEnabled);
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(Image().GetCount(), 0);
}

// A version 1 mapping to a unit with four repeaters can use only the first four boxes, so the
// fifth is emptied and locked. The lock depends on two things together, the box and the
// destination, and the test changes each in turn.
TEST_F(R720Pages, ForceVersion1LocksTheFifthRepeaterForADestinationWithFourRepeaters)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TUnit* gateway = AddUnit(QStringLiteral("240-G"), 20);
    ASSERT_NE(gateway, nullptr);
    ASSERT_TRUE(gateway->SupportsBlockMappings());
    ASSERT_EQ(gateway->GetRepeaterCount(), 4);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        // The fifth box is given a unit first, so that its return to None is seen to be done by
        // the lock.
        form.SandF5_ComboBox->setCurrentIndex(1);
        form.CheckBox_ForceType1Mapping->setChecked(true);
        form.SelectDestinationUnit(gateway);
        EXPECT_EQ(form.SandF5_ComboBox->currentText(), QStringLiteral("None"));
        EXPECT_FALSE(form.SandF5_ComboBox->isEnabled());
        EXPECT_FALSE(form.Label_Repeater5->isEnabled());
        form.CheckBox_ForceType1Mapping->click();
        EXPECT_TRUE(form.SandF5_ComboBox->isEnabled());
        form.CheckBox_ForceType1Mapping->click();
        EXPECT_FALSE(form.SandF5_ComboBox->isEnabled());
        // "Unknown Unit" only unlocks; its edits take typed addresses.
        form.SelectDestinationUnit(nullptr);
        EXPECT_TRUE(form.SandF5_ComboBox->isEnabled());
        EXPECT_FALSE(form.Edit_DestUnit->isReadOnly());
        // A typed address is reported with a leading #, so 77 becomes #77; text that is no number
        // sets DestinationInvalid.
        form.Edit_DestUnit->setText(QStringLiteral("77"));
        EXPECT_EQ(form.ReadForm().DestinationUnit, QStringLiteral("#77"));
        form.Edit_DestUnit->setText(QStringLiteral("far away"));
        EXPECT_TRUE(form.ReadForm().DestinationInvalid);
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(R720Pages, WithoutRepeaterSupportTheTableAndDialogShowNoRepeaters)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The switch is set before the page and the dialog are opened. Columns 9 to 13 are the five
    // repeaters; column 8, just before them, must remain visible.
    Window->RepeaterSupport = false;
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    for (int column = 9; column <= 13; ++column)
        EXPECT_TRUE(table->ListView_Mappings->isColumnHidden(column)) << column;
    EXPECT_FALSE(table->ListView_Mappings->isColumnHidden(8));
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
        EXPECT_FALSE(form.RepeatersVisible());
        EXPECT_TRUE(form.Panel_Repeaters->isHidden());
        EXPECT_FALSE(form.ReadForm().RepeatersVisible);
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(R720Pages, A720RMRDestinationsOutputIsChosenInTheOutputSelectionDialog)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* outputs = dynamic_cast<TUnit720RMR*>(AddUnit(QStringLiteral("720R-MR"), 21));
    ASSERT_NE(outputs, nullptr);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
        form.SelectDestinationUnit(outputs);
        EXPECT_EQ(form.DestListMode(), 0);
        TRowListModel* rows = form.DestIOModel();
        ASSERT_GE(rows->Count(), 2);
        rows->SelectAndShow(0);
        EXPECT_EQ(form.Edit_DestIO->text(), rows->Caption(0));
        const auto* second = dynamic_cast<TInputOutput*>(rows->RowData(1));
        ASSERT_NE(second, nullptr);
        // "..." opens the output selection preset with the selected output;
        // its choice is selected in the list.
        form.DestImage_SpeedButton->click();
        // The nested dialog has already run and closed when the click returns: its script chose
        // row 1, and the list and the field of this form have followed.
        EXPECT_EQ(rows->SelectedRows(), QList<int>{1});
        EXPECT_EQ(form.Edit_DestIO->text(), rows->Caption(1));
        EXPECT_EQ(form.ReadForm().DestinationIOName, second->GetIOName());
        form.Cancel_BitBtn->click();
    });
    // The scripts are listed in the order in which the dialogs open, so this one is used by the
    // button pressed inside the first. A FirstOutput that is set shows that the output selected in
    // the mapping dialog was handed over as the preset.
    modal.Expect<TForm_UnitIOMultiSelect>([](TForm_UnitIOMultiSelect& form) {
        EXPECT_NE(form.FirstOutput, nullptr);
        form.ListView_DestIO->Model()->SelectAndShow(1);
        form.OK_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

// A mapping to an output of a 720R-MR: the table's row shows its texts
// whole, the output's name in "Output" included.
TEST_F(R720Pages, TheMappingsTableShowsItsTextsWhole)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* outputs = dynamic_cast<TUnit720RMR*>(AddUnit(QStringLiteral("720R-MR"), 21));
    ASSERT_NE(outputs, nullptr);
    // A long unit name, given before the page is shown, so that the destination unit's column has
    // to be wide enough for it.
    outputs->SetUnitName(QStringLiteral("Reservoir Outlet Valves"));
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    QString output;
    {
        TScriptedModal modal;
        modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
            ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
            form.Edit_MappingName->setText(QStringLiteral("Outlet valve open"));
            form.SelectDestinationUnit(outputs);
            TRowListModel* rows = form.DestIOModel();
            ASSERT_GE(rows->Count(), 1);
            rows->SelectAndShow(0);
            output = rows->Caption(0);
            form.OK_BitBtn->click();
        });
        table->BitBtn_New->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    ASSERT_EQ(table->Model()->Count(), 1);
    EXPECT_EQ(table->Model()->SubItem(0, 1), QStringLiteral("Reservoir Outlet Valves"));
    EXPECT_FALSE(table->Model()->SubItem(0, 2).isEmpty()) << output.toStdString();
    QList<int> columns;
    for (int column = 1; column < table->Model()->ColumnCount(); ++column)
        if (!table->ListView_Mappings->isColumnHidden(column))
            columns << column;
    ExpectColumnTextsWhole(*table->ListView_Mappings, columns);
}

TEST_F(R720Pages, AnN8DestinationsTypedRegisterSelectsItsDescription)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* n8 = dynamic_cast<TUnit*>(AddUnit(QStringLiteral("N8"), 22));
    ASSERT_NE(n8, nullptr);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        form.SelectDestinationUnit(n8);
        ASSERT_EQ(form.DestListMode(), 2);
        TRowListModel* rows = form.DestIOModel();
        ASSERT_GE(rows->Count(), 2);
        EXPECT_EQ(rows->Caption(0), QStringLiteral("Select I/O Register"));
        // Row 0 is the prompt Select I/O Register and stands for no register. Row 1 is the first
        // real description, and its register number is in sub-item 0; this number is typed below
        // to find the row again.
        const QString described = rows->SubItem(1, 0);
        const struct
        {
            QString Typed;
            int Row;
        } cases[] = {{described, 1}, {QStringLiteral("49999"), 0}, {QStringLiteral("x"), 0}};
        for (const auto& c : cases) {
            // The text is typed key by key so that the field reacts as to a user. A register
            // without a description, 49999, and text that is no number both bring the list back to
            // row 0.
            form.Edit_DestIO->clear();
            QTest::keyClicks(form.Edit_DestIO, c.Typed);
            EXPECT_EQ(rows->SelectedRows(), QList<int>{c.Row}) << c.Typed.toStdString();
        }
        // Choosing a description writes its register.
        rows->SelectAndShow(1);
        EXPECT_EQ(form.Edit_DestIO->text(), described);
        EXPECT_EQ(form.GetDestinationRef(), QStringLiteral("#") + described);
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(R720Pages, TheGreyedColdJunctionTableShowsItsOwnColours)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTTables* frame = ShowTables();
    ASSERT_NE(frame, nullptr);
    frame->ComboBox_ThermoCoupleType->setCurrentIndex(5);
    frame->ComboBox_ThermoCoupleTypeClick();
    // The colours a table of this kind has by default, taken from the application, since the
    // table's own palette is the one being changed.
    const QPalette standard = QApplication::palette(frame->Table_ColdJunction);
    // The table is grey while the compensation box is cleared, so a click is needed only when it
    // is set.
    if (frame->CheckBox_TempComp->isChecked())
        frame->CheckBox_TempComp->click();
    ASSERT_FALSE(frame->Table_ColdJunction->isEnabled());
    // Greyed: grey text on button face, the active cell in the window
    // colour, whatever state the table is drawn in.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
        // Both groups are checked because Qt picks the group from the widget's state when it
        // draws. Expected are the standard button colour as base and the standard base colour as
        // highlight, both read from the Active group.
        const QPalette colours = frame->Table_ColdJunction->palette();
        EXPECT_EQ(colours.color(group, QPalette::Text), TFrame_720RMTTables::GreyTextColour()) << group;
        EXPECT_EQ(colours.color(group, QPalette::Base), standard.color(QPalette::Active, QPalette::Button)) << group;
        EXPECT_EQ(colours.color(group, QPalette::Highlight), standard.color(QPalette::Active, QPalette::Base)) << group;
    }
    // Enabled again: highlighted cells in window text.
    frame->CheckBox_TempComp->click();
    ASSERT_TRUE(frame->Table_ColdJunction->isEnabled());
    const QPalette colours = frame->Table_ColdJunction->palette();
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::Text), standard.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::Highlight),
              standard.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::Base), standard.color(QPalette::Active, QPalette::Base));
}

TEST_F(R720Pages, TheInputListsOpenTheirMenusWithSpaceAndSelectTheirFirstRowOnEntry)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
        // The focus event is sent straight to the list, so the test does not need an active
        // window; the reason says Tab, as when a user enters with the keyboard.
        const auto enter = [](QWidget* list) {
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(list, &in);
        };
        T720RMTInputList* available = form.ListView_OrigIO;
        ASSERT_GE(available->topLevelItemCount(), 2);
        EXPECT_TRUE(available->selectedItems().isEmpty());
        enter(available);
        EXPECT_EQ(available->selectedItems(), QList<QTreeWidgetItem*>{available->topLevelItem(0)});
        // A row already selected stays.
        available->setCurrentItem(available->topLevelItem(1));
        enter(available);
        EXPECT_EQ(available->selectedItems(), QList<QTreeWidgetItem*>{available->topLevelItem(1)});

        // Space on the available inputs: "Add to list" under the row.
        QTest::keyClick(available, Qt::Key_Space);
        ASSERT_TRUE(form.AvailableInputsMenu->isVisible());
        ASSERT_EQ(form.AvailableInputsMenu->actions().size(), 1);
        EXPECT_EQ(form.AvailableInputsMenu->actions().first()->text(), QStringLiteral("Add to list"));
        form.AvailableInputsMenu->actions().first()->trigger();
        // Triggering the action from code leaves the popup open, so it is hidden before the next
        // list gets its keys.
        form.AvailableInputsMenu->hide();
        T720RMTInputList* selected = form.ListView_SelectedInputs;
        ASSERT_EQ(selected->topLevelItemCount(), 1);
        EXPECT_EQ(selected->topLevelItem(0)->text(0), available->topLevelItem(1)->text(0));

        // The selected inputs: entering selects the first row, Space opens
        // Invert and Delete.
        selected->clearSelection();
        enter(selected);
        EXPECT_TRUE(selected->topLevelItem(0)->isSelected());
        QTest::keyClick(selected, Qt::Key_Space);
        ASSERT_TRUE(form.SelectedInputsMenu->isVisible());
        QStringList captions;
        for (QAction* item : form.SelectedInputsMenu->actions())
            captions.append(item->text());
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Invert"), QStringLiteral("Delete")}));
        form.SelectedInputsMenu->actions().first()->trigger();
        form.SelectedInputsMenu->hide();
        EXPECT_EQ(selected->topLevelItem(0)->text(1), QStringLiteral("Y"));
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

// A drop is told to the lists' handlers with the drag's source list (an
// offscreen window cannot run a real drag: QDrag needs the platform's drag
// loop, and a drop event made by hand has no source).
TEST_F(R720Pages, DropsAddMoveAndRemoveInputsByTheirSourceList)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
        T720RMTInputList* selected = form.ListView_SelectedInputs;
        T720RMTInputList* available = form.ListView_OrigIO;
        const auto texts = [selected] {
            QStringList result;
            for (int i = 0; i < selected->topLevelItemCount(); ++i)
                result.append(selected->topLevelItem(i)->text(0));
            return result;
        };
        ASSERT_GE(available->topLevelItemCount(), 4);
        // a, b, c and d are the captions of the first four available rows; the order of the
        // selected list is followed through them below. Adding a row copies it: the available list
        // still has d in row 3 at the end.
        const QString a = available->topLevelItem(0)->text(0);
        const QString b = available->topLevelItem(1)->text(0);
        const QString c = available->topLevelItem(2)->text(0);
        const QString d = available->topLevelItem(3)->text(0);
        // The selected list takes any drag; the available list only rows
        // of the selected list.
        EXPECT_TRUE(selected->AcceptsFrom(available));
        EXPECT_TRUE(selected->AcceptsFrom(selected));
        EXPECT_TRUE(available->AcceptsFrom(selected));
        EXPECT_FALSE(available->AcceptsFrom(available));
        EXPECT_FALSE(available->AcceptsFrom(nullptr));

        // Available rows dropped on no row are appended, in order; dropped
        // on a row they go before it, each after the one before.
        available->topLevelItem(0)->setSelected(true);
        // A null target means a drop on no row. Row a is appended; then b and c go before a, b
        // first and c after it, which gives b, c, a.
        selected->Dropped(available, nullptr);
        available->clearSelection();
        available->topLevelItem(1)->setSelected(true);
        available->topLevelItem(2)->setSelected(true);
        selected->Dropped(available, selected->topLevelItem(0));
        EXPECT_EQ(texts(), (QStringList{b, c, a}));
        // A selected row dropped on its own list moves to the row, or to
        // the end.
        selected->setCurrentItem(selected->topLevelItem(2));
        // The moved row is the current one: a, in row 2, goes before c in row 1 and gives b, a, c;
        // then b, in row 0, goes to the end and gives a, c, b.
        selected->Dropped(selected, selected->topLevelItem(1));
        EXPECT_EQ(texts(), (QStringList{b, a, c}));
        selected->setCurrentItem(selected->topLevelItem(0));
        selected->Dropped(selected, nullptr);
        EXPECT_EQ(texts(), (QStringList{a, c, b}));
        // Dropped on the available list, the selected row goes.
        selected->setCurrentItem(selected->topLevelItem(1));
        // The row it is dropped on plays no part: c is taken out of the selected list, and row 3
        // of the available list still shows d.
        available->Dropped(selected, available->topLevelItem(3));
        EXPECT_EQ(texts(), (QStringList{a, b}));
        EXPECT_EQ(available->topLevelItem(3)->text(0), d);
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(R720Pages, TheDialogsListsShowTheProgramsImagesOfTheirIOTypesAndUnits)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
        // Pictures are compared pixel by pixel at 16 by 16, since two icons made separately can
        // look the same without being the same object. A missing row gives a null image.
        const auto key = [](const QTreeWidgetItem* row) {
            return row ? row->icon(0).pixmap(16, 16).toImage() : QImage();
        };
        QTreeWidgetItem* analogue = AvailableRow(form, QStringLiteral("Analogue Input"));
        QTreeWidgetItem* digital = AvailableRow(form, QStringLiteral("Digital Input 1"));
        ASSERT_TRUE(analogue && digital);
        EXPECT_FALSE(analogue->icon(0).isNull());
        EXPECT_FALSE(digital->icon(0).isNull());
        EXPECT_NE(key(analogue), key(digital)) << "an analogue and a digital input look alike";
        // An added and a stored input carry the picture of their type.
        ASSERT_TRUE(form.AddAvailableInput(digital));
        // The stored input is given without a caption; the form fills in Analogue Input from
        // register 8, along with that type's picture.
        ASSERT_TRUE(form.AddStoredInput({8, 0, false, QString()}));
        EXPECT_EQ(key(form.ListView_SelectedInputs->topLevelItem(0)), key(digital));
        EXPECT_EQ(key(form.ListView_SelectedInputs->topLevelItem(1)), key(AvailableRow(form, analogue->text(0))));
        EXPECT_EQ(form.ListView_SelectedInputs->topLevelItem(1)->text(0), analogue->text(0));
        // Destination units: "Unknown Unit" apart from the units.
        ASSERT_GE(form.ListView_DestUnit->topLevelItemCount(), 3);
        const QTreeWidgetItem* unknown = form.ListView_DestUnit->topLevelItem(0);
        EXPECT_EQ(unknown->text(0), QStringLiteral("Unknown Unit"));
        EXPECT_FALSE(unknown->icon(0).isNull());
        EXPECT_FALSE(form.ListView_DestUnit->topLevelItem(1)->icon(0).isNull());
        EXPECT_NE(key(unknown), key(form.ListView_DestUnit->topLevelItem(1)));
        EXPECT_EQ(key(form.ListView_DestUnit->topLevelItem(1)), key(form.ListView_DestUnit->topLevelItem(2)));
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(R720Pages, TheMappingsTableListsItsRowsInTheTextOrderOfTheirCaptions)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int n = 1; n <= 11; ++n) {
        TBlockMapEntry720RMT* entry = Image().AddSingleMapping(QStringLiteral("AIN9"), {}, QStringLiteral("#20"),
                                                               QString(), QStringLiteral("#%1").arg(n));
        ASSERT_NE(entry, nullptr);
        entry->SetName(QStringLiteral("Mapping %1").arg(n));
    }
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    const auto rows = [table] {
        QStringList texts;
        for (int row = 0; row < table->Model()->Count(); ++row)
            texts.append(table->Model()->Caption(row) + u'|' + table->Model()->SubItem(row, 0));
        return texts;
    };
    // Captions are compared as text, so 10 and 11 come before 2. A row's place in the list is
    // therefore not the entry's place in the image.
    const QStringList sorted = {"1|Mapping 1", "10|Mapping 10", "11|Mapping 11", "2|Mapping 2",
                                "3|Mapping 3", "4|Mapping 4",   "5|Mapping 5",   "6|Mapping 6",
                                "7|Mapping 7", "8|Mapping 8",   "9|Mapping 9"};
    EXPECT_EQ(rows(), sorted);

    // The selection stays on its mapping; what follows a change is sorted
    // again, and Delete takes the row selected.
    table->Model()->SelectAndShow(1);
    // Row 1 shows Mapping 10, while entry 1 of the image is Mapping 2. Deleting by the row's
    // number alone would take the wrong one, so the names left over are checked.
    TestPrompt().Answer(mrYes);
    table->BitBtn_Delete->click();
    EXPECT_EQ(Image().GetCount(), 10);
    QStringList names;
    for (int i = 0; i < Image().GetCount(); ++i)
        names.append(Image().Entry(i)->GetName());
    EXPECT_FALSE(names.contains(QStringLiteral("Mapping 10")));
    QStringList captions;
    for (int row = 0; row < table->Model()->Count(); ++row)
        captions.append(table->Model()->Caption(row));
    // The captions left are compared with a sorted copy of themselves, so the test checks the
    // order without fixing how the rows are numbered after the deletion.
    QStringList expected = captions;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(table->Model()->Count(), 10);
}

TEST_F(R720Pages, TheGatewaysPickerAndFirstFreeRegisterFillTheDestinationRegister)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    QString preset;
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        form.SelectDestinationUnit(Gateway);
        preset = form.Edit_DestIO->text();
        EXPECT_FALSE(preset.isEmpty());
        EXPECT_FALSE(form.Edit_DestIO->isReadOnly());
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Analogue Input"))));
        // "..." with one input picks one register in the image's dialog;
        // cancelled, the field keeps its text.
        form.DestImage_SpeedButton->click();
        // The picker's cell in row 1, column 2 gives 12, and row 5, column 7 gives 57 further
        // down: row times ten plus column in both.
        EXPECT_EQ(form.Edit_DestIO->text(), QStringLiteral("12"));
        form.DestImage_SpeedButton->click();
        EXPECT_EQ(form.Edit_DestIO->text(), QStringLiteral("12"));
        // F10 in the field presses "...".
        QTest::keyClick(form.Edit_DestIO, Qt::Key_F10);
        EXPECT_EQ(form.Edit_DestIO->text(), QStringLiteral("57"));
        form.Edit_DestIO->setText(preset);
        form.OK_BitBtn->click();
    });
    // Makes a script for the picker that clicks one cell and confirms. row and column are captured
    // by value, because the script runs after pick has returned.
    const auto pick = [](int row, int column) {
        return [row, column](TImageLcn_Form& picker) {
            picker.ClickCell(row, column);
            picker.OKButton()->click();
        };
    };
    // Three picker dialogs in the order of the three presses above: one cell, a cancel, another
    // cell. The mapping dialog's script comes first because it opens first.
    modal.Expect<TImageLcn_Form>(pick(1, 2));
    modal.Expect<TImageLcn_Form>([](TImageLcn_Form& picker) { picker.reject(); });
    modal.Expect<TImageLcn_Form>(pick(5, 7));
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 1);
    EXPECT_EQ(Image().Entry(0)->GetIncomingRegisterText(), preset);

    // The preset register is now taken: the next mapping is offered the
    // next free one.
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        form.SelectDestinationUnit(Gateway);
        EXPECT_NE(form.Edit_DestIO->text(), preset);
        // The offer must be the gateway's own first free place, and the gateway must now call the
        // old one invalid and the new one valid.
        EXPECT_EQ(form.Edit_DestIO->text(), Gateway->GetMaps240c()->FirstFreeImageLocation());
        EXPECT_FALSE(Gateway->IsValidIORegister(preset.toInt()));
        EXPECT_TRUE(Gateway->IsValidIORegister(form.Edit_DestIO->text().toInt()));
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

using R720PagesWithUnits = R720Pages;

// The fixture is R720Pages under a second suite name. A register of the N8 counts as free when
// IsValidIORegister accepts it; the test makes one mapping and then asks for its register again.
TEST_F(R720PagesWithUnits, AnN8DestinationIsPresetWithItsFirstFreeRegisterAndItsRegistersAreCheckedOnApply)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TUnit* n8 = AddUnit(QStringLiteral("N8"), 22);
    ASSERT_NE(n8, nullptr);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    QString preset;
    QString other;
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        form.SelectDestinationUnit(n8);
        ASSERT_EQ(form.DestListMode(), 2);
        // The preset is an output register of the list, and its row shows.
        preset = form.Edit_DestIO->text();
        ASSERT_FALSE(preset.isEmpty());
        TRowListModel* rows = form.DestIOModel();
        const QList<int> selected = rows->SelectedRows();
        ASSERT_EQ(selected.size(), 1);
        ASSERT_GT(selected.first(), 0);
        EXPECT_EQ(rows->SubItem(selected.first(), 0), preset);
        // Finds the lowest valid register independently of the dialog; -1 stands for none found
        // yet. The whole list is looked through, so the result does not depend on the order of the
        // descriptions.
        int lowest = -1;
        for (const TIORegisterDescription& d : n8->GetIORegisterDescriptions(0, AllBroadKindsOutputsFirst()))
            if (n8->IsValidIORegister(d.Register) && (lowest < 0 || d.Register < lowest))
                lowest = d.Register;
        EXPECT_EQ(preset, QString::number(lowest));
        // Version 1: a single register, which must be free at the N8.
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
        form.CheckBox_ForceType1Mapping->setChecked(true);
        // "..." picks another register in the N8's register selector; its
        // description is then selected.
        ASSERT_GE(rows->Count(), 3);
        // Row 2 is taken as the other register; the assertion makes sure that it is not the
        // preset, or the picker's effect could not be seen.
        other = rows->SubItem(2, 0);
        ASSERT_NE(other, preset);
        form.DestImage_SpeedButton->click();
        EXPECT_EQ(form.Edit_DestIO->text(), other);
        EXPECT_EQ(rows->SelectedRows(), QList<int>{2});
        form.Edit_DestIO->clear();
        QTest::keyClicks(form.Edit_DestIO, preset);
        form.Edit_MappingName->setText(QStringLiteral("To N8"));
        form.OK_BitBtn->click();
    });
    modal.Expect<TForm_ViewUnitIOSelector>([&](TForm_ViewUnitIOSelector& selector) {
        selector.Edit_Address->setText(other);
        selector.Edit_AddressChange();
        EXPECT_TRUE(selector.BitBtn_OK->isEnabled());
        selector.BitBtn_OK->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(Image().GetCount(), 1);
    EXPECT_EQ(Image().Entry(0)->GetDestinationRef(), n8->GetUnitID());

    // The register is now the mapping's: offered no more, and refused.
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        form.SelectDestinationUnit(n8);
        // The N8 offers another register now. Typing the taken one must bring the same refusal as
        // the gateway gave, with version 1 forced so that the single register is checked.
        EXPECT_NE(form.Edit_DestIO->text(), preset);
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 2"))));
        form.CheckBox_ForceType1Mapping->setChecked(true);
        form.Edit_DestIO->clear();
        QTest::keyClicks(form.Edit_DestIO, preset);
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        EXPECT_EQ(TestPrompt().Texts(), QStringList{Occupied});
        EXPECT_TRUE(form.isVisible());
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(Image().GetCount(), 1);
}

TEST_F(R720PagesWithUnits, A720RMRDestinationAnswersForItsRegisterOnApply)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* outputs = dynamic_cast<TUnit720RMR*>(AddUnit(QStringLiteral("720R-MR"), 21));
    ASSERT_NE(outputs, nullptr);
    auto* pump = dynamic_cast<TUnit*>(Units->FindByName(QStringLiteral("Well Pump")));
    ASSERT_NE(pump, nullptr);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
        form.SelectDestinationUnit(outputs);
        // Through a repeater that cannot repeat block mappings: a single
        // register, which the 720R-MR takes.
        form.SandF1_ComboBox->setCurrentIndex(form.SandF1_ComboBox->findText(pump->GetUnitName()));
        EXPECT_FALSE(form.RepeaterPathCanRepeat());
        // With -1 no output is selected, so the typed 900 is the destination and not an output
        // from the list.
        form.DestIOModel()->SelectAndShow(-1);
        form.Edit_DestIO->setText(QStringLiteral("900"));
        form.Edit_MappingName->setText(QStringLiteral("To MR"));
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        // Only the refusal for a used register is ruled out here; other messages do not fail this
        // line. That the mapping was really taken follows from the image's count after the dialog.
        EXPECT_FALSE(TestPrompt().Texts().contains(Occupied)) << TestPrompt().Texts().join(u'\n').toStdString();
        if (form.isVisible())
            form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(Image().Entry(0)->GetDestinationRef(), outputs->GetUnitID());
}

// ---- Written to the unit and read back ----

class R720PagesOnUnit : public R720Pages
{
protected:
    // The number under which the simulated line is registered as a serial port; ChoosePort() looks
    // for the menu item with this number.
    static constexpr int Port = 66;

    void SetUp() override
    {
        R720Pages::SetUp();
        // The simulated line becomes port 66, and the session's pauses are replaced by nothing, so
        // talking to the simulator does not wait.
        RegisterComPort(Port, QString::fromStdString(Line.SlavePath()));
        Services->Install(SessionPauseSeam(), [](int) {});
    }
    void TearDown() override
    {
        UnregisterComPort(Port);
        R720Pages::TearDown();
    }

    bool ChoosePort()
    {
        // The menu is told that it is about to open, as a user's click would, before its port
        // items are looked through. False when port 66 is not offered.
        emit Window->Utilities_Menu->aboutToShow();
        for (QAction* item : Window->SerialPortSetup_Menu->actions())
            if (item->isVisible() && item->data().toInt() == Port) {
                item->trigger();
                return true;
            }
        return false;
    }

    peers::TR720UnitSimulator Line;
};

// A round trip without the unit page's buttons: values go through the pages into the image, from
// there with ProgramUnit to the simulator and back with LoadFromUnit. What is compared was noted
// before the load, since the load overwrites the image.
TEST_F(R720PagesOnUnit, TablesMappingsAndSetPointsMadeInThePagesComeBackFromTheUnit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ChoosePort());
    // The simulated unit is given the project's system address and this unit's own address before
    // anything is sent to it. The loop then puts six different words, 0x1000 to 0x1005, at 18, 20
    // and so on to 28.
    Line.SetWord(74, quint16(Window->Session->Project()->GetSystemAddress()));
    Line.SetByte(76, quint8(Source->GetLowestAddress()));
    Line.SetByte(927, 255);
    for (int i = 0; i < 6; ++i)
        Line.SetWord(18 + 2 * i, quint16(0x1000 + i));

    // Tables: user defined, a cold-junction value.
    TFrame_720RMTTables* frame = ShowTables();
    ASSERT_NE(frame, nullptr);
    frame->ComboBox_ThermoCoupleType->setCurrentIndex(5);
    frame->ComboBox_ThermoCoupleTypeClick();
    ASSERT_TRUE(frame->ColdJunctionModel()->setData(frame->ColdJunctionModel()->index(4, 1), QStringLiteral("1.5")));
    ASSERT_TRUE(frame->LinearisationModel()->setData(frame->LinearisationModel()->index(0, 2), QStringLiteral("12")));

    // Rotary set points: the analogue pair of position 2 on page Table.
    TScriptedModal modal;
    modal.Expect<TForm_720RMTRotarySetPoint>([](TForm_720RMTRotarySetPoint& form) {
        QAbstractItemModel* model = form.Frame_RotaryTable->Table_Rotary->model();
        // Column 2, the high set point, is entered first, so that the low of 7.25 is then entered
        // below a high of 15.5.
        EXPECT_TRUE(model->setData(model->index(2, 2), QStringLiteral("15.5")));
        EXPECT_TRUE(model->setData(model->index(2, 1), QStringLiteral("7.25")));
        form.PageControl->setCurrentWidget(form.Tab_Table);
        form.BitBtn_OK->click();
    });
    ASSERT_EQ(R720FormsSeam().Get().EditRotaryTables(*Source, true), mrOk);
    const quint16 rotaryLow = Image().GetRotaryTable(0).at(2);
    // 7.25 mA is (7.25 + 4) * 2048 = 11.25 * 2048 = 23040, a whole number, so rounding plays no
    // part.
    EXPECT_EQ(rotaryLow, quint16(RoundHalfEven64(11.25 * 2048)));

    // A single-register mapping to the gateway.
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    modal.Expect<TForm_720RMTMapping>([this](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
        form.SelectDestinationUnit(Gateway);
        form.Edit_DestIO->setText(QStringLiteral("120"));
        form.Edit_Delay->setText(QStringLiteral("2"));
        form.SetTransmitCountCode(4);
        form.OK_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 1);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Source)));

    // Copies header bytes 2 to 345, 344 in number, so byte b is found at b - 2 later on.
    QList<quint8> header;
    for (int b = 2; b < 346; ++b)
        header.append(Image().HeaderByte(b));
    const TBlockMapEntry720RMT& mapping = *Image().Entry(0);
    // Copied out as plain numbers, so nothing is read through the old reference after the load.
    const QList<int> fields = {mapping.GetSourceRegister(0), mapping.GetSourceInvert(0) ? 1 : 0,
                               mapping.GetTransmitCountCode(), mapping.GetDelayByte(), mapping.GetTimerCode()};

    TestPrompt().Clear();
    ASSERT_TRUE(Source->ProgramUnit()) << TestPrompt().Texts().join(u'\n').toStdString();
    // What the unit was given: the compiled chains, mappings and scripts.
    const T720RMTTables programmed = Source->GetConfiguration().Tables;
    // The tables were copied above, not referred to, because the load and the Compile below can
    // fill them again; the copy keeps what was sent.
    ASSERT_TRUE(Source->LoadFromUnit(false)) << TestPrompt().Texts().join(u'\n').toStdString();
    // Tables, settings and rotary set points, byte for byte.
    for (int b = 2; b < 346; ++b)
        EXPECT_EQ(Image().HeaderByte(b), header.at(b - 2)) << b;
    EXPECT_EQ(Image().GetRotaryTable(0).at(2), rotaryLow);
    // The mapping, and what it compiles to.
    ASSERT_EQ(Image().GetCount(), 1);
    const TBlockMapEntry720RMT& loaded = *Image().Entry(0);
    EXPECT_EQ((QList<int>{loaded.GetSourceRegister(0), loaded.GetSourceInvert(0) ? 1 : 0, loaded.GetTransmitCountCode(),
                          loaded.GetDelayByte(), loaded.GetTimerCode()}),
              fields);
    // Compiling the loaded image again and getting the same chains, mappings and scripts shows
    // that what came back means the same to the unit, beyond the five fields compared above.
    ASSERT_TRUE(Source->GetConfiguration().Compile(Image()));
    EXPECT_EQ(Source->GetConfiguration().Tables.Chains, programmed.Chains);
    EXPECT_EQ(Source->GetConfiguration().Tables.Mappings, programmed.Mappings);
    EXPECT_EQ(Source->GetConfiguration().Tables.Scripts, programmed.Scripts);
}

// The same round trip as above, driven by the unit page's two buttons and their questions. Between
// them the image is emptied, so that what is found after Load was brought back by it and not left
// over.
TEST_F(R720PagesOnUnit, TheUnitPagesProgramAndLoadCommandsCarryTablesMappingsAndSetPoints)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ChoosePort());
    Line.SetWord(74, quint16(Window->Session->Project()->GetSystemAddress()));
    Line.SetByte(76, quint8(Source->GetLowestAddress()));
    Line.SetByte(927, 255);
    for (int i = 0; i < 6; ++i)
        Line.SetWord(18 + 2 * i, quint16(0x2000 + i));

    // Values in the pages: a user-defined table, thermocouple set points on
    // page Single, a mapping to the gateway.
    TFrame_720RMTTables* frame = ShowTables();
    ASSERT_NE(frame, nullptr);
    frame->ComboBox_ThermoCoupleType->setCurrentIndex(5);
    frame->ComboBox_ThermoCoupleTypeClick();
    ASSERT_TRUE(frame->ColdJunctionModel()->setData(frame->ColdJunctionModel()->index(2, 1), QStringLiteral("-2.25")));
    ASSERT_TRUE(
        frame->LinearisationModel()->setData(frame->LinearisationModel()->index(3, 3), QStringLiteral("40000")));
    TScriptedModal modal;
    modal.Expect<TForm_720RMTRotarySetPoint>([](TForm_720RMTRotarySetPoint& form) {
        form.PageControl->setCurrentWidget(form.Tab_Single);
        form.Edit_LowSP->setText(QStringLiteral("10.00"));
        form.Edit_HighSP->setText(QStringLiteral("90.00"));
        form.BitBtn_OK->click();
    });
    ASSERT_EQ(R720FormsSeam().Get().EditRotaryTables(*Source, false), mrOk);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    modal.Expect<TForm_720RMTMapping>([this](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Analogue Input"))));
        form.SelectDestinationUnit(Gateway);
        form.Edit_DestIO->setText(QStringLiteral("200"));
        form.Edit_MappingName->setText(QStringLiteral("Level"));
        form.SetTransmitCountCode(5);
        form.Edit_Delay->setText(QStringLiteral("3"));
        form.OK_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(Image().GetCount(), 1);

    QList<quint8> header;
    for (int b = 2; b < 346; ++b)
        header.append(Image().HeaderByte(b));
    // Called before programming and again after the load. It looks the entry up on each call,
    // because the first one is discarded in between.
    const auto mappingFields = [this] {
        const TBlockMapEntry720RMT& mapping = *Image().Entry(0);
        return QList<int>{
            mapping.GetSourceCount(),       mapping.GetSourceRegister(0), mapping.GetSourceInvert(0) ? 1 : 0,
            mapping.GetTransmitCountCode(), mapping.GetDelayByte(),       mapping.GetTimerCode(),
            mapping.GetParalysisCode()};
    };
    const QList<int> fields = mappingFields();
    const QString incoming = Image().Entry(0)->GetIncomingRegisterText();
    ASSERT_EQ(incoming, QStringLiteral("200"));
    const QString coldJunctionText = frame->ColdJunctionModel()->index(2, 1).data().toString();
    const QList<quint16> thermocoupleLow = Image().GetRotaryTable(2);

    // Program through the unit page's button.
    TTreeNode* unitNode = Window->Tree->FindNodeOfUnit(Source);
    ASSERT_TRUE(Window->Tree->SelectNode(unitNode));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    TestPrompt().Answer(mrYes);
    page->ProgramUnit_BitBtn->click();
    // value(0) gives an empty string when there was no message, so a missing question fails the
    // check and does not read past the list.
    EXPECT_EQ(TestPrompt().Texts().value(0), QStringLiteral("Write Configuration To Unit?"));
    EXPECT_TRUE(Window->isEnabled());

    // The 720R-MT forgets its values (the gateway keeps its side of the
    // mapping); Load through the page brings them back from the unit.
    Image().DiscardAllEntries();
    // With the entries dropped, header bytes 10 to 345 are zeroed and the single flag is cleared;
    // bytes 2 to 9 are left as they are. The two assertions prove that the image really differs
    // before Load is pressed, without which the comparison afterwards would show nothing.
    for (int b = 10; b < 346; ++b)
        Image().SetHeaderByte(b, 0);
    Image().SetRotaryTableFlag(2, false);
    ASSERT_EQ(Image().GetCount(), 0);
    ASSERT_NE(Image().GetRotaryTable(2), thermocoupleLow);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->LoadUnit_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts().value(0), QStringLiteral("Read Configuration From Unit?") + CRLF + CRLF +
                                                 QStringLiteral("This will overwrite the current configuration!!"));
    // What the unit holds: tables, settings and set points (the single
    // pair flags and the display format stay with the project).
    for (int b = 2; b < 346; ++b)
        EXPECT_EQ(Image().HeaderByte(b), header.at(b - 2)) << b;
    EXPECT_EQ(Image().GetRotaryTable(2), thermocoupleLow);
    ASSERT_EQ(Image().GetCount(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(mappingFields(), fields);
    EXPECT_EQ(Image().Entry(0)->GetDestinationRef(), Gateway->GetUnitID());
    EXPECT_EQ(Image().Entry(0)->GetIncomingRegisterText(), incoming);

    // The pages show what came back.
    frame = ShowTables();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ComboBox_ThermoCoupleType->currentIndex(), 5);
    EXPECT_EQ(frame->ColdJunctionModel()->index(2, 1).data().toString(), coldJunctionText);
    table = ShowMappings();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Model()->Count(), 1);
    EXPECT_EQ(table->Model()->SubItem(0, 1), QStringLiteral("Control Room"));
}

// The row of the destination I/O list (or the output selection's list)
// whose caption is given; -1 when there is none.
int RowOfCaption(const TRowListModel& rows, const QString& caption)
{
    for (int row = 0; row < rows.Count(); ++row)
        if (rows.Caption(row) == caption)
            return row;
    return -1;
}

// The row of the dialog's destination I/O list whose caption is given,
// chosen.
void ChooseDestinationRow(TForm_720RMTMapping& form, const QString& caption)
{
    TRowListModel* rows = form.DestIOModel();
    const int row = RowOfCaption(*rows, caption);
    // A failed assertion here returns from this helper only, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_GE(row, 0);
    rows->SelectAndShow(row);
}

// OK on the mapping dialog, which takes the mapping and closes; one that
// stays open is cancelled.
void ApplyClosing(TForm_720RMTMapping& form)
{
    // Cleared first, so that the messages printed on failure are those of this OK. The Cancel
    // keeps a form that refused from holding up the test.
    TestPrompt().Clear();
    form.OK_BitBtn->click();
    EXPECT_FALSE(form.isVisible()) << TestPrompt().Texts().join(u'\n').toStdString();
    if (form.isVisible())
        form.Cancel_BitBtn->click();
}

// Mappings into a 720R-MR: one input to the output chosen in the
// destination I/O list, two to the run that starts at the output chosen
// with "...". Each keeps its output's address as its destination register,
// in the dialog, the project and the unit's mapping records.
TEST_F(R720PagesOnUnit, MappingsIntoA720RMRKeepTheChosenOutputsAddressFromDialogToUnit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ChoosePort());
    Line.SetWord(74, quint16(Window->Session->Project()->GetSystemAddress()));
    Line.SetByte(76, quint8(Source->GetLowestAddress()));
    Line.SetByte(927, 255);
    auto* outputs = dynamic_cast<TUnit720RMR*>(AddUnit(QStringLiteral("720R-MR"), 21));
    ASSERT_NE(outputs, nullptr);
    // The ID is kept as a string because the pointer is of no use after the project is opened
    // again; the unit is then found by this ID.
    const QString outputsID = outputs->GetUnitID();
    const int analogue = outputs->GetAnalogueOutput()->GetAddress();
    const int digital2 = outputs->GetDigitalOutput(2)->GetAddress();
    // Equal addresses would let a mix-up of the two outputs pass.
    ASSERT_NE(analogue, digital2);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);

    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
        form.SelectDestinationUnit(outputs);
        ASSERT_NO_FATAL_FAILURE(ChooseDestinationRow(form, QStringLiteral("Analogue Output 1")));
        EXPECT_EQ(form.Edit_DestIO->text(), QStringLiteral("Analogue Output 1"));
        EXPECT_EQ(form.GetDestinationAddress(), analogue);
        form.Edit_MappingName->setText(QStringLiteral("Alarm"));
        ApplyClosing(form);
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 1);

    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Analogue Input"))));
        // Two inputs make a run of two outputs, so from Digital Output 2 it ends at Digital Output
        // 3, the last one.
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Thermocouple"))));
        form.SelectDestinationUnit(outputs);
        form.DestImage_SpeedButton->click();
        EXPECT_EQ(form.Edit_DestIO->text(), QStringLiteral("Digital Output 2"));
        form.Edit_MappingName->setText(QStringLiteral("Levels"));
        ApplyClosing(form);
    });
    modal.Expect<TForm_UnitIOMultiSelect>([](TForm_UnitIOMultiSelect& form) {
        const int row = RowOfCaption(*form.ListView_DestIO->Model(), QStringLiteral("Digital Output 2"));
        ASSERT_GE(row, 0);
        form.ListView_DestIO->Model()->SelectAndShow(row);
        form.OK_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 2);

    // Opened again: the project holds both, each with its output's address.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Source)));
    ASSERT_NO_FATAL_FAILURE(Open());
    outputs = dynamic_cast<TUnit720RMR*>(Units->FindByID(outputsID));
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(Image().GetCount(), 2);
    const struct
    {
        QString Name;
        int Sources;
        int Register;
    } stored[] = {{QStringLiteral("Alarm"), 1, analogue}, {QStringLiteral("Levels"), 2, digital2}};
    for (int i = 0; i < 2; ++i) {
        const TBlockMapEntry720RMT& entry = *Image().Entry(i);
        EXPECT_EQ(entry.GetName(), stored[i].Name);
        EXPECT_EQ(entry.GetSourceCount(), stored[i].Sources);
        // Even the mapping with one input is a block mapping here, because version 1 was not
        // forced.
        EXPECT_TRUE(entry.IsBlockMapping()) << i;
        EXPECT_EQ(entry.GetDestinationRef(), outputsID);
        EXPECT_EQ(entry.GetDestinationRegister(), stored[i].Register) << i;
    }

    // Edit shows the run's first output again, and Apply keeps it.
    table = ShowMappings();
    ASSERT_NE(table, nullptr);
    // Looks for the mapping by name from the last row upwards, since the list is ordered by
    // caption and need not match the image; -1 means it is missing.
    int levels = table->Model()->Count() - 1;
    while (levels >= 0 && table->Model()->SubItem(levels, 0) != QStringLiteral("Levels"))
        --levels;
    ASSERT_GE(levels, 0);
    table->Model()->SelectAndShow(levels);
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        EXPECT_EQ(form.DestinationUnit(), outputs);
        EXPECT_EQ(form.ListView_SelectedInputs->topLevelItemCount(), 2);
        TRowListModel* rows = form.DestIOModel();
        EXPECT_EQ(rows->SelectedRows(), QList<int>{RowOfCaption(*rows, QStringLiteral("Digital Output 2"))});
        // In contrast to a fresh choice, a stored mapping shows its register number in the field,
        // while the list finds the output's row.
        EXPECT_EQ(form.Edit_DestIO->text(), QString::number(digital2));
        ApplyClosing(form);
    });
    table->BitBtn_Edit->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 2);
    EXPECT_EQ(Image().Entry(1)->GetDestinationRegister(), digital2);

    // Programmed: one path to the 720R-MR, then the two records with the
    // outputs' addresses as their destination registers (high byte
    // first): triggers, chain byte (transmit count 3), timer byte (each
    // mapping's own timer; the 720R-MR ends its path), delay, paralysis,
    // destination register, count and sources.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Source)));
    TestPrompt().Clear();
    ASSERT_TRUE(Source->ProgramUnit()) << TestPrompt().Texts().join(u'\n').toStdString();
    // The path takes two bytes at 418, the 720R-MR's address and a closing 0, so the mappings
    // begin right behind it at 420, which is what the word at 416 says.
    EXPECT_EQ(Line.Byte(418), outputs->GetLowestAddress());
    EXPECT_EQ(Line.Byte(419), 0);
    const unsigned mappings = Line.Word(416);
    EXPECT_EQ(mappings, 420u);
    const QList<quint8> expected = {
        0x80, 0x20, 0x01, 0x00, 0x00, 0x00, quint8(analogue >> 8), quint8(analogue), 0x01, 0x80, 0x88,
        0x89, 0x20, 0x02, 0x00, 0x00, 0x00, quint8(digital2 >> 8), quint8(digital2), 0x02, 0x88, 0x89,
        0xFF, 0xFF};
    QList<quint8> programmed;
    // Reads as many bytes as are expected, from the place the word at 416 names. The expected
    // addresses were split by hand: the shift by 8 gives the high byte, the conversion to quint8
    // the low one.
    for (int i = 0; i < expected.size(); ++i)
        programmed.append(Line.Byte(mappings + unsigned(i)));
    EXPECT_EQ(programmed, expected);
}

// A destination unit typed under "Unknown Unit" is a unit address, 1..127.
TEST_F(R720Pages, ATypedDestinationUnitMustBeAUnitAddress)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    const QString invalid = QStringLiteral("Please select a valid destination unit for the mapping");
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
        form.SelectDestinationUnit(nullptr);
        EXPECT_FALSE(form.Edit_DestUnit->isReadOnly());
        QTest::keyClicks(form.Edit_DestIO, QStringLiteral("5"));
        form.Edit_MappingName->setText(QStringLiteral("Typed"));
        // 128 and 250 are too high, 0 and -3 too low, and #40 has the sign that the program adds
        // itself. Each try must give the one message and leave the form open, so the next address
        // can be typed in the same form.
        for (const char* typed : {"250", "128", "0", "-3", "#40"}) {
            form.Edit_DestUnit->clear();
            QTest::keyClicks(form.Edit_DestUnit, QString::fromLatin1(typed));
            TestPrompt().Clear();
            form.OK_BitBtn->click();
            EXPECT_EQ(TestPrompt().Texts(), QStringList{invalid}) << typed;
            EXPECT_TRUE(form.isVisible()) << typed;
        }
        form.Edit_DestUnit->clear();
        QTest::keyClicks(form.Edit_DestUnit, QStringLiteral("12"));
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        EXPECT_EQ(TestPrompt().Texts(), QStringList());
        if (form.isVisible())
            form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 1);
    EXPECT_EQ(Image().Entry(0)->GetDestinationRef(), QStringLiteral("#12"));
    ASSERT_EQ(table->Model()->Count(), 1);
    EXPECT_EQ(table->Model()->SubItem(0, 1), QStringLiteral("#12"));
    // 12 is stored with a leading #, in the image, the list and the file alike. The file holds it
    // although the page has not been left: OK on the dialog saves.
    EXPECT_EQ(StoredImage()->Entry(0)->GetDestinationRef(), QStringLiteral("#12"));
}

// A block mapping into a 720R-MR must end at its last output (Digital
// Output 3): a longer run is refused with the unit's message, the dialog
// stays open and nothing is stored; a run that fits is taken.
TEST_F(R720PagesWithUnits, ABlockMappingPastA720RMRsLastOutputIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* outputs = dynamic_cast<TUnit720RMR*>(AddUnit(QStringLiteral("720R-MR"), 21));
    ASSERT_NE(outputs, nullptr);
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    const QString beyond =
        QStringLiteral("One or more of the input registers maps to unkown destination output register(s)");
    const QStringList inputs = {QStringLiteral("Digital Input 1"), QStringLiteral("Digital Input 2"),
                                QStringLiteral("Analogue Input"), QStringLiteral("Thermocouple")};
    // The outputs run Analogue Output 1, Digital Output 1, 2, 3, so a run starting at Digital
    // Output 2 has two places, at Digital Output 1 three and at Analogue Output 1 four. The first
    // three cases are one or two outputs too long, the last three end exactly at Digital Output 3.
    // The taken runs share outputs, and that alone is no reason for a refusal.
    const struct
    {
        const char* First;
        int Count;
        bool Taken;
    } cases[] = {
        {"Digital Output 2", 4, false}, {"Digital Output 1", 4, false}, {"Digital Output 3", 2, false},
        {"Digital Output 2", 2, true},  {"Digital Output 3", 1, true},  {"Analogue Output 1", 4, true},
    };
    const QString stored = Folder + QStringLiteral("/Mps720.bin");
    TScriptedModal modal;
    // Counts the mappings taken so far, because the image keeps them from case to case.
    int taken = 0;
    for (const auto& c : cases) {
        const QString first = QString::fromLatin1(c.First);
        SCOPED_TRACE(first.toStdString() + " x" + std::to_string(c.Count));
        const QByteArray before = ReadFileBytes(stored);
        bool stayedOpen = false;
        modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
            for (int i = 0; i < c.Count; ++i)
                ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, inputs.at(i))));
            form.SelectDestinationUnit(outputs);
            ASSERT_NO_FATAL_FAILURE(ChooseDestinationRow(form, first));
            form.Edit_MappingName->setText(first + QStringLiteral(" x") + QString::number(c.Count));
            TestPrompt().Clear();
            form.OK_BitBtn->click();
            stayedOpen = form.isVisible();
            if (stayedOpen)
                form.Cancel_BitBtn->click();
        });
        table->BitBtn_New->click();
        ASSERT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(stayedOpen, !c.Taken);
        EXPECT_EQ(TestPrompt().Texts(), c.Taken ? QStringList() : QStringList{beyond});
        taken += c.Taken ? 1 : 0;
        EXPECT_EQ(Image().GetCount(), taken);
        EXPECT_EQ(table->Model()->Count(), taken);
        if (!c.Taken) {
            // Refused means that the file is untouched, byte for byte, and not only that the list
            // did not grow.
            EXPECT_EQ(ReadFileBytes(stored), before);
        }
    }
}

// A mapping forced to version 1 (a single register, not a block) stays so
// when it is edited on a set-up whose developer switch hides the option for
// new mappings: the box shows checked, and a name change keeps the mapping
// version 1, also in the project opened again.
TEST_F(R720PagesWithUnits, AForcedVersion1MappingEditedWithoutTheSwitchStaysVersion1)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* outputs = dynamic_cast<TUnit720RMR*>(AddUnit(QStringLiteral("720R-MR"), 21));
    ASSERT_NE(outputs, nullptr);
    const QString outputsID = outputs->GetUnitID();
    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(AvailableRow(form, QStringLiteral("Digital Input 1"))));
        form.SelectDestinationUnit(outputs);
        ASSERT_NO_FATAL_FAILURE(ChooseDestinationRow(form, QStringLiteral("Digital Output 1")));
        EXPECT_FALSE(form.CheckBox_ForceType1Mapping->isHidden());
        form.CheckBox_ForceType1Mapping->click();
        form.Edit_MappingName->setText(QStringLiteral("Alarm v1"));
        ApplyClosing(form);
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 1);
    ASSERT_FALSE(Image().Entry(0)->IsBlockMapping());

    // From here on the option is hidden for new mappings. The next dialog proves that first, so
    // the edit afterwards is seen to be the exception.
    Window->Version1ProtocolSupport = false;
    // A new mapping is not offered the option.
    modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
        EXPECT_TRUE(form.CheckBox_ForceType1Mapping->isHidden());
        EXPECT_FALSE(form.CheckBox_ForceType1Mapping->isChecked());
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    ASSERT_TRUE(modal.ScriptUsedUp());

    table->Model()->SelectAndShow(0);
    modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
        EXPECT_TRUE(form.CheckBox_ForceType1Mapping->isChecked());
        // The box must be both set and shown: a box that showed but was not set would turn the
        // mapping into a block mapping on OK.
        EXPECT_FALSE(form.CheckBox_ForceType1Mapping->isHidden());
        form.Edit_MappingName->setText(QStringLiteral("Alarm"));
        ApplyClosing(form);
    });
    table->BitBtn_Edit->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(Image().GetCount(), 1);
    EXPECT_EQ(Image().Entry(0)->GetName(), QStringLiteral("Alarm"));
    EXPECT_FALSE(Image().Entry(0)->IsBlockMapping());

    // Leaving the page writes Mps720.bin; the project opened again holds a
    // version 1 mapping.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Source)));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Image().GetCount(), 1);
    const TBlockMapEntry720RMT& entry = *Image().Entry(0);
    EXPECT_EQ(entry.GetName(), QStringLiteral("Alarm"));
    EXPECT_FALSE(entry.IsBlockMapping());
    EXPECT_EQ(entry.GetSourceCount(), 1);
    EXPECT_EQ(entry.GetDestinationRef(), outputsID);
}

} // namespace
} // namespace tarvix::test
