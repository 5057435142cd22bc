/*
 * Builds the program's built-in report forms out of bands, labels and fields, fills them with text
 * and opens them in the preview. A generator's PrepareReport makes its form, its row setters then
 * append texts to fields by name through Set, and Preview hands the form over to the window, after
 * which nothing more can be filled in. A table row is one setter call that gives a value to each
 * column of that row. The field names tie the form builders to the setters, so a name changed on
 * one side alone loses its text silently. The adapters at the end put the generators behind the
 * interfaces that RegisterReportServices installs.
 */
#include "app/reports/ReportGenerators.h"

#include "app/reports/PrintPreview.h"
#include "app/shell/MainWindow.h"
#include "devices/r720/R720Forms.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Seam.h"
#include "foundation/widgets/ControlUtilities.h"
#include "legacy/display/LegacyDisplay.h"
#include "project/units/UnitInterfaces.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {
// Sizes are pixels, not points, so the texts keep their proportion to the pixel positions of the
// controls whatever the screen's DPI setting.
QFont Arial(int pixels, bool bold = false, bool underline = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// A text control is as tall as its font's line as it is drawn, so that
// descenders and the underline of a title are printed whole whatever font
// stands in for "Arial" on this machine.
int LineHeight(const QFont& font)
{
    // QFontMetrics needs a running QGuiApplication, so no report form can be built before the
    // application object exists.
    const QFontMetrics metrics(font);
    return std::max(TextLineHeight(metrics), metrics.lineSpacing());
}

// Adds a fixed text to the band, 200 pixels wide and one line of its font high. The label is
// returned so that a caller can correct the width, which matters for right-aligned text because
// that is placed by its right edge.
TAlLabel& Label(tAlBand& band, const QString& text, int left, int top, const QFont& font,
                Qt::Alignment alignment = Qt::AlignLeft)
{
    // The count runs on over every form built in the process, so label names are unique but depend
    // on what was built before; nothing should look a label up by its number.
    static int counter = 0;
    auto& label = band.Add<TAlLabel>(QStringLiteral("AlLabel%1").arg(++counter), left, top, 200, LineHeight(font));
    label.Caption = text;
    label.Font = font;
    label.Alignment = alignment;
    return label;
}

// Adds a data field whose name is the key that the setters use. SetFieldText reaches only the
// first field of a name, so a name may be used once per form.
TAlField& Field(tAlBand& band, const QString& name, int left, int top, int width, const QFont& font,
                Qt::Alignment alignment = Qt::AlignLeft, bool wrap = false)
{
    auto& field = band.Add<TAlField>(name, left, top, width, LineHeight(font));
    field.Font = font;
    field.Alignment = alignment;
    // Fitting a rectangle to its text keeps the left edge for every alignment but right, which
    // would pull centred text off its centre. A wrapped field needs its given width to break the
    // lines at. So only plain left-aligned fields size themselves.
    field.AutoSize = alignment == Qt::AlignLeft && !wrap;
    field.WordWrap = wrap;
    return field;
}

// Draws a horizontal line as a rectangle one pixel high. The third number is the right edge, not a
// width: from 8 to 816 gives a shape 808 wide. The name comes from the band, so a second rule on
// one band would share it.
void Rule(tAlBand& band, int left, int top, int right)
{
    band.Add<TAlShape>(QStringLiteral("Rule_%1").arg(band.Name), left, top, right - left, 1);
}

// A heading over a second line ("Destination " over "Unit").
void Heading(tAlBand& band, int left, int top, const QString& first, const QString& second = QString(),
             int secondLeft = -1)
{
    // Both lines use one font, and its line height also decides the distance between them.
    const QFont font = Arial(13, true);
    Label(band, first, left, top, font);
    // The second line sits 16 pixels lower, or a whole text line lower where the font is taller:
    // with a line of 18 pixels a heading at 16 continues at 34, not 32, and the lines do not
    // overlap. A negative secondLeft puts it straight under the first.
    if (!second.isEmpty())
        Label(band, second, secondLeft < 0 ? left : secondLeft, top + std::max(16, LineHeight(font)), font);
}

// Adds the band with project, unit and print time that all the forms here start with. It takes the
// top 49 pixels, so the next band begins at 49. SetHeader relies on the two field names used here.
void PageHeader(TAlReportForm& form, const QString& name, int width, int ruleLeft = 8)
{
    auto& band = form.AddBand(name, tAlBandType::alr_PageHeader, 0, 49);
    band.Width = width;
    // The width is cut from Label's 200 to 80 so that the right-aligned text ends at 8 + 80 = 88,
    // just before the value field at 90. Left at 200, its right edge would lie inside the value.
    Label(band, QStringLiteral("Project Name :"), 8, 8, Arial(11), Qt::AlignRight).Width = 80;
    Field(band, QStringLiteral("AlField_Project"), 90, 8, 300, Arial(11));
    Label(band, QStringLiteral("Unit Name :"), 8, 24, Arial(11), Qt::AlignRight).Width = 80;
    Field(band, QStringLiteral("AlField_UnitName"), 90, 24, 300, Arial(11));
    // Placed from the right: at a band width of 832 it runs from 492 to 732, which leaves 100
    // pixels free. The page number in PageFooter ends at the same distance from the edge, so the
    // two line up.
    auto& date =
        band.Add<TAlSysField>(QStringLiteral("AlSysField_DateTime"), width - 340, 8, 240, LineHeight(Arial(11)));
    date.SetDataType(tAlSysDataType::alr_DateTime);
    date.Font = Arial(11);
    date.Alignment = Qt::AlignRight;
    Rule(band, ruleLeft, 44, width - 16);
}

// Adds a rule and the page number below it. The number is a system field that takes its own text,
// so no setter has to fill it.
void PageFooter(TAlReportForm& form, const QString& name, int top, int height, int width)
{
    auto& band = form.AddBand(name, tAlBandType::alr_PageFooter, top, height);
    band.Width = width;
    Rule(band, 8, 4, width - 16);
    auto& page = band.Add<TAlSysField>(QStringLiteral("AlSysField_Page"), width - 200, 10, 100, LineHeight(Arial(11)));
    page.SetDataType(tAlSysDataType::alr_PageNum);
    page.Font = Arial(11);
    page.Alignment = Qt::AlignRight;
}

// Adds a band for the rows of a table, grey and with alternate colouring switched on. Without
// expand the band keeps the default clip mode, cm_Clip.
tAlBand& Detail(TAlReportForm& form, const QString& name, int top, int height, bool expand = false)
{
    auto& band = form.AddBand(name, tAlBandType::alr_Detail, top, height);
    band.Color = QColor(0xC0, 0xC0, 0xC0);
    band.AltColor = true;
    if (expand)
        band.ClipMode = tClipMode::cm_Expand;
    return band;
}

tAlBand& DetailHeader(TAlReportForm& form, const QString& name, int top, int height)
{
    return form.AddBand(name, tAlBandType::alr_DetailHeader, top, height);
}

// For section titles known in advance. A title that is filled in later needs a Field in the same
// font instead, as the static form's sections do when titleField is set.
void SectionTitle(tAlBand& band, const QString& text, int left = 16)
{
    Label(band, text, left, 8, Arial(19, true, true));
}

// Every band taller than its controls reach, by the one pixel row the
// engine leaves at a band's foot: a row of texts holds their font's line
// wherever the font runs taller than the row the form gives (a row cut short
// loses its descenders: "Reg" printed as "Req"), and each row's shading
// covers it.
void FitBandsToTheirControls(TAlReportForm& form)
{
    for (const auto& component : form.Components()) {
        // The component list also holds reports and links, which have no height to fit, so
        // anything but a band is skipped.
        auto* band = dynamic_cast<tAlBand*>(component.get());
        if (!band)
            continue;
        // A band only ever grows: a 14 pixel row whose field stands at 0 with a 16 pixel line
        // becomes 0 + 16 + 1 = 17, while a 41 pixel band that already holds its title stays 41.
        // Top is left alone, so the positions given by the builders are nominal ones.
        for (const auto& control : band->Controls())
            band->Height = std::max(band->Height, control->Top + control->Height + 1);
    }
}

// The report component, last: the bands fitted to their controls.
TAlReport& Report(TAlReportForm& form, QPageLayout::Orientation orientation)
{
    // This has to come after the last control has been added, since a control added later would
    // not be counted in its band's height. The builders therefore call Report as their closing
    // step, and without it PrepareReport would find no report on the form.
    FitBandsToTheirControls(form);
    TAlReport& report = form.AddReport(QStringLiteral("AlReport"));
    report.Orientation = orientation;
    report.SetLeftMarginMM(10);
    report.SetRightMarginMM(10);
    return report;
}
} // namespace

