// The band engine and its controls, run into page records with a trace of
// what each control printed where.

#include "app/reports/ReportEngine.h"
#include "common/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

namespace {
// Builds small report forms in memory, prints them to page records and checks what came out, in
// which order and at which pixel. A test adds bands and controls to the form of a TForm, fills
// fields by name through its report, and hands the report to RunReport. That hangs a trace on the
// shared printer for the length of one run, so the result holds both the pages and the record of
// the prints. The tests then ask the result for texts, order or rectangles by control name.
// Records with an empty control name are band fills, which Order leaves out.
struct TRunResult
{
    tPages Pages;
    std::vector<TPrintRecord> Trace;

    // The texts a control printed, in print order.
    QStringList TextsOf(const QString& control) const
    {
        QStringList texts;
        for (const auto& record : Trace)
            if (record.Control == control)
                texts << record.Text;
        return texts;
    }
    // The control names in print order (band fills left out).
    QStringList Order() const
    {
        QStringList names;
        for (const auto& record : Trace)
            if (!record.Control.isEmpty())
                names << record.Control;
        return names;
    }
    std::vector<TPrintRecord> Of(const QString& control) const
    {
        std::vector<TPrintRecord> records;
        for (const auto& record : Trace)
            if (record.Control == control)
                records.push_back(record);
        return records;
    }
};

TRunResult RunReport(TAlReport& report)
{
    // The printer returned by GetAlPrinter outlives this call, while the trace belongs to the
    // local result. The pointer is therefore set just before printing and cleared before the
    // result is handed back; left set, it would point to a vector that has moved or gone when
    // something else prints.
    TRunResult result;
    GetAlPrinter().Trace = &result.Trace;
    report.PrintToPages(result.Pages);
    GetAlPrinter().Trace = nullptr;
    return result;
}

struct TForm
{
    // Form must stay declared before Report: members are initialised in declaration order, and
    // Report is a reference to an object that Form creates. The report is also the first component
    // added, which the index lookups in the group test rely on.
    TAlReportForm Form{QStringLiteral("TestReport_Form")};
    TAlReport& Report = Form.AddReport(QStringLiteral("AlReport"));
};
} // namespace

TEST(ReportEngine, DetailRowsRunAsLongAsTheLongestField)
{
    // A and B are the values set for two fields in one band, PrintedA and PrintedB the texts
    // expected per row. The row count is that of the longer list, and at least one.
    struct TCase
    {
        QStringList A, B;
        QStringList PrintedA, PrintedB;
    };
    // The text printed where a field has no value for the row. With two values against four, rows
    // 3 and 4 of A print it. A field with a single value behaves differently and repeats it:
    // "only" against three rows prints three times. Two empty lists still give one row of "~".
    const QString e = QStringLiteral("~");
    const std::vector<TCase> cases = {
        {{"1", "2"}, {"w", "x", "y", "z"}, {"1", "2", e, e}, {"w", "x", "y", "z"}},
        {{"A", "B", "C"}, {"only"}, {"A", "B", "C"}, {"only", "only", "only"}},
        {{}, {}, {e}, {e}},
        {{"one"}, {}, {"one"}, {e}},
    };
    for (const auto& c : cases) {
        TForm f;
        auto& band = f.Form.AddBand("Detail", tAlBandType::alr_Detail, 0, 16);
        band.Add<TAlField>("A_AlField", 0, 0, 100, 14);
        band.Add<TAlField>("B_AlField", 200, 0, 100, 14);
        for (const auto& v : c.A)
            f.Report.SetFieldText("a_alfield", v); // any case
        // Fields are found without regard to case: the control is named B_AlField and A is filled
        // in lower case above.
        for (const auto& v : c.B)
            f.Report.SetFieldText("B_ALFIELD", v);
        // No control has this name. The value is dropped without an error, so a mistyped field
        // name in a test shows up as a missing text and not as a failure here.
        f.Report.SetFieldText("Nothing_AlField", "ignored");
        auto run = RunReport(f.Report);
        EXPECT_EQ(run.TextsOf("A_AlField"), c.PrintedA) << c.A.join(',').toStdString();
        EXPECT_EQ(run.TextsOf("B_AlField"), c.PrintedB) << c.B.join(',').toStdString();
        // A second run prints the same rows again.
        EXPECT_EQ(RunReport(f.Report).TextsOf("A_AlField"), c.PrintedA);
    }
}

