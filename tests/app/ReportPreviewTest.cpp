// The print preview over page records of small reports, and the built-in
// reports opened from the unit page of the running main window.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ProgramPrinter.h"
#include "app/reports/ReportGenerators.h"
#include "devices/r720/R720Forms.h"
#include "legacy/display/LegacyDisplay.h"
#include "project/unitlist/UnitsObject.h"
#include <QPointer>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace tarvix::test {
namespace {

// A report of `pages` pages: one tall detail row per page.
std::unique_ptr<TAlReportForm> PagedForm(int pages, QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    auto form = std::make_unique<TAlReportForm>(QStringLiteral("Paged"));
    // Without pages the band is left out altogether, since a detail band without values would
    // still print one row and so make a page. The height of 700 lets one row fit a page in both
    // orientations (1123 and 794 pixels high) but never two.
    if (pages > 0)
        form->AddBand(QStringLiteral("D"), tAlBandType::alr_Detail, 0, 700)
            .Add<TAlField>(QStringLiteral("Row_AlField"), 0, 0, 100, 14);
    auto& report = form->AddReport(QStringLiteral("AlReport"));
    report.Orientation = orientation;
    // The values come after the band, because a value for a field that is not on the form is
    // dropped.
    for (int i = 1; i <= pages; ++i)
        report.SetFieldText(QStringLiteral("Row_AlField"), QString::number(i));
    return form;
}

TForm_Preview* OpenPreview(int pages, QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    auto form = PagedForm(pages, orientation);
    // The report lives inside the form, so the reference is taken before the form is given away.
    // Moving the unique_ptr hands over the pointer and leaves the form where it is, so the
    // reference stays valid in the call.
    TAlReport& report = *FindReport(*form);
    return ShowReportPreview(std::move(form), report, QStringLiteral("Test Report"));
}

int PdfPageCount(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
    // conversion.
    const QString text = QString::fromLatin1(file.readAll());
    // Counts the page objects by their type entry. The lookahead leaves out "/Type /Pages", the
    // node that lists them; without it a file of two pages would count at least three. A file that
    // cannot be opened gives -1, which no expected count equals.
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

// Deletes a preview when the test ends, also when an ASSERT leaves it early. The QPointer turns
// null if the window has already deleted itself, so it is not deleted twice. Printing is cleared
// first, so the window is not torn down while it still counts as printing.
struct TPreviewGuard
{
    QPointer<TForm_Preview> Preview;
    ~TPreviewGuard()
    {
        if (Preview) {
            Preview->Previewer->Printing = false;
            delete Preview.data();
        }
    }
};

} // namespace

TEST(ReportPreview, PagesAndTheIndicator)
{
    TPreviewGuard guard{OpenPreview(3)};
    TForm_Preview& preview = *guard.Preview;
    EXPECT_EQ(preview.windowTitle(), "Test Report");
    EXPECT_EQ(preview.Panel1->text(), "1/3");
    // The key goes to the zoom box the first time and to the window the second time, and both turn
    // the page: 1 to 2 to 3. A zoom box that kept the key for its own list would leave the
    // indicator at 2/3.
    QTest::keyClick(preview.cbxScale, Qt::Key_PageDown);
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.Panel1->text(), "3/3");
    // Paging stops at the last page and does not wrap round to the first.
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.Panel1->text(), "3/3");
    QTest::keyClick(&preview, Qt::Key_Home);
    EXPECT_EQ(preview.Panel1->text(), "1/3");
    preview.spbLast->click();
    EXPECT_EQ(preview.Panel1->text(), "3/3");
    QTest::keyClick(&preview, Qt::Key_PageUp);
    EXPECT_EQ(preview.Panel1->text(), "2/3");

    // A report without pages still opens. The current page stays 1 with a count of 0, and the
    // buttons must not move it to 0 or below.
    TPreviewGuard empty{OpenPreview(0)};
    EXPECT_EQ(empty.Preview->Panel1->text(), "1/0");
    for (QToolButton* button : {empty.Preview->spbNext, empty.Preview->spbLast, empty.Preview->spbPrev})
        button->click();
    EXPECT_EQ(empty.Preview->Panel1->text(), "1/0");
    EXPECT_EQ(empty.Preview->Previewer->CurrentPage, 1);
}