// Builds the unit summary: a page header, the title, a two-column list of unit details, and then
// one section of headings and rows for each kind of input, output and setpoint, with the page
// number at the foot.
std::unique_ptr<TAlReportForm> NewReportViewStaticForm()
{
    // The form is as wide as the page and its right margin, so that bands
    // reach to the right margin.
    auto form = std::make_unique<TAlReportForm>(QStringLiteral("TheReportViewStatic_Form"), 832);
    form->Caption = QStringLiteral("Report View Static");
    // The page itself, without the margin: A4 is 210 mm wide, which at 96 pixels per inch is 794.
    // The sections lay out their columns and rules against this, while the page header and footer
    // use the form's full 832.
    const int w = 794;
    int top = 0;
    // Hands out the top of the next band and moves on by its height, so the bands stack without
    // gaps: 49 for the title, 90 for the details header, 129 for the detail rows, 145 for the
    // first section. It must be called once per band, in form order.
    auto next = [&top](int height) {
        int at = top;
        top += height;
        return at;
    };
    PageHeader(*form, QStringLiteral("AlBand_PageHeader"), form->Width);
    // PageHeader has already placed its band at 0, so this call only steps over its 49 pixels and
    // the result is dropped.
    next(49);
    auto& title = form->AddBand(QStringLiteral("AlBand_Title"), tAlBandType::alr_Title, next(41), 41);
    Field(title, QStringLiteral("ReportTitle_AlField"), 16, 8, 769, Arial(24, true, true), Qt::AlignHCenter);

    auto& details = DetailHeader(*form, QStringLiteral("AlBand_DetailsHeader"), next(39), 39);
    SectionTitle(details, QStringLiteral("Unit Details"));
    auto& detail = Detail(*form, QStringLiteral("AlBand_Details"), next(16), 16, true);
    // Both columns wrap at their own width, 305 and 449 pixels, so a long name or value continues
    // on a further line instead of running into its neighbour.
    Field(detail, QStringLiteral("DetailName_AlField"), 32, 0, 305, Arial(13), Qt::AlignLeft, true);
    Field(detail, QStringLiteral("DetailValue_AlField"), 344, 0, 449, Arial(13), Qt::AlignLeft, true);

    const QString timeUnit = QStringLiteral("(DD:HH:MM:SS) ");
    // Section: a detail header with its title and headings, and its rows.
    auto section = [&](const QString& title, bool titleField, int headerHeight,
                       const std::vector<std::tuple<QString, int, QString, int>>& headings, int rowHeight, bool expand,
                       const std::vector<std::pair<QString, int>>& fields) {
        // The first field's name also names the two bands of the section, AinName_AlField giving
        // AlBand_Header_AinName_AlField and AlBand_AinName_AlField. The field list must therefore
        // not be empty, and its first entry must differ between sections.
        auto& header = DetailHeader(*form, QStringLiteral("AlBand_Header_%1").arg(fields.front().first),
                                    next(headerHeight), headerHeight);
        // With titleField set, title is not text to print but the name of a field, whose text is
        // supplied by name while the report is being filled.
        if (titleField)
            Field(header, title, 16, 8, 600, Arial(19, true, true));
        else
            SectionTitle(header, title);
        // Headings and rule are measured from the foot of the band, so a taller header only gains
        // space above them: a height of 90 puts the headings at 46 and the rule at 84, a height of
        // 88 at 44 and 82.
        for (const auto& [text, left, second, secondLeft] : headings)
            Heading(header, left, headerHeight - 44, text, second, secondLeft);
        Rule(header, 16, headerHeight - 6, w - 16);
        auto& rows =
            Detail(*form, QStringLiteral("AlBand_%1").arg(fields.front().first), next(rowHeight), rowHeight, expand);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A column reaches to 8 pixels before the next one, and the last to 16 before the page
            // edge. For the analogue inputs at 32, 496 and 640 that gives 456, 136 and 138. The
            // positions must rise from left to right, or a width turns negative.
            int width = i + 1 < fields.size() ? fields[i + 1].second - fields[i].second - 8 : w - 16 - fields[i].second;
            // The name column is left-aligned and so sizes itself to its text; the value columns
            // are centred in their fixed widths.
            Field(rows, fields[i].first, fields[i].second, 0, width, Arial(13),
                  i == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
        }
    };
    // Each heading is text, left, second line and the second line's own left. The second lines are
    // shifted by hand to stand centred under the first, as 503 under 513. An empty second line
    // means none, and its -1 is then not used.
    section(QStringLiteral("AiUpDetails_AlField"), true, 90,
            {{"Input Name", 32, "", -1}, {"Update Time", 513, timeUnit, 503}, {"Sensitivity", 656, "(%) ", 680}}, 14,
            true, {{"AinName_AlField", 32}, {"AinUpdate_AlField", 496}, {"AinSens_AlField", 640}});
    section(QStringLiteral("AoUpDetails_AlField"), true, 94,
            {{"Output Name", 32, "", -1}, {"Reset Time", 513, timeUnit, 503}}, 16, false,
            {{"AotName_AlField", 32}, {"AotDrop_AlField", 496}});
    section(QStringLiteral("Digital Input Details"), false, 88,
            {{"Input Name", 32, "", -1}, {"Update Time", 513, timeUnit, 503}}, 16, true,
            {{"DinName_AlField", 32}, {"DinUpdate_AlField", 496}});
    section(QStringLiteral("Digital Output Details"), false, 88,
            {{"Output Name", 32, "", -1}, {"Reset Time", 513, timeUnit, 503}}, 16, false,
            {{"DotName_AlField", 32}, {"DotDrop_AlField", 488}});
    // The spelling DIOName differs from the DioName that SetDioRow asks for; they meet because
    // fields are looked up without regard to case.
    section(QStringLiteral("Digital Input/Output Details"), false, 88,
            {{"Input/Output Name", 32, "", -1}, {"UpdateTime", 513, timeUnit, 503}, {"Reset Time", 643, timeUnit, 632}},
            16, false, {{"DIOName_AlField", 32}, {"DioUpdate_AlField", 488}, {"DioDrop_AlField", 624}});
    section(QStringLiteral("Pulsed Input Count Details"), false, 90,
            {{"Input Name", 32, "", -1},
             {"UpdateTime", 233, timeUnit, 223},
             {"Divide by", 345, "", -1},
             {"Fast Pins", 449, "", -1},
             {"Shaft Encoder", 545, "", -1},
             {"Sensitivity", 657, "", -1}},
            17, false,
            {{"PinCntName_AlField", 32},
             {"PinCntUpdate_AlField", 216},
             {"PinCntDiv10_AlField", 328},
             {"PinCntFast_AlField", 432},
             {"PinCntShaft_AlField", 536},
             {"PinCntSens_AlField", 640}});
    section(QStringLiteral("Pulsed Input Rate Details"), false, 88,
            {{"Input Name", 32, "", -1}, {"UpdateTime", 521, timeUnit, 511}, {"Sensitivity", 657, "(%)  ", 680}}, 16,
            false, {{"PinRateName_AlField", 32}, {"PinRateUpdate_AlField", 488}, {"PinRateSens_AlField", 624}});
    section(QStringLiteral("Pulsed Output Details"), false, 88, {{"Output Name", 32, "", -1}, {"Enabled", 233, "", -1}},
            16, false, {{"PotName_AlField", 32}, {"PotEnable_AlField", 200}});
    section(QStringLiteral("Setpoint Details"), false, 84,
            {{"Setpoint Name", 32, "", -1},
             {"UpdateTime", 233, timeUnit, 223},
             {"Low Setpoint", 377, "", -1},
             {"High Setpoint", 533, "", -1},
             {"Units", 681, "", -1}},
            16, false,
            {{"SetName_AlField", 32},
             {"SetUpdate_AlField", 216},
             {"SetLow_AlField", 360},
             {"SetHigh_AlField", 520},
             {"AlField_Units", 656}});
    PageFooter(*form, QStringLiteral("AlBand_PageFooter"), next(29), 29, form->Width);
    TAlReport& report = Report(*form, QPageLayout::Portrait);
    // This replaces the name that Report gave. PrepareReport is not affected, as FindReport is
    // handed only the form and no name.
    report.Name = QStringLiteral("AlReport1");
    return form;
}