TEST(ReportEngine, BandsPrintInTopOrderWithTiesInComponentOrder)
{
    // The bands are added in the order 100, 0, 50, 50, so neither insertion order nor its reverse
    // gives the expected result. B2a and B2b share top 50 and must keep the order in which they
    // were added.
    TForm f;
    f.Form.AddBand("B3", tAlBandType::alr_Title, 100, 10).Add<TAlLabel>("L3", 0, 0, 20, 8).Caption = "3";
    f.Form.AddBand("B1", tAlBandType::alr_Title, 0, 10).Add<TAlLabel>("L1", 0, 0, 20, 8).Caption = "1";
    f.Form.AddBand("B2a", tAlBandType::alr_Title, 50, 10).Add<TAlLabel>("L2a", 0, 0, 20, 8).Caption = "2a";
    f.Form.AddBand("B2b", tAlBandType::alr_Title, 50, 10).Add<TAlLabel>("L2b", 0, 0, 20, 8).Caption = "2b";
    EXPECT_EQ(RunReport(f.Report).Order(), (QStringList{"L1", "L2a", "L2b", "L3"}));
}

TEST(ReportEngine, BandHeightsAreRoundedToEvenPixels)
{
    // Height is what the band is given, Advance how far down the next band starts. Odd heights go
    // up to the next even number: 17 gives 18 and 1 gives 2, while 0 stays 0.
    struct TCase
    {
        int Height;
        int Advance;
    };
    for (auto c : {TCase{16, 16}, TCase{17, 18}, TCase{1, 2}, TCase{0, 0}}) {
        TForm f;
        f.Form.AddBand("First", tAlBandType::alr_Title, 0, c.Height).Add<TAlLabel>("L1", 0, 0, 10, 8).Visible = false;
        // The shape sits at the top of its band, so its printed top is the position of the band.
        // It lands at 16 for a first band of 16 although the band is designed at 50: bands are
        // stacked, and the gap between their design positions is not printed.
        f.Form.AddBand("Second", tAlBandType::alr_Title, 50, 20).Add<TAlShape>("S", 0, 0, 10, 10);
        auto run = RunReport(f.Report);
        ASSERT_EQ(run.Of("S").size(), 1u);
        EXPECT_EQ(run.Of("S")[0].Rect.top(), c.Advance) << c.Height;
    }
    EXPECT_EQ(ReportScale(-1, 96), 0);
}

TEST(ReportEngine, MarginsOutsideThePaperAreIgnored)
{
    // Set is the margin tried after a valid 5, Kept the margin expected afterwards. A refused
    // value leaves the 5 standing; it is not clamped to the nearest limit.
    struct TCase
    {
        tPapersize Paper;
        int Set;
        int Kept;
    };
    // The limit is the paper's width: on A4, 210 mm wide, 209 is taken and 210 refused, and on A5
    // 148 is refused. Zero is a valid margin, -1 is not.
    for (auto c : {TCase{tPapersize::alr_A4, 210, 5}, TCase{tPapersize::alr_A4, 209, 209},
                   TCase{tPapersize::alr_A4, 0, 0}, TCase{tPapersize::alr_A4, -1, 5}, TCase{tPapersize::alr_A5, 148, 5},
                   TCase{tPapersize::alr_Legal, 214, 214}}) {
        TForm f;
        f.Report.Papersize = c.Paper;
        f.Report.SetLeftMarginMM(5);
        f.Report.SetLeftMarginMM(c.Set);
        f.Report.SetRightMarginMM(5);
        f.Report.SetRightMarginMM(c.Set);
        EXPECT_EQ(f.Report.LeftMarginMM(), c.Kept) << c.Set;
        EXPECT_EQ(f.Report.RightMarginMM(), c.Kept) << c.Set;
    }
    // 10 mm at 96 pixels per inch move the band by 38 pixels.
    TForm f;
    f.Report.SetLeftMarginMM(10);
    f.Form.AddBand("T", tAlBandType::alr_Title, 0, 20).Add<TAlShape>("S", 4, 0, 10, 10);
    // 10 * 96 / 25.4 is 37.8, rounded to 38, and the shape's own offset of 4 is added to it.
    EXPECT_EQ(RunReport(f.Report).Of("S")[0].Rect.left(), 38 + 4);
}