TEST(ReportPreview, ZoomByTextAndByClicks)
{
    TPreviewGuard guard{OpenPreview(1)};
    TForm_Preview& preview = *guard.Preview;
    tAlPreview& viewer = *preview.Previewer;
    QLineEdit* box = preview.cbxScale->lineEdit();
    ASSERT_NE(box, nullptr);
    // The expected page box for a zoom, from A4 at 100 percent. nearbyint rounds a half to the
    // even number by default: 75 percent of 794 is 595.5 and gives 596, 25 percent is 198.5 and
    // gives 198.
    auto drawnAt = [](int zoom) {
        return QSize(int(std::nearbyint(794 * zoom / 100.0)), int(std::nearbyint(1123 * zoom / 100.0)));
    };
    // The engineer selects the text of the box, which has the focus as the
    // window opens, and types: each character zooms at once to what is
    // typed, never to a zoom of the list it begins ("20" is not "200"); a
    // zoom out of range goes back to the one in effect before the typing
    // ("30" on the way to "300" does not stay), a text that is no number
    // counts as 100, and Enter shows the zoom in effect.
    preview.activateWindow();
    // The window must be active before the box can have the focus, and both arrive through the
    // event loop, hence the waits.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    ASSERT_TRUE(WaitUntil([box] { return box->hasFocus(); }, 2000));
    struct TCase
    {
        QString Typed;
        int Zoom;
    };
    // The cases depend on their order: a refused text falls back to the zoom the case before it
    // left. "250" passes through 25, a valid zoom, and still ends at the 200 of its predecessor,
    // not at 25. The accepted ends tried here are 25 and 200; 20 and 250 are refused. "060" is
    // read as the number 60.
    for (const TCase& c : {TCase{"60", 60}, TCase{"20", 60}, TCase{"300", 60}, TCase{"75", 75}, TCase{"x", 100},
                           TCase{"25", 25}, TCase{"200", 200}, TCase{"250", 200}, TCase{"060", 60}, TCase{"150", 150},
                           TCase{"7", 150}, TCase{"1", 150}, TCase{"15", 150}, TCase{"5", 150}, TCase{"60", 60}}) {
        // With the text selected the first character replaces it; otherwise "75" would be added to
        // what the box already shows.
        box->selectAll();
        QTest::keyClicks(box, c.Typed);
        EXPECT_EQ(viewer.Zoom(), c.Zoom) << c.Typed.toStdString();
        EXPECT_EQ(viewer.PageBox()->size(), drawnAt(c.Zoom)) << c.Typed.toStdString();
        // While typing, the box keeps what was typed even if the zoom fell back. Enter then
        // replaces it: "20" stays visible until Return and becomes "60".
        EXPECT_EQ(preview.cbxScale->currentText(), c.Typed);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(viewer.Zoom(), c.Zoom) << c.Typed.toStdString();
        EXPECT_EQ(preview.cbxScale->currentText(), QString::number(c.Zoom)) << c.Typed.toStdString();
    }

    // Typing without Enter zooms too, and a click on the page at a zoom
    // that is no step of the clicks leaves it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("90"));
    EXPECT_EQ(viewer.Zoom(), 90);
    EXPECT_EQ(viewer.PageBox()->size(), drawnAt(90));
    QTest::mouseClick(viewer.PageBox(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(viewer.Zoom(), 90);
    // Leaving the box by focus must neither undo the typed zoom nor rewrite the text.
    preview.btnClose->setFocus();
    ASSERT_TRUE(WaitUntil([box] { return !box->hasFocus(); }, 2000));
    EXPECT_EQ(viewer.Zoom(), 90);
    EXPECT_EQ(preview.cbxScale->currentText(), QStringLiteral("90"));

    // A zoom picked from the list counts at once.
    preview.cbxScale->showPopup();
    QAbstractItemView* list = preview.cbxScale->view();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }, 2000));
    const QModelIndex item = list->model()->index(preview.cbxScale->findText(QStringLiteral("75")), 0);
    // The click goes to the viewport, where an item view takes its mouse events and to which
    // visualRect refers. The pick may take effect a little later, so the zoom is waited for.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    EXPECT_TRUE(WaitUntil([&viewer] { return viewer.Zoom() == 75; }, 2000));
    EXPECT_EQ(preview.cbxScale->currentText(), QStringLiteral("75"));

    struct TClick
    {
        int From;
        Qt::MouseButton Button;
        int To;
    };
    // The left button goes one step up and the right one a step down: 50 to 75, 200 to 150. At the
    // ends, 200 and 50, the zoom stays, and 60 is no step, so a click leaves it.
    for (const TClick& c :
         {TClick{60, Qt::LeftButton, 60}, TClick{50, Qt::LeftButton, 75}, TClick{150, Qt::LeftButton, 200},
          TClick{200, Qt::LeftButton, 200}, TClick{200, Qt::RightButton, 150}, TClick{75, Qt::RightButton, 50},
          TClick{50, Qt::RightButton, 50}}) {
        // Setting the zoom directly makes each case independent of the one before. The box has to
        // follow this way too: for 60 the click changes nothing, yet the text must read 60.
        viewer.SetZoom(c.From);
        QTest::mouseClick(viewer.PageBox(), c.Button, {}, QPoint(5, 5));
        EXPECT_EQ(viewer.Zoom(), c.To) << c.From;
        EXPECT_EQ(preview.cbxScale->currentText(), QString::number(c.To));
    }
    viewer.SetZoom(75);
    EXPECT_EQ(viewer.PageBox()->size(), QSize(596, 842));
    viewer.SetZoom(100);
    EXPECT_EQ(viewer.PageBox()->size(), QSize(794, 1123));
}