// Builds the landscape mapping table, one row per mapping with five repeater columns. The band
// tops are written out as running sums of the heights: 49 + 41 = 90, + 63 = 153, + 16 = 169, so a
// changed height means correcting each top below it.
std::unique_ptr<TAlReportForm> NewMappingReportViewerForm()
{
    const int w = 1123;
    // A4 landscape is 297 mm, or 1123 pixels at 96 per inch. The extra 38 is the same allowance
    // for the 10 mm right margin that makes the static form 832 wide for a page of 794.
    auto form = std::make_unique<TAlReportForm>(QStringLiteral("TheMappingReportViewer_Form"), w + 38);
    PageHeader(*form, QStringLiteral("AlBand_PageHeader"), form->Width);
    auto& title = form->AddBand(QStringLiteral("AlBand_Title"), tAlBandType::alr_Title, 49, 41);
    Field(title, QStringLiteral("Heading_AlField"), 72, 8, 946, Arial(21, true, true), Qt::AlignHCenter);
    auto& header = DetailHeader(*form, QStringLiteral("AlBand_Headings"), 90, 63);
    Heading(header, 13, 16, QStringLiteral("Type"));
    Heading(header, 101, 16, QStringLiteral("Originating"), QStringLiteral("Input"));
    Heading(header, 192, 16, QStringLiteral("Inverse"));
    Heading(header, 256, 16, QStringLiteral("Destination "), QStringLiteral("Unit"));
    Heading(header, 456, 16, QStringLiteral("Destination "), QStringLiteral("Output"));
    // Headings and fields share these positions, so a column moves as a whole. The step is 96 and
    // a field is 92 wide, which leaves 4 pixels between neighbours.
    const int repeaters[] = {576, 672, 768, 864, 960};
    for (int i = 0; i < 5; ++i)
        Heading(header, repeaters[i], 16, QStringLiteral("Repeater %1").arg(i + 1));
    Rule(header, 8, 56, w - 16);
    auto& rows = Detail(*form, QStringLiteral("AlBand_Detail"), 153, 16);
    Field(rows, QStringLiteral("Type_AlField"), 16, 0, 84, Arial(13));
    Field(rows, QStringLiteral("Orig_AlField"), 104, 0, 84, Arial(13));
    Field(rows, QStringLiteral("Inv_AlField"), 192, 0, 60, Arial(13));
    Field(rows, QStringLiteral("Dest_AlField"), 256, 0, 196, Arial(13));
    Field(rows, QStringLiteral("DestIO_AlField"), 456, 0, 116, Arial(13));
    for (int i = 0; i < 5; ++i)
        Field(rows, QStringLiteral("SF%1_AlField").arg(i + 1), repeaters[i], 0, 92, Arial(13));
    PageFooter(*form, QStringLiteral("AlBand_PageFooter"), 169, 36, form->Width);
    Report(*form, QPageLayout::Landscape);
    return form;
}