TEST(ReportEngine, PageSizesFollowPaperAndOrientation)
{
    TForm f;
    f.Form.AddBand("T", tAlBandType::alr_Title, 0, 20);
    auto run = RunReport(f.Report);
    // A4 is 210 by 297 mm: 210 * 96 / 25.4 = 793.7 and 297 * 96 / 25.4 = 1122.5, rounded to 794
    // and 1123. The other page tests count with these two numbers.
    EXPECT_EQ(run.Pages.PageWidth, 794);
    EXPECT_EQ(run.Pages.PageHeight, 1123);
    f.Report.Orientation = QPageLayout::Landscape;
    f.Report.Papersize = tPapersize::alr_Letter;
    run = RunReport(f.Report);
    // Landscape swaps the sides. The figures match a Letter sheet taken as 279 by 215 whole
    // millimetres: 1054.5 and 812.6 pixels before rounding.
    EXPECT_EQ(run.Pages.PageWidth, 1054);
    EXPECT_EQ(run.Pages.PageHeight, 813);
    EXPECT_EQ(run.Pages.Orientation, QPageLayout::Landscape);
}

TEST(ReportEngine, PageBreakRepeatsHeadersFootersAndTheDetailHeader)
{
    TForm f;
    auto& header = f.Form.AddBand("PH", tAlBandType::alr_PageHeader, 0, 50);
    header.Add<TAlLabel>("PageHead", 0, 0, 50, 10).Caption = "head";
    // The design top of 900 merely orders the footer among the bands. On paper it is put at the
    // lower edge, 1123 - 30 = 1093, whatever the rows above it fill.
    auto& footer = f.Form.AddBand("PF", tAlBandType::alr_PageFooter, 900, 30);
    auto& page = footer.Add<TAlSysField>("PageNo", 0, 0, 50, 10);
    page.SetDataType(tAlSysDataType::alr_PageNum);
    f.Form.AddBand("DH", tAlBandType::alr_DetailHeader, 100, 40).Add<TAlLabel>("Columns", 0, 0, 50, 10).Caption =
        "cols";
    f.Form.AddBand("D", tAlBandType::alr_Detail, 200, 16).Add<TAlField>("Row_AlField", 0, 0, 50, 10);
    for (int i = 1; i <= 100; ++i)
        f.Report.SetFieldText("Row_AlField", QString::number(i));
    // The headers take 90 pixels, and 62 rows of 16 end at 90 + 992 = 1082. Row 63 would end at
    // 1098, past the usable 1093, so it opens page 2, and the remaining 38 rows fit there.
    auto run = RunReport(f.Report);
    // Usable height 1123 - 30 = 1093; a page holds 50 + 40 + 62 rows of 16.
    ASSERT_EQ(run.Pages.Count(), 2);
    EXPECT_EQ(run.TextsOf("PageHead").size(), 2);
    EXPECT_EQ(run.TextsOf("Columns").size(), 2);
    EXPECT_EQ(run.TextsOf("PageNo"), (QStringList{"1", "2"}));
    for (const auto& record : run.Of("PageNo"))
        EXPECT_EQ(record.Rect.top(), 1093);
    // The second page: page header, detail header, then row 63.
    QStringList order = run.Order();
    // The footer is the last thing printed on a page, so the record after the first PageNo is the
    // first one of page 2.
    int second = int(order.indexOf("PageNo")) + 1;
    EXPECT_EQ(order.mid(second, 3), (QStringList{"PageHead", "Columns", "Row_AlField"}));
    // The list counts from 0, so index 62 is row 63.
    EXPECT_EQ(run.TextsOf("Row_AlField").at(62), "63");
    auto rows = run.Of("Row_AlField");
    EXPECT_EQ(rows[62].Page, 2);
    // Both repeated headers stand above the row: 50 + 40.
    EXPECT_EQ(rows[62].Rect.top(), 90);
}