TEST(ReportPreview, EachPreviewKeepsItsOwnPagesAndOrientation)
{
    // Both windows are open at once, and the second is made with another page count and
    // orientation. The first must not change with it, so the checks on the portrait preview come
    // after the landscape one is opened. The page box sizes also show that a preview opens at 100
    // percent.
    TPreviewGuard portrait{OpenPreview(2)};
    TPreviewGuard landscape{OpenPreview(3, QPageLayout::Landscape)};
    EXPECT_EQ(portrait.Preview->Previewer->PageCount(), 2);
    EXPECT_EQ(landscape.Preview->Previewer->PageCount(), 3);
    EXPECT_EQ(portrait.Preview->Previewer->PageBox()->size(), QSize(794, 1123));
    EXPECT_EQ(landscape.Preview->Previewer->PageBox()->size(), QSize(1123, 794));
    EXPECT_EQ(landscape.Preview->Previewer->PageList.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(portrait.Preview->Previewer->PageList.Orientation, QPageLayout::Portrait);
}

TEST(ReportPreview, PrintingARangeTwiceGivesTwoJobs)
{
    // Declared before the preview, so the folder is removed after the window is gone.
    QTemporaryDir dir;
    TPreviewGuard guard{OpenPreview(5)};
    TForm_Preview& preview = *guard.Preview;
    int asked = 0;
    // Stands in for the print dialog until the end of the scope. It is offered the whole range, 1
    // to 5, and answers with pages 2 to 3 and two copies; returning true means print.
    TScopedInstall dialog(PrintDialogSeam(),
                          TPrintDialog([&asked](QPrinter&, QWidget*, int pageCount, TPrintChoice& choice) {
                              ++asked;
                              EXPECT_EQ(pageCount, 5);
                              EXPECT_EQ(choice.FromPage, 1);
                              EXPECT_EQ(choice.ToPage, 5);
                              choice = {2, 3, 2};
                              return true;
                          }));
    QStringList files;
    // Called at the start of each job, so the number of files collected is the number of jobs.
    // Sending each job to a PDF of its own lets the pages be counted without a real printer.
    preview.OnJobStart = [&](QPrinter& printer, int job) {
        files << dir.filePath(QStringLiteral("job%1.pdf").arg(job));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(files.last());
    };
    preview.btnPrintNow->click();
    EXPECT_EQ(asked, 1);
    // Two copies are two jobs of two pages each, not one job of four pages.
    ASSERT_EQ(files.size(), 2);
    for (const QString& file : files)
        EXPECT_EQ(PdfPageCount(file), 2) << file.toStdString();
    EXPECT_FALSE(preview.Previewer->Printing);
    EXPECT_EQ(preview.Previewer->Title, "Test Report");

    // Cancelled: no job.
    TScopedInstall cancel(PrintDialogSeam(),
                          TPrintDialog([](QPrinter&, QWidget*, int, TPrintChoice&) { return false; }));
    // A dialog that returns false starts no job: the list still holds the two files of the first
    // print.
    preview.btnPrintNow->click();
    EXPECT_EQ(files.size(), 2);
    // Runs before the temporary folder, which took the output of the jobs, is removed.
    FreeProgramPrinter();
}

TEST(ReportPreview, ClosingIsRefusedWhilePrinting)
{
    TPreviewGuard guard{OpenPreview(1)};
    // The flag is set by hand, so no real print job is needed. The close button must then leave
    // the window alive and visible; the ASSERT comes first because the next line reaches through
    // the pointer.
    guard.Preview->Previewer->Printing = true;
    guard.Preview->btnClose->click();
    ASSERT_TRUE(guard.Preview);
    EXPECT_TRUE(guard.Preview->isVisible());
    guard.Preview->Previewer->Printing = false;
    QTest::keyClick(guard.Preview, Qt::Key_Escape);
    // With the flag cleared, Escape closes the window and the window deletes itself. That can
    // happen later in the event loop, so the test waits for the QPointer to turn null.
    EXPECT_TRUE(WaitUntil([&] { return guard.Preview.isNull(); }, 2000));
}

// The built-in reports through the unit page of the running window.
class ReportWindow : public TProgramServicesTest
{
protected:
    void TearDown() override
    {
        // Previews are top-level windows of the application, and Seen starts empty in each test.
        // One left open would be taken by LatestPreview in the next test for a new one, so they go
        // before the base class tears down.
        DeletePreviewWindows();
        TProgramServicesTest::TearDown();
    }
    // The preview opened last: one not seen before (the list of top-level
    // windows has no order).
    TForm_Preview* LatestPreview() const
    {
        // With several unseen previews the result would depend on the order of the list. A test
        // that opens another preview must therefore first put the current one into Seen. Null
        // means that no new preview was opened.
        TForm_Preview* latest = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<TForm_Preview*>(widget); preview && !Seen.contains(preview))
                latest = preview;
        return latest;
    }
    TUnitPage* OpenUnitPage(const QString& name)
    {
        TUnits& units = *Window->Session->Units();
        auto* unit = dynamic_cast<TUnit*>(units.FindByName(name));
        // Selecting the node comes first, since it brings up the unit page that is fetched below.
        // A unit that is not found or a node that cannot be selected gives null, so callers assert
        // the page before clicking on it.
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    }
    // The pointers are compared and never followed, so one whose window has been deleted does no
    // harm here.
    QSet<TForm_Preview*> Seen;
};