// Builds one of two layouts. Without repeaters there is a single table with the I/O count among
// its columns; with repeaters there are two tables, first the mappings with their inputs and
// outputs, then the repeaters of each mapping. Columns the layouts have in common mostly keep the
// same field names, so the setters need not know which was built.
std::unique_ptr<TAlReportForm> NewMappingBlockReportForm(bool withoutRepeaters)
{
    const int w = withoutRepeaters ? 1123 : 1138;
    auto form = std::make_unique<TAlReportForm>(withoutRepeaters ? QStringLiteral("Form_MappingBlockReportNoRpts")
                                                                 : QStringLiteral("Form_MappingBlockReportRpts"),
                                                w);
    form->Caption = withoutRepeaters ? QStringLiteral("Block Mapping Report Without Repeaters")
                                     : QStringLiteral("Block Mapping Report");
    // ReportWidth looks this band up by exactly this name to size the preview window, so renaming
    // it would make that return -1.
    PageHeader(*form, QStringLiteral("tAlBand_Header"), w);
    const QFont data = Arial(13);
    if (withoutRepeaters) {
        auto& title = form->AddBand(QStringLiteral("tAlBand_Heading"), tAlBandType::alr_Title, 49, 41);
        Field(title, QStringLiteral("AlField_Heading"), 272, 8, 673, Arial(21, true, true), Qt::AlignHCenter);
        auto& header = DetailHeader(*form, QStringLiteral("tAlBand_Headings"), 90, 63);
        Heading(header, 16, 16, QStringLiteral("Name"));
        Heading(header, 228, 16, QStringLiteral("Destination "), QStringLiteral("Unit"));
        Heading(header, 408, 16, QStringLiteral("I/O "), QStringLiteral("Cnt"));
        Heading(header, 448, 16, QStringLiteral("Delay"), QStringLiteral("Time"));
        Heading(header, 492, 16, QStringLiteral("Update"), QStringLiteral("Time"));
        Heading(header, 568, 16, QStringLiteral("Paralysis"), QStringLiteral("Time"));
        Heading(header, 644, 16, QStringLiteral("Tx"), QStringLiteral("Cnt"));
        Heading(header, 680, 16, QStringLiteral("Originating"), QStringLiteral("Input"));
        Heading(header, 828, 16, QStringLiteral("Inv"));
        Heading(header, 868, 16, QStringLiteral("Destination "), QStringLiteral("Output"));
        Rule(header, 8, 56, w - 16);
        auto& rows = Detail(*form, QStringLiteral("tAlBand_Fields"), 153, 20);
        Field(rows, QStringLiteral("AlField_Name"), 16, 0, 204, data, Qt::AlignLeft, true);
        Field(rows, QStringLiteral("AlField_Dest"), 228, 0, 172, data, Qt::AlignLeft, true);
        Field(rows, QStringLiteral("AlField_IOCount"), 408, 0, 36, data);
        Field(rows, QStringLiteral("AlField_DelayTime"), 448, 0, 40, data);
        Field(rows, QStringLiteral("AlField_UpdateTime"), 492, 0, 72, data);
        Field(rows, QStringLiteral("AlField_ParalysisTime"), 568, 0, 72, data);
        Field(rows, QStringLiteral("AlField_TxCount"), 644, 0, 32, data, Qt::AlignHCenter);
        Field(rows, QStringLiteral("AlField_Input"), 680, 0, 144, data, Qt::AlignLeft, true);
        Field(rows, QStringLiteral("AlField_Inv"), 832, 0, 28, data);
        Field(rows, QStringLiteral("AlField_DestIO"), 864, 0, 240, data, Qt::AlignLeft, true);
        PageFooter(*form, QStringLiteral("tAlBand_Footer"), 173, 44, w);
    } else {
        auto& title = form->AddBand(QStringLiteral("tAlBand_HeadingIO"), tAlBandType::alr_Title, 49, 41);
        // The heading of the second table has the same left and width, so both are centred on the
        // same line: 16 + 1090 / 2 = 561.
        Field(title, QStringLiteral("AlField_HeadingIO"), 16, 8, w - 48, Arial(21, true, true), Qt::AlignHCenter);
        auto& header = DetailHeader(*form, QStringLiteral("tAlBand_HeadingsIO"), 90, 63);
        Heading(header, 16, 16, QStringLiteral("#"));
        Heading(header, 44, 16, QStringLiteral("Name"));
        Heading(header, 228, 16, QStringLiteral("Destination "), QStringLiteral("Unit"));
        Heading(header, 400, 16, QStringLiteral("Delay"), QStringLiteral("Time"));
        Heading(header, 444, 16, QStringLiteral("Update"), QStringLiteral("Time"));
        Heading(header, 520, 16, QStringLiteral("Paralysis"), QStringLiteral("Time"));
        Heading(header, 600, 16, QStringLiteral("Tx"), QStringLiteral("Cnt"));
        Heading(header, 644, 16, QStringLiteral("Originating"), QStringLiteral("Input"));
        Heading(header, 788, 16, QStringLiteral("Inv"));
        Heading(header, 820, 16, QStringLiteral("Destination "), QStringLiteral("Output"));
        Rule(header, 8, 56, w - 16);
        auto& rows = Detail(*form, QStringLiteral("tAlBand_MappingIOData"), 153, 20);
        Field(rows, QStringLiteral("AlField_ID"), 12, 0, 28, data);
        Field(rows, QStringLiteral("AlField_Name"), 44, 0, 180, data, Qt::AlignLeft, true);
        Field(rows, QStringLiteral("AlField_Dest"), 228, 0, 168, data, Qt::AlignLeft, true);
        Field(rows, QStringLiteral("AlField_DelayTime"), 404, 0, 40, data);
        Field(rows, QStringLiteral("AlField_UpdateTime"), 448, 0, 72, data);
        Field(rows, QStringLiteral("AlField_ParalysisTime"), 524, 0, 72, data);
        Field(rows, QStringLiteral("AlField_TxCount"), 600, 0, 40, data, Qt::AlignHCenter);
        Field(rows, QStringLiteral("AlField_Input"), 644, 0, 144, data, Qt::AlignLeft, true);
        Field(rows, QStringLiteral("AlField_Inv"), 792, 0, 28, data);
        Field(rows, QStringLiteral("AlField_DestIO"), 820, 0, 280, data, Qt::AlignLeft, true);
        // The second table's title is a field inside this header band, not a title band of its
        // own, which is why the band is 176 high: the title stands at 72, the headings at 128 and
        // the rule at 168.
        auto& mapping = DetailHeader(*form, QStringLiteral("tAlBand_HeadingsMapping"), 173, 176);
        Field(mapping, QStringLiteral("AlField_HeadingMapping"), 16, 72, w - 48, Arial(21, true, true),
              Qt::AlignHCenter);
        Heading(mapping, 16, 128, QStringLiteral("#"));
        Heading(mapping, 44, 128, QStringLiteral("Name"));
        Heading(mapping, 228, 128, QStringLiteral("Destination "), QStringLiteral("Unit"));
        Heading(mapping, 400, 128, QStringLiteral("I/O "), QStringLiteral("Cnt"));
        const int repeaters[] = {432, 556, 680, 804, 928};
        for (int i = 0; i < 5; ++i)
            Heading(mapping, repeaters[i], 128, QStringLiteral("Repeater %1").arg(i + 1));
        Rule(mapping, 8, 168, w - 16);
        auto& repeaterRows = Detail(*form, QStringLiteral("tAlBand_MappingData"), 349, 21);
        // The repeated columns end in 1 because a text goes to the first field of its name only.
        // Called AlField_Name again, this column would stay empty and the first table would
        // receive its values.
        Field(repeaterRows, QStringLiteral("AlField_ID1"), 12, 0, 28, data);
        Field(repeaterRows, QStringLiteral("AlField_Name1"), 44, 0, 180, data, Qt::AlignLeft, true);
        Field(repeaterRows, QStringLiteral("AlField_Dest1"), 228, 0, 168, data, Qt::AlignLeft, true);
        // In this layout the I/O count belongs to the second table, so SetRepeaterRow fills it;
        // without repeaters the same name sits in the only table and SetMappingRowNoRepeaters
        // does.
        Field(repeaterRows, QStringLiteral("AlField_IOCount"), 400, 0, 28, data, Qt::AlignHCenter);
        for (int i = 0; i < 5; ++i)
            Field(repeaterRows, QStringLiteral("SF%1_AlField").arg(i + 1), repeaters[i], 0, 120, data, Qt::AlignLeft,
                  true);
        PageFooter(*form, QStringLiteral("tAlBand_Footer"), 370, 43, w);
    }
    Report(*form, QPageLayout::Landscape);
    return form;
}