TEST(ReportEngine, DetailWithoutHeaderKeepsItsTagAndPrintsAlone)
{
    // Neither field gets a value, so each detail band prints a single row. The detail header
    // belongs to the first detail band; once the detail footer has closed that group, D2 prints
    // without repeating "Columns".
    TForm f;
    f.Form.AddBand("DH", tAlBandType::alr_DetailHeader, 0, 20).Add<TAlLabel>("Columns", 0, 0, 50, 10).Caption = "cols";
    f.Form.AddBand("D1", tAlBandType::alr_Detail, 20, 16).Add<TAlField>("One_AlField", 0, 0, 50, 10);
    f.Form.AddBand("DF", tAlBandType::alr_DetailFooter, 40, 20).Add<TAlLabel>("Foot", 0, 0, 50, 10).Caption = "foot";
    f.Form.AddBand("D2", tAlBandType::alr_Detail, 60, 16).Add<TAlField>("Two_AlField", 0, 0, 50, 10);
    EXPECT_EQ(RunReport(f.Report).Order(), (QStringList{"Columns", "One_AlField", "Foot", "Two_AlField"}));
}

TEST(ReportEngine, NewPageBandBreaksThePage)
{
    TForm f;
    f.Form.AddBand("PF", tAlBandType::alr_PageFooter, 500, 20).Add<TAlLabel>("Foot", 0, 0, 50, 10).Caption = "f";
    f.Form.AddBand("D1", tAlBandType::alr_Detail, 0, 16).Add<TAlField>("One_AlField", 0, 0, 50, 10);
    // The band prints nothing of its own. It ends the page, which brings out the footer, and D2
    // goes on page 2, followed by the second footer.
    f.Form.AddBand("NP", tAlBandType::alr_NewPage, 20, 16);
    f.Form.AddBand("D2", tAlBandType::alr_Detail, 40, 16).Add<TAlField>("Two_AlField", 0, 0, 50, 10);
    auto run = RunReport(f.Report);
    EXPECT_EQ(run.Pages.Count(), 2);
    EXPECT_EQ(run.Order(), (QStringList{"One_AlField", "Foot", "Two_AlField", "Foot"}));
    EXPECT_EQ(run.Of("Two_AlField")[0].Page, 2);
}

TEST(ReportEngine, AltColorShadesEveryOtherRowOverTheRun)
{
    TForm f;
    auto& band = f.Form.AddBand("D", tAlBandType::alr_Detail, 0, 16);
    band.AltColor = true;
    band.Color = Qt::lightGray;
    band.Add<TAlField>("Row_AlField", 0, 0, 50, 10);
    for (int i = 1; i <= 7; ++i)
        f.Report.SetFieldText("Row_AlField", QString::number(i));
    auto run = RunReport(f.Report);
    QList<int> shadedRows;
    // A fill is recorded with an empty control name, which tells it from the prints of controls.
    for (const auto& record : run.Trace)
        if (record.Control.isEmpty()) {
            EXPECT_EQ(record.Fill, QColor(Qt::lightGray));
            // The rows start at 0 and are 16 high, so a fill at top 16 is row 2 and one at 80 is
            // row 6. The first row stays unshaded.
            shadedRows << record.Rect.top() / 16 + 1;
        }
    EXPECT_EQ(shadedRows, (QList<int>{2, 4, 6}));
}