TEST_F(ReportWindow, UnitAndMappingSummariesOfTheFixtureUnits)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    // The project is copied to the scratch folder and opened there, so the test does not work on
    // the shared fixture.
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    TUnitPage* page = OpenUnitPage(QStringLiteral("Pump House"));
    ASSERT_NE(page, nullptr);

    // Messages shown while the project was opened are dropped, so the check after the click sees
    // those of the report alone.
    TestPrompt().Clear();
    // The texts the click prints, as "control=text". The comparisons are exact: the space after
    // the equals sign in the unit and project names belongs to the printed text.
    QStringList summary = Printed([&] { page->UnitSummary_BitBtn->click(); });
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join('\n').toStdString();
    TForm_Preview* preview = LatestPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->Previewer->PageCount(), 1);
    EXPECT_EQ(preview->Panel1->text(), QStringLiteral("1/%1").arg(preview->Previewer->PageCount()));
    EXPECT_EQ(preview->Previewer->PageList.Orientation, QPageLayout::Portrait);
    EXPECT_TRUE(summary.contains("ReportTitle_AlField=Pump House Configuration Report"))
        << summary.join('\n').toStdString();
    EXPECT_TRUE(summary.contains("AlField_UnitName= Pump House"));
    EXPECT_TRUE(summary.contains("AlField_Project= Waterworks"));
    EXPECT_TRUE(summary.contains("DetailName_AlField=Type"));
    EXPECT_TRUE(summary.contains("AoUpDetails_AlField=Analogue Output Details"));
    // The 240-2 lacks analogue outputs.
    EXPECT_TRUE(summary.contains("AotName_AlField=" + NotAvailableForUnitType)) << summary.join('\n').toStdString();
    // Marked as seen, or the next call of LatestPreview could return the summary instead of the
    // mapping report.
    Seen.insert(preview);

    QStringList mappings = Printed([&] { page->MappingSummary_BitBtn->click(); });
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join('\n').toStdString();
    preview = LatestPreview();
    ASSERT_NE(preview, nullptr);
    Seen.insert(preview);
    EXPECT_EQ(preview->Previewer->PageList.Orientation, QPageLayout::Landscape);
    EXPECT_TRUE(mappings.contains("Heading_AlField=Pump House Mapping Configuration Report"))
        << mappings.join('\n').toStdString();
    // The pattern is anchored at the start, so it matches the control's name and not the same
    // words inside a printed text. At least one mapping row must be there; their number is not
    // fixed.
    EXPECT_GT(mappings.filter(QRegularExpression("^Type_AlField=")).size(), 0);

    // The 720R-MT's block-mapping report; the preview is as wide as the page
    // header band and 50 pixels more.
    page = OpenUnitPage(QStringLiteral("Reservoir"));
    ASSERT_NE(page, nullptr);
    QStringList blocks = Printed([&] { page->MappingSummary_BitBtn->click(); });
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join('\n').toStdString();
    preview = LatestPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(blocks.contains("AlField_HeadingIO=Reservoir Mapping IO Report")) << blocks.join('\n').toStdString();
    EXPECT_TRUE(blocks.contains("AlField_HeadingMapping=Reservoir Mapping Summary"));
    // The exact width can be checked only where the screen has room for 1138 + 50 = 1188 pixels. A
    // narrower screen skips this and relies on the fitted width checked below.
    if (preview->screen()->availableGeometry().width() >= 1138 + 50) {
        EXPECT_EQ(preview->width(), 1138 + 50);
    }
    // On a smaller screen it is fitted to the main window's monitor: the
    // whole window lies on it.
    const QRect area = Window->screen()->availableGeometry();
    // The window frame adds to the client width. The expected outer width is 1188 plus this frame,
    // cut to the available width of the main window's screen.
    const int frameWidth = preview->frameGeometry().width() - preview->width();
    EXPECT_EQ(preview->frameGeometry().width(), std::min(1138 + 50 + frameWidth, area.width()));
    EXPECT_TRUE(area.contains(preview->frameGeometry()))
        << preview->frameGeometry().x() << "," << preview->frameGeometry().y() << " "
        << preview->frameGeometry().width() << "x" << preview->frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
}