// ---------------------------------------------------------------------------
// Generators

TReportGenerator::~TReportGenerator() = default;

// Must succeed before any setter has an effect. It can be called again for a fresh, empty form,
// which replaces the one before along with every text in it.
bool TReportGenerator::PrepareReport()
{
    // A name of blanks counts as no template. With a real name the outcome of the load is final: a
    // failure is returned and the built-in form is not used in its place.
    if (!FTemplateName.trimmed().isEmpty())
        return LoadReportTemplate(FTemplateName, Report, FForm);
    FForm = NewBuiltInForm();
    // Report points into the form, which owns it, so the two must be replaced together and the
    // pointer is of no use once the form is gone.
    Report = FindReport(*FForm);
    return Report != nullptr;
}

// The one way the generators' setters reach a field. Each call appends a value instead of
// replacing the last, so calling a row setter twice makes two rows. Without a prepared report, or
// after the preview has taken it, the text is dropped.
void TReportGenerator::Set(const QString& field, const QString& text) const
{
    if (Report)
        Report->SetFieldText(field, text);
}

void TReportGenerator::SetHeader(const QString& project, const QString& unit)
{
    // The leading space widens the gap to the label, which ends only 2 pixels before the field
    // begins.
    Set(QStringLiteral("AlField_Project"), QStringLiteral(" ") + project);
    Set(QStringLiteral("AlField_UnitName"), QStringLiteral(" ") + unit);
}