TEST(ReportEngine, GroupHeadersAndFootersFollowTheDataSource)
{
    TForm f;
    auto& detail = f.Form.AddBand("D", tAlBandType::alr_Detail, 0, 16);
    auto& source = detail.Add<TAlField>("Group_AlField", 0, 0, 50, 10);
    auto& counter = detail.Add<TAlSysField>("Counter", 100, 0, 50, 10);
    counter.SetDataType(tAlSysDataType::alr_Counter);
    // Setting the data type also sets the caption, a placeholder between number signs; the running
    // number replaces it in print, as the sequence below shows.
    EXPECT_EQ(counter.Caption, "#Counter#");
    f.Form.AddBand("GH", tAlBandType::alr_GroupHeader, 50, 16).Add<TAlLabel>("GH_Label", 0, 0, 50, 10).Caption = "H";
    f.Form.AddBand("GF", tAlBandType::alr_GroupFooter, 80, 16).Add<TAlLabel>("GF_Label", 0, 0, 50, 10).Caption = "F";
    auto& link = f.Form.AddDetailLink("Link");
    link.SetGroupBand(&detail);
    // Components are counted in the order they were added: the report is 0 and the detail band 1,
    // so the group header is 2 and the footer 3. Adding a component earlier in this test shifts
    // the indexes, and the cast may then give null.
    link.GroupHeader = dynamic_cast<tAlBand*>(f.Form.Components()[2].get());
    link.GroupFooter = dynamic_cast<tAlBand*>(f.Form.Components()[3].get());
    link.DataSource = &source;
    for (const char* v : {"a", "a", "b"})
        f.Report.SetFieldText("Group_AlField", v);
    auto run = RunReport(f.Report);
    QStringList sequence;
    for (const auto& record : run.Trace)
        if (record.Control == "GH_Label" || record.Control == "GF_Label" || record.Control == "Counter")
            sequence << record.Text;
    // The values a, a, b make two groups. The header comes before the first row of a group and the
    // footer after its last, also at the end of the data. The counter runs on through the change
    // of group: b is row 3, not 1.
    EXPECT_EQ(sequence, (QStringList{"H", "1", "2", "F", "H", "3", "F"}));
}

TEST(ReportEngine, MirrorFieldsPrintTheirBaseField)
{
    TForm f;
    auto& band = f.Form.AddBand("D", tAlBandType::alr_Detail, 0, 16);
    // Only "Name" is filled. A field whose name adds one or two underscores prints the rows of
    // that base field; "Other_" has no base field "Other" on the form and prints the empty mark.
    band.Add<TAlField>("Name", 0, 0, 50, 10);
    band.Add<TAlField>("Name_", 100, 0, 50, 10);
    band.Add<TAlField>("Name__", 200, 0, 50, 10);
    band.Add<TAlField>("Other_", 300, 0, 50, 10);
    for (const char* v : {"x", "y"})
        f.Report.SetFieldText("Name", v);
    auto run = RunReport(f.Report);
    EXPECT_EQ(run.TextsOf("Name_"), (QStringList{"x", "y"}));
    EXPECT_EQ(run.TextsOf("Name__"), (QStringList{"x", "y"}));
    EXPECT_EQ(run.TextsOf("Other_"), (QStringList{"~", "~"}));
}