// A 240-1 lacks analogue inputs but has its battery volts: the section holds
// that point's row and no "Not available" row; a kind it lacks altogether
// keeps the one row.
TEST_F(ReportWindow, SummaryOfA2401HoldsItsPointRowsOrTheOneUnavailableRow)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    TUnitPage* page = OpenUnitPage(QStringLiteral("Well Pump"));
    ASSERT_NE(page, nullptr);
    const QStringList summary = Printed([&] { page->UnitSummary_BitBtn->click(); });
    ASSERT_NE(LatestPreview(), nullptr);
    // Comparing the whole filtered list checks two things at once: the battery row is printed, and
    // no other input row, such as the "Not available" one, stands beside it.
    const QStringList inputs = summary.filter(QRegularExpression("^AinName_AlField="));
    EXPECT_EQ(inputs, QStringList{"AinName_AlField=Battery Volts"}) << summary.join('\n').toStdString();
    EXPECT_EQ(summary.filter(QRegularExpression("^AotName_AlField=")),
              QStringList{"AotName_AlField=" + NotAvailableForUnitType})
        << summary.join('\n').toStdString();
}

TEST_F(ReportWindow, BlockMappingReportWithoutRepeaters)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    // Set before the page is opened and the report is asked for. The block report then has the
    // single heading AlField_Heading, and no SF1_AlField text is printed at all.
    Window->RepeaterSupport = false;
    TUnitPage* page = OpenUnitPage(QStringLiteral("Reservoir"));
    ASSERT_NE(page, nullptr);
    QStringList blocks = Printed([&] { page->MappingSummary_BitBtn->click(); });
    EXPECT_TRUE(blocks.contains("AlField_Heading=Reservoir Mapping Configuration Report"))
        << blocks.join('\n').toStdString();
    EXPECT_TRUE(blocks.filter(QRegularExpression("^SF1_AlField")).isEmpty());
    ASSERT_NE(LatestPreview(), nullptr);
}