TForm_Preview* TReportGenerator::Preview()
{
    return ShowPreview(0);
}

// Gives the form away to the preview. The generator is empty afterwards: further setters do
// nothing and a second call returns null until PrepareReport has run again.
TForm_Preview* TReportGenerator::ShowPreview(int width)
{
    if (!FForm || !Report)
        return nullptr;
    // The reference stays valid through the move, since moving the unique_ptr changes the owner
    // and not the address of the form or its report. Clearing the pointer first keeps the setters
    // from writing into a form that is no longer ours.
    TAlReport& report = *Report;
    Report = nullptr;
    // The window keeps its own caption, "Preview" (the report form's is the
    // hidden form's).
    return ShowReportPreview(std::move(FForm), report, QString(), width);
}

void TStaticRep::SetTitle(const QString& text)
{
    Set(QStringLiteral("ReportTitle_AlField"), text);
}

// One call is one row. Both columns must get a value, even an empty one, because each field keeps
// its own list and a skipped value would shift the later ones up against the other column.
void TStaticRep::SetDetailRow(const QString& name, const QString& value)
{
    Set(QStringLiteral("DetailName_AlField"), name);
    Set(QStringLiteral("DetailValue_AlField"), value);
}

void TStaticRep::SetAinRow(const QString& name, const QString& update, const QString& sensitivity)
{
    Set(QStringLiteral("AinName_AlField"), name);
    Set(QStringLiteral("AinUpdate_AlField"), update);
    Set(QStringLiteral("AinSens_AlField"), sensitivity);
}

void TStaticRep::SetAotRow(const QString& name, const QString& resetTime)
{
    Set(QStringLiteral("AotName_AlField"), name);
    Set(QStringLiteral("AotDrop_AlField"), resetTime);
}

void TStaticRep::SetDinRow(const QString& name, const QString& update)
{
    Set(QStringLiteral("DinName_AlField"), name);
    Set(QStringLiteral("DinUpdate_AlField"), update);
}

void TStaticRep::SetDotRow(const QString& name, const QString& resetTime)
{
    Set(QStringLiteral("DotName_AlField"), name);
    Set(QStringLiteral("DotDrop_AlField"), resetTime);
}

void TStaticRep::SetDioRow(const QString& name, const QString& update, const QString& resetTime)
{
    Set(QStringLiteral("DioName_AlField"), name);
    Set(QStringLiteral("DioUpdate_AlField"), update);
    Set(QStringLiteral("DioDrop_AlField"), resetTime);
}

// The order of the parameters is that of the printed columns from left to right. All six are
// strings, so a swapped pair compiles and prints under the wrong heading.
void TStaticRep::SetPinCountRow(const QString& name, const QString& update, const QString& divider,
                                const QString& fastPin, const QString& shaftEncoder, const QString& sensitivity)
{
    Set(QStringLiteral("PinCntName_AlField"), name);
    Set(QStringLiteral("PinCntUpdate_AlField"), update);
    Set(QStringLiteral("PinCntDiv10_AlField"), divider);
    Set(QStringLiteral("PinCntFast_AlField"), fastPin);
    Set(QStringLiteral("PinCntShaft_AlField"), shaftEncoder);
    Set(QStringLiteral("PinCntSens_AlField"), sensitivity);
}

void TStaticRep::SetPinRateRow(const QString& name, const QString& update, const QString& sensitivity)
{
    Set(QStringLiteral("PinRateName_AlField"), name);
    Set(QStringLiteral("PinRateUpdate_AlField"), update);
    Set(QStringLiteral("PinRateSens_AlField"), sensitivity);
}

void TStaticRep::SetPotRow(const QString& name, const QString& enabled)
{
    Set(QStringLiteral("PotName_AlField"), name);
    Set(QStringLiteral("PotEnable_AlField"), enabled);
}

// Takes high before low, like SetSetpointRow, and fills the units column with a percent sign.
void TStaticRep::SetSetpointPercentRow(const QString& name, const QString& update, const QString& high,
                                       const QString& low)
{
    SetSetpointRow(name, update, high, low, QStringLiteral("%"));
}

// High comes before low here although the form prints the low setpoint to the left of the high
// one; the field names, not the order of the calls, decide the column.
void TStaticRep::SetSetpointRow(const QString& name, const QString& update, const QString& high, const QString& low,
                                const QString& units)
{
    Set(QStringLiteral("SetName_AlField"), name);
    Set(QStringLiteral("SetUpdate_AlField"), update);
    Set(QStringLiteral("SetHigh_AlField"), high);
    Set(QStringLiteral("SetLow_AlField"), low);
    Set(QStringLiteral("AlField_Units"), units);
}

void TMappingRep::SetHeading(const QString& text)
{
    Set(QStringLiteral("Heading_AlField"), text);
}

// Fills one row of the mapping table; the five repeaters go to SF1 to SF5 in array order, and
// unused ones are passed as empty strings to keep the columns level.
void TMappingRep::SetRowFields(const QString& type, const QString& input, const QString& inverse, const QString& unit,
                               const QString& output, const std::array<QString, 5>& repeaters)
{
    Set(QStringLiteral("Type_AlField"), type);
    Set(QStringLiteral("Orig_AlField"), input);
    Set(QStringLiteral("Inv_AlField"), inverse);
    Set(QStringLiteral("Dest_AlField"), unit);
    Set(QStringLiteral("DestIO_AlField"), output);
    for (int i = 0; i < 5; ++i)
        Set(QStringLiteral("SF%1_AlField").arg(i + 1), repeaters[std::size_t(i)]);
}

// Only the layout without repeaters has this field. The other has one heading per table, set by
// SetHeadingIO and SetHeadingMapping, and there this text goes nowhere.
void TMappingBlockRep::SetHeading(const QString& text)
{
    Set(QStringLiteral("AlField_Heading"), text);
}