TEST(ReportEngine, ClipAndExpandModes)
{
    for (auto mode : {tClipMode::cm_Clip, tClipMode::cm_Expand, tClipMode::cm_Overwrite}) {
        TForm f;
        auto& band = f.Form.AddBand("T", tAlBandType::alr_Title, 0, 20);
        band.ClipMode = mode;
        // The shape starts at 40 in a band 20 high, so it lies wholly outside. Clipping drops it
        // without a record; overwriting prints it and leaves the band at 20; expanding prints it
        // and pushes the next band down.
        band.Add<TAlShape>("Outside", 0, 40, 10, 10);
        f.Form.AddBand("Next", tAlBandType::alr_Title, 30, 10).Add<TAlShape>("S", 0, 0, 10, 10);
        auto run = RunReport(f.Report);
        EXPECT_EQ(run.Of("Outside").size(), mode == tClipMode::cm_Clip ? 0u : 1u);
        // Expanded, the band reaches to 50: the next band starts at 51.
        EXPECT_EQ(run.Of("S")[0].Rect.top(), mode == tClipMode::cm_Expand ? 51 : 20);
    }
}

TEST(ReportEngine, ControlsPrintIntoTheirRectangles)
{
    TForm f;
    auto& band = f.Form.AddBand("T", tAlBandType::alr_Title, 0, 40);
    band.ClipMode = tClipMode::cm_Overwrite;
    auto& right = band.Add<TAlLabel>("Right", 100, 0, 200, 14);
    right.Alignment = Qt::AlignRight;
    right.Caption = "ab";
    auto& left = band.Add<TAlLabel>("Left", 100, 20, 200, 14);
    left.Caption = "ab";
    // 1 pixel high: at an even top it converts to 2 pixels (an outline), at
    // an odd top to none (a line).
    band.Add<TAlShape>("RuleEven", 0, 10, 300, 1);
    band.Add<TAlShape>("RuleOdd", 0, 11, 300, 1);
    auto run = RunReport(f.Report);
    QRect r = run.Of("Right")[0].Rect;
    // A right-aligned label is recorded with a rectangle narrowed to its text, whose right edge
    // stays at 100 + 200. The edge is computed as x + width because QRect::right() is one less.
    EXPECT_EQ(r.x() + r.width(), 300);
    EXPECT_LT(r.width(), 200);
    EXPECT_EQ(run.Of("Left")[0].Rect.left(), 100);
    EXPECT_EQ(run.TextsOf("RuleEven"), QStringList{"rect"});
    EXPECT_EQ(run.Of("RuleEven")[0].Rect.height(), 2);
    EXPECT_EQ(run.TextsOf("RuleOdd"), QStringList{"line"});
}