// Every text of the built-in reports (titles, headings, data, page number)
// is as tall as its font's line, so that descenders and underlines print
// whole.
// Every text of the built-in forms is as tall as its font's line, and every
// band holds its texts, so that no row is printed tighter than its font.
TEST(ReportGenerators, TextsAreAsTallAsTheirFontsLineAndTheirBandsHoldThem)
{
    // The block report comes in two variants, chosen by the flag, and both are measured along with
    // the two other built-in forms.
    std::vector<std::unique_ptr<TAlReportForm>> forms;
    forms.push_back(NewReportViewStaticForm());
    forms.push_back(NewMappingReportViewerForm());
    forms.push_back(NewMappingBlockReportForm(false));
    forms.push_back(NewMappingBlockReportForm(true));
    for (const auto& form : forms) {
        int texts = 0;
        for (const auto& component : form->Components()) {
            // A form also holds components that are no bands, such as its report; they carry no
            // texts and are passed over.
            const auto* band = dynamic_cast<const tAlBand*>(component.get());
            if (!band)
                continue;
            for (const auto& control : band->Controls()) {
                if (!control->IsLabel())
                    continue;
                // Counted so that the test cannot pass by measuring nothing: a form on which no
                // label was found would otherwise meet every check in the loop.
                ++texts;
                const QFontMetrics metrics(control->Font);
                // Line spacing is the height plus the font's leading, so the two can differ; the
                // larger one is asked for.
                EXPECT_GE(control->Height, std::max(metrics.height(), metrics.lineSpacing()))
                    << form->Name.toStdString() << " " << control->Name.toStdString() << " "
                    << control->Font.pixelSize() << " px";
                // The engine leaves a band's last pixel row free.
                EXPECT_LT(control->Top + control->Height, band->Height)
                    << form->Name.toStdString() << " " << band->Name.toStdString() << " "
                    << control->Name.toStdString();
            }
        }
        EXPECT_GT(texts, 10) << form->Name.toStdString();
    }
}