void TMappingBlockRep::SetHeadingIO(const QString& text)
{
    Set(QStringLiteral("AlField_HeadingIO"), text);
}

void TMappingBlockRep::SetHeadingMapping(const QString& text)
{
    Set(QStringLiteral("AlField_HeadingMapping"), text);
}

// Adds a row to the first table of the layout with repeaters. Inputs and outputs follow in rows of
// their own, so a call may leave either the left or the right half empty, but each column still
// gets its value.
void TMappingBlockRep::SetMappingRow(const QString& number, const QString& name, const QString& unit,
                                     const QString& delay, const QString& update, const QString& paralysis,
                                     const QString& txCount, const QString& input, const QString& invert,
                                     const QString& output)
{
    Set(QStringLiteral("AlField_ID"), number);
    Set(QStringLiteral("AlField_Name"), name);
    Set(QStringLiteral("AlField_Dest"), unit);
    Set(QStringLiteral("AlField_DelayTime"), delay);
    Set(QStringLiteral("AlField_UpdateTime"), update);
    Set(QStringLiteral("AlField_ParalysisTime"), paralysis);
    Set(QStringLiteral("AlField_TxCount"), txCount);
    Set(QStringLiteral("AlField_Input"), input);
    Set(QStringLiteral("AlField_Inv"), invert);
    Set(QStringLiteral("AlField_DestIO"), output);
}

// Adds a row to the second table. It is counted apart from the first, so the two may have
// different numbers of rows; the number and name are repeated so that a reader can match them.
void TMappingBlockRep::SetRepeaterRow(const QString& number, const QString& name, const QString& unit,
                                      const QString& ioCount, const std::array<QString, 5>& repeaters)
{
    Set(QStringLiteral("AlField_ID1"), number);
    Set(QStringLiteral("AlField_Name1"), name);
    Set(QStringLiteral("AlField_Dest1"), unit);
    Set(QStringLiteral("AlField_IOCount"), ioCount);
    for (int i = 0; i < 5; ++i)
        Set(QStringLiteral("SF%1_AlField").arg(i + 1), repeaters[std::size_t(i)]);
}

// The counterpart of SetMappingRow for the single table: it has no number column and carries the
// I/O count in the same row.
void TMappingBlockRep::SetMappingRowNoRepeaters(const QString& name, const QString& unit, const QString& ioCount,
                                                const QString& delay, const QString& update, const QString& paralysis,
                                                const QString& txCount, const QString& input, const QString& invert,
                                                const QString& output)
{
    Set(QStringLiteral("AlField_Name"), name);
    Set(QStringLiteral("AlField_Dest"), unit);
    Set(QStringLiteral("AlField_IOCount"), ioCount);
    Set(QStringLiteral("AlField_DelayTime"), delay);
    Set(QStringLiteral("AlField_UpdateTime"), update);
    Set(QStringLiteral("AlField_ParalysisTime"), paralysis);
    Set(QStringLiteral("AlField_TxCount"), txCount);
    Set(QStringLiteral("AlField_Input"), input);
    Set(QStringLiteral("AlField_Inv"), invert);
    Set(QStringLiteral("AlField_DestIO"), output);
}

// Gives the page header band's width, 1138 with repeaters and 1123 without, or -1 when there is no
// form or no such band. It depends on the form still being held here, so it works only between
// PrepareReport and the preview.
int TMappingBlockRep::ReportWidth() const
{
    if (!FForm)
        return -1;
    for (const auto& component : FForm->Components())
        if (component->Name == QStringLiteral("tAlBand_Header"))
            if (auto* band = dynamic_cast<tAlBand*>(component.get()))
                return band->Width;
    return -1;
}

TForm_Preview* TMappingBlockRep::Preview()
{
    // The width has to be read first, because ShowPreview gives the form away and ReportWidth
    // would then return -1.
    const int width = ReportWidth();
    // The window is made wider than the report by a scaled 50 pixels. Where no width is known, 0
    // is passed, as the plain preview does.
    TForm_Preview* preview = ShowPreview(width > 0 ? width + ScalePixels(50) : 0);
    if (!preview)
        return nullptr;
    // The widened window is fitted to the main window's monitor, so that
    // none of it lies off the screen.
    IMainWindow* window = TheMainWindow();
    const QWidget* owner = window ? window->Widget() : nullptr;
    // Without a main window, or with one that is on no screen, the preview's own screen is used.
    FitFormToMonitor(preview, owner && owner->screen() ? owner->screen() : preview->screen());
    return preview;
}

// ---------------------------------------------------------------------------
// The units' report seams

namespace {
// Lets callers fill the unit summary through either interface; both end in the same generator, so
// rows from one and titles from the other land on one form. Prepare has to come first and Show
// last.
class TUnitSummaryReport : public IUnitReport, public ILegacyStaticReport
{
public:
    bool Prepare() override { return Rep.PrepareReport(); }
    void SetHeading(const QString& project, const QString& unit) override { Rep.SetHeader(project, unit); }
    void SetTitle(const QString& title) override { Rep.SetTitle(title); }
    void AddDetailRow(const QString& label, const QString& value) override { Rep.SetDetailRow(label, value); }
    // Reaches fields that have no setter of their own, such as the section titles that are fields.
    // The check is needed here because this goes past the generator's Set.
    void SetField(const QString& name, const QString& value) override
    {
        if (Rep.Report)
            Rep.Report->SetFieldText(name, value);
    }
    void Show() override { Rep.Preview(); }