TEST(ReportEngine, ImagesStretchCentreOrShowTheirPlaceholder)
{
    QImage red(10, 10, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before use.
    red.fill(Qt::red);
    TForm f;
    auto& band = f.Form.AddBand("T", tAlBandType::alr_Title, 0, 60);
    auto& stretched = band.Add<tAlImage>("Stretched", 0, 0, 40, 40);
    stretched.SetPicture(red);
    auto& centred = band.Add<tAlImage>("Centred", 50, 0, 40, 40);
    centred.Stretch = false;
    centred.SetPicture(red);
    band.Add<tAlImage>("Empty", 100, 0, 20, 20);
    auto& fitted = band.Add<tAlImage>("Fitted", 130, 0, 40, 40);
    fitted.SetPicture(red);
    // Autosize takes effect at once and shrinks the control from 40 by 40 to the picture's 10 by
    // 10, so the picture has to be set first.
    fitted.SetAutosize(true);
    EXPECT_EQ(QSize(fitted.Width, fitted.Height), QSize(10, 10));
    auto run = RunReport(f.Report);
    EXPECT_EQ(run.TextsOf("Stretched"), QStringList{"image"});
    EXPECT_EQ(run.TextsOf("Empty"), QStringList{"placeholder"});
    ASSERT_EQ(run.Pages.Count(), 1);

    // Drawn: the stretched picture fills its square, the centred one only
    // the middle of its own.
    QImage page(run.Pages.PageWidth, run.Pages.PageHeight, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // A page is a recorded picture, so it is played into an image to look at single pixels. The
    // painter is ended before the pixels are read.
    run.Pages.Pages[0]->play(&painter);
    painter.end();
    const QPoint origin = run.Of("Stretched")[0].Rect.topLeft();
    const QPoint centre = run.Of("Centred")[0].Rect.topLeft();
    EXPECT_EQ(page.pixelColor(origin + QPoint(2, 2)), QColor(Qt::red));
    // Centred, the 10 pixel picture covers about 15 to 25 of its 40 pixel square: (2, 2) stays
    // white and (20, 20) is red. Had it been stretched, (2, 2) would be red as well.
    EXPECT_EQ(page.pixelColor(centre + QPoint(2, 2)), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(centre + QPoint(20, 20)), QColor(Qt::red));
}

TEST(ReportEngine, PagesOfReportsWithoutBandsOrWithOnlyFooters)
{
    TForm empty;
    EXPECT_EQ(RunReport(empty.Report).Pages.Count(), 0);
    TForm footers;
    footers.Form.AddBand("PF", tAlBandType::alr_PageFooter, 0, 20);
    // A page footer is enough to make a page, although nothing else is printed on it; a form
    // without bands makes none.
    EXPECT_EQ(RunReport(footers.Report).Pages.Count(), 1);
}

TEST(ReportEngine, SystemFieldsAndPlacement)
{
    TForm f;
    auto& band = f.Form.AddBand("T", tAlBandType::alr_Title, 0, 20);
    auto& sys = band.Add<TAlSysField>("Sys", 0, 0, 10, 10);
    EXPECT_EQ(sys.Caption, "#hh:mm:ss#");
    sys.SetDataType(tAlSysDataType::alr_Count);
    EXPECT_EQ(sys.Caption, "#Count#");
    // No report has been run here, and the count then gives "E" as its print text.
    EXPECT_EQ(sys.GetPrintText(), "E");
    sys.SetDataType(tAlSysDataType::alr_FormName);
    EXPECT_EQ(sys.Caption, "#TestReport_Form#");
    sys.SetDataType(tAlSysDataType::alr_Date);
    EXPECT_EQ(sys.Caption, "#tt.mm.jjjj#");
    EXPECT_EQ(sys.GetPrintText(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));

    try {
        // Both constructors must throw: a label needs a band as its parent, and a band needs the
        // form, so a band inside a band is refused too. FAIL is reached when nothing was thrown.
        TAlLabel label(&f.Form);
        FAIL();
    } catch (const EReportPlacement& e) {
        EXPECT_EQ(e.Message(), "This component must be placed on a tAlBand.");
    }
    try {
        tAlBand inner(&band);
        FAIL();
    } catch (const EReportPlacement& e) {
        EXPECT_EQ(e.Message(), "This component must be placed on a tForm.");
    }
    // The last report of the form is the form's report.
    auto& second = f.Form.AddReport("Second");
    EXPECT_EQ(FindReport(f.Form), &second);
}

TEST(ReportEngine, TemplatesAreNotRead)
{
    tarvix::test::TScriptedPrompt prompt;
    QTemporaryDir dir;
    TAlReport* report = nullptr;
    std::unique_ptr<TAlReportForm> form;
    // A missing file and an empty name both return false without a message, which the check on the
    // prompt's records confirms. A file that exists is refused with one error message.
    EXPECT_FALSE(LoadReportTemplate(dir.filePath("missing.rep"), report, form));
    EXPECT_FALSE(LoadReportTemplate(QString(), report, form));
    EXPECT_TRUE(prompt.Records().empty());
    QFile file(dir.filePath("stored.rep"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("object Form1: TForm\nend\n");
    file.close();
    // The answer is queued before the call, for the error message that the call is about to show.
    prompt.Answer(1);
    EXPECT_FALSE(LoadReportTemplate(file.fileName(), report, form));
    EXPECT_EQ(prompt.CountOf(TMsgDlgType::mtError), 1);
    // After a refusal the caller holds neither a report nor a form, so it can test either pointer.
    EXPECT_EQ(report, nullptr);
    EXPECT_EQ(form, nullptr);
}