// A gateway's unit summary as the unit fills it: its register rows under
// the input and output register titles are printed each in a row as tall as
// its font's line ("I/O Reg 20" keeps the tail of its "g"), one below the
// other, each row's shading as tall as the row.
TEST(ReportGenerators, TheRegisterRowsOfAGatewaySummaryArePrintedWhole)
{
    TStaticRep rep;
    // Preparing makes the form and its report; the rows and the direct use of rep.Report below
    // need both.
    ASSERT_TRUE(rep.PrepareReport());
    rep.SetHeader(QStringLiteral("Waterworks"), QStringLiteral("Control Room"));
    rep.SetTitle(QStringLiteral("Control Room Configuration Report"));
    rep.SetDetailRow(QStringLiteral("Type"), QStringLiteral("240-C"));
    rep.Report->SetFieldText(QStringLiteral("AiUpDetails_AlField"), QStringLiteral("I/O Register (Input) Details"));
    rep.Report->SetFieldText(QStringLiteral("AoUpDetails_AlField"), QStringLiteral("I/O Register (Output) Details"));
    // Six input rows, 17 to 22, and six output rows, 27 to 32. The names contain a "g", whose tail
    // shows whether a row cuts its text.
    for (int n = 17; n <= 22; ++n) {
        rep.SetAinRow(QStringLiteral("I/O Reg %1").arg(n), QStringLiteral("00:00:10:00"), QString());
        rep.SetAotRow(QStringLiteral("I/O Reg %1").arg(n + 10), QStringLiteral("00:00:00:30"));
    }
    std::vector<TPrintRecord> trace;
    // Showing the preview is what prints the pages, so the trace is attached just around that call
    // and taken off before the local vector can go away.
    GetAlPrinter().Trace = &trace;
    QPointer<TForm_Preview> preview = rep.Preview();
    GetAlPrinter().Trace = nullptr;
    TPreviewGuard guard{preview};
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const int line = std::max(metrics.height(), metrics.lineSpacing());
    for (const QString& field : {QStringLiteral("AinName_AlField"), QStringLiteral("AotName_AlField")}) {
        QList<TPrintRecord> rows;
        for (const TPrintRecord& record : trace)
            if (record.Control == field)
                rows.append(record);
        // One record per row set above. An empty section or an additional placeholder row would
        // change the count.
        ASSERT_EQ(rows.size(), 6) << field.toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            // The whole text's height, not cut by its row.
            const int text = metrics.boundingRect(QRect(0, 0, 1000, 1000), 0, rows[i].Text).height();
            EXPECT_GE(rows[i].Rect.height(), text) << field.toStdString() << " row " << i;
            if (i > 0) {
                // The distance between the tops of neighbouring rows must be at least a line, so
                // that they do not overlap. As the tops have to grow, this also needs the six rows
                // of a field to be on one page.
                EXPECT_GE(rows[i].Rect.top() - rows[i - 1].Rect.top(), line) << field.toStdString() << " row " << i;
            }
        }
    }
    // The shaded rows (every second one) as tall as a line.
    int fills = 0;
    for (const TPrintRecord& record : trace)
        if (record.Control.isEmpty() && record.Fill.isValid()) {
            ++fills;
            // The fill may be one pixel shorter than the line. The count after the loop makes sure
            // that some shaded row was measured.
            EXPECT_GE(record.Rect.height(), line - 1) << record.Rect.y();
        }
    EXPECT_GT(fills, 0);
}

TEST(ReportGenerators, FieldsOfTheBuiltInForms)
{
    TStaticRep rep;
    ASSERT_TRUE(rep.PrepareReport());
    // One call fills several fields of a row. The percent variant supplies the unit itself, so "%"
    // appears without being passed, and "90" goes to the high field.
    rep.SetSetpointPercentRow("Level", "00:00:01:00", "90", "10");
    rep.SetDioRow("Valve", "1", "2");
    EXPECT_EQ(rep.ReportForm()->FindField("AlField_Units")->Values, QStringList{"%"});
    EXPECT_EQ(rep.ReportForm()->FindField("SetHigh_AlField")->Values, QStringList{"90"});
    EXPECT_EQ(rep.ReportForm()->FindField("DIOName_AlField")->Values, QStringList{"Valve"});
    EXPECT_EQ(rep.Report->Orientation, QPageLayout::Portrait);
    EXPECT_EQ(rep.Report->LeftMarginMM(), 10);

    // The flag means without repeaters, hence false for the object named with.
    TMappingBlockRep with(false);
    TMappingBlockRep without(true);
    ASSERT_TRUE(with.PrepareReport());
    ASSERT_TRUE(without.PrepareReport());
    // The width differs by variant: 1138 with repeaters, and without them 1123, the width of an A4
    // page in landscape. The window test adds 50 to the first for the preview.
    EXPECT_EQ(with.ReportWidth(), 1138);
    EXPECT_EQ(without.ReportWidth(), 1123);
    EXPECT_EQ(without.ReportForm()->Caption, "Block Mapping Report Without Repeaters");
    TMappingBlockRep unprepared(true);
    // Before PrepareReport there is no form to measure, and -1 says so. A caller that sizes a
    // window by this width has to prepare the report first.
    EXPECT_EQ(unprepared.ReportWidth(), -1);
}

} // namespace tarvix::test