    void SetAinRow(const QString& name, const QString& update, const QString& sensitivity) override
    {
        Rep.SetAinRow(name, update, sensitivity);
    }
    void SetAotRow(const QString& name, const QString& reset) override { Rep.SetAotRow(name, reset); }
    void SetDinRow(const QString& name, const QString& update) override { Rep.SetDinRow(name, update); }
    void SetDotRow(const QString& name, const QString& reset) override { Rep.SetDotRow(name, reset); }
    void SetDioRow(const QString& name, const QString& update, const QString& reset) override
    {
        Rep.SetDioRow(name, update, reset);
    }
    // The interface lists the values from the right-hand column to the left, the generator from
    // left to right, so the last four are turned round on the way. All are strings, and the
    // compiler would not notice a mistake.
    void SetPinCountRow(const QString& name, const QString& update, const QString& sensitivity,
                        const QString& shaftEncoder, const QString& fastPin, const QString& divider) override
    {
        Rep.SetPinCountRow(name, update, divider, fastPin, shaftEncoder, sensitivity);
    }
    void SetPinRateRow(const QString& name, const QString& update, const QString& sensitivity) override
    {
        Rep.SetPinRateRow(name, update, sensitivity);
    }
    void SetPotRow(const QString& name, const QString& enabled) override { Rep.SetPotRow(name, enabled); }
    void SetSetpointRow(const QString& name, const QString& update, const QString& high, const QString& low,
                        const QString& units) override
    {
        Rep.SetSetpointRow(name, update, high, low, units);
    }

    TStaticRep Rep;
};

// The same adapter for the mapping table. The names cross over: SetHeading here means project and
// unit, while the title goes to the generator's SetHeading.
class TUnitMappingReport : public IUnitReport, public ILegacyMappingReport
{
public:
    bool Prepare() override { return Rep.PrepareReport(); }
    void SetHeading(const QString& project, const QString& unit) override { Rep.SetHeader(project, unit); }
    void SetTitle(const QString& title) override { Rep.SetHeading(title); }
    // The mapping form has no list of name and value rows, so these are dropped.
    void AddDetailRow(const QString&, const QString&) override {}
    void SetField(const QString& name, const QString& value) override
    {
        if (Rep.Report)
            Rep.Report->SetFieldText(name, value);
    }
    void Show() override { Rep.Preview(); }
    void SetRowFields(const TMappingReportRow& row) override
    {
        Rep.SetRowFields(row.Type, row.SourceIO, row.Invert, row.Destination, row.DestinationIO, row.Repeaters);
    }

    TMappingRep Rep;
};

// The model's mapping row: number, name, destination, transmit count,
// paralysis, update and delay times, I/O count, then with repeaters the
// five repeaters.
class T720RMTReport : public I720RMTMappingReport
{
public:
    // The generator takes the opposite flag, without repeaters, hence the negation here and again
    // in WithRepeaters.
    explicit T720RMTReport(bool withRepeaters) : Rep(!withRepeaters) {}
    bool Prepare() override { return Rep.PrepareReport(); }
    void SetProjectAndUnit(const QString& project, const QString& unit) override { Rep.SetHeader(project, unit); }
    bool WithRepeaters() const override { return !Rep.WithoutRepeaters; }
    void Show() override { Rep.Preview(); }
    void SetHeading(const QString& title, const QString& subTitle) override
    {
        // The single table has one heading, so the subtitle is used only where there is a second
        // table to carry it.
        if (Rep.WithoutRepeaters)
            Rep.SetHeading(title);
        else {
            Rep.SetHeadingIO(title);
            Rep.SetHeadingMapping(subTitle);
        }
    }
    // Starts a mapping in the table. Its input, inversion and output are left empty and follow
    // through AddSourceRow: a mapping with two sources makes three rows, the first with the name
    // and the next two with one source each.
    void AddMappingRow(const QStringList& fields) override
    {
        // A list that is too short gives empty texts, so a row of only the first eight fields
        // prints blank repeaters instead of reading past the end.
        auto at = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
        if (Rep.WithoutRepeaters) {
            // The model counts upwards from transmit count to delay while the setter starts with
            // the delay, so the indexes 6, 5, 4, 3 run backwards.
            Rep.SetMappingRowNoRepeaters(at(1), at(2), at(7), at(6), at(5), at(4), at(3), QString(), QString(),
                                         QString());
            return;
        }
        Rep.SetMappingRow(at(0), at(1), at(2), at(6), at(5), at(4), at(3), QString(), QString(), QString());
        // Called once per mapping and not for its sources, so the second table has one row for
        // each mapping however many rows it takes in the first.
        Rep.SetRepeaterRow(at(0), at(1), at(2), at(7), {at(8), at(9), at(10), at(11), at(12)});
    }
    void AddSourceRow(const QString& caption, const QString& invert, const QString& destination) override
    {
        // The seven empty texts fill the columns from name to transmit count. They are needed,
        // since without them the next mapping's name would move up beside this source.
        if (Rep.WithoutRepeaters)
            Rep.SetMappingRowNoRepeaters(QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                                         caption, invert, destination);
        else
            Rep.SetMappingRow(QString(), QString(), QString(), QString(), QString(), QString(), QString(), caption,
                              invert, destination);
    }

    TMappingBlockRep Rep;
};
} // namespace

// Makes the reports available to the unit and 720 forms, which create them through factories and
// see only the interfaces.
void RegisterReportServices(TServiceScope& services)
{
    // The factories are installed as a whole set, so the current set is copied, only the report
    // entries are changed and the rest goes back as it was. Starting from an empty set would wipe
    // out entries installed earlier.
    TUnitForms unitForms = UnitFormsSeam().Get();
    unitForms.CreateUnitReport = []() -> std::unique_ptr<IUnitReport> {
        return std::make_unique<TUnitSummaryReport>();
    };
    unitForms.CreateMappingReport = []() -> std::unique_ptr<IUnitReport> {
        return std::make_unique<TUnitMappingReport>();
    };
    services.Install(UnitFormsSeam(), unitForms);
    T720RMForms r720 = R720FormsSeam().Get();
    r720.CreateMappingReport = []() -> std::unique_ptr<I720RMTMappingReport> {
        // Asked when a report is created, not when the factory is installed, so the main window
        // need not exist yet and a later change of its repeater support is followed.
        IMainWindow* window = TheMainWindow();
        // Without a main window the layout with repeaters is chosen.
        return std::make_unique<T720RMTReport>(window ? window->RepeaterSupport() : true);
    };
    services.Install(R720FormsSeam(), r720);
}
