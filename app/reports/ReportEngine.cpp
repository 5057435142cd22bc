/*
 * Lays out a form's bands and controls and records them as a list of QPicture pages. A caller
 * fills the fields row by row with SetFieldText, then calls PrintToPages, which sets up the one
 * shared printer object and lets TRun sort the bands by Top, list them by type and flow them down
 * the page. The controls fetch that same printer and paint on its Canvas, which opens a page when
 * none is open. The fields carry the row position themselves, so a detail band repeats until none
 * of its controls has a further row.
 */
#include "app/reports/ReportEngine.h"

#include "foundation/services/Prompt.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
QString& EmptyValueText()
{
    static QString text = QStringLiteral("~");
    return text;
}

// Nearest integer, ties to the even neighbour.
int RoundEven(double value)
{
    // nearbyint follows the current floating-point rounding mode, whose default is ties to even;
    // 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

// Right wins over centre, and anything else counts as left. The text starts at the top of its
// rectangle whatever vertical alignment is set.
int TextFlags(const TAlControl& control)
{
    int flags = Qt::TextExpandTabs;
    if (control.Alignment & Qt::AlignRight)
        flags |= Qt::AlignRight;
    else if (control.Alignment & Qt::AlignHCenter)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    flags |= Qt::AlignTop;
    if (control.WordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}
} // namespace

QString ReportEmptyValueText()
{
    return EmptyValueText();
}

void SetReportEmptyValueText(const QString& text)
{
    EmptyValueText() = text;
}

QSize PaperSizeMM(tPapersize paper)
{
    switch (paper) {
    case tPapersize::alr_A4:
        return {210, 297};
    case tPapersize::alr_A5:
        return {148, 210};
    case tPapersize::alr_Legal:
        return {215, 355};
    case tPapersize::alr_Letter:
        return {215, 279};
    }
    return {210, 297};
}

// Adding 0.5 before rounding to even takes a fraction up: 10.2 becomes 10.7 and gives 11. A whole
// result lands on a tie and goes to the even neighbour, so 10 stays 10 while 11 becomes 12. Band
// and control positions all pass through here, so a change shifts whole layouts.
int ReportScale(double value, int pixelsPerInch, int screenPixelsPerInch)
{
    return RoundEven(value * pixelsPerInch / screenPixelsPerInch + 0.5);
}

// ---------------------------------------------------------------------------
// The printer object

TAlPrinter::TAlPrinter() : Pages(&FOwnPages)
{
    UpdateMetrics();
}

TAlPrinter::~TAlPrinter()
{
    ClosePage();
}

// Must run again after PaperKind, Orientation or PixelsPerInch changes, since the page size is
// stored and not computed on demand. A4 portrait at 96 pixels per inch gives 794 by 1123 pixels.
void TAlPrinter::UpdateMetrics()
{
    QSize mm = PaperSizeMM(PaperKind);
    if (Orientation == QPageLayout::Landscape)
        mm.transpose();
    PageWidthPx = RoundEven(mm.width() * PixelsPerInch / 25.4);
    PageHeightPx = RoundEven(mm.height() * PixelsPerInch / 25.4);
}

void TAlPrinter::BeginDoc()
{
    // The painter draws on the last picture in the list, so it has to end before the list is
    // cleared and that picture destroyed.
    ClosePage();
    Pages->Pages.clear();
}

// Does nothing harmful when no page is open, so BeginDoc, NewPage, EndDoc and the destructor can
// call it without checking. A painter must end before its picture is destroyed.
void TAlPrinter::ClosePage()
{
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    }
    FCurrentPage = nullptr;
}

void TAlPrinter::NewPage()
{
    ClosePage();
    auto page = std::make_unique<QPicture>();
    page->setBoundingRect(QRect(0, 0, PageWidthPx, PageHeightPx));
    // The raw pointer stays valid when the list grows, because the list holds unique pointers and
    // moving those leaves the picture where it is.
    FCurrentPage = page.get();
    Pages->Pages.push_back(std::move(page));
    FPainter = std::make_unique<QPainter>(FCurrentPage);
}

// Opens the first page on demand, so a run need not call NewPage before it draws. The reference is
// good only until the next NewPage, ClosePage or EndDoc, which replace or free the painter.
QPainter& TAlPrinter::Canvas()
{
    if (!FCurrentPage)
        NewPage();
    return *FPainter;
}

void TAlPrinter::EndDoc()
{
    ClosePage();
    // A QPicture's bounding rectangle grows to what was drawn: give every
    // page the run's page size back.
    for (auto& page : Pages->Pages)
        page->setBoundingRect(QRect(0, 0, PageWidthPx, PageHeightPx));
}

void TAlPrinter::SetOrientation(QPageLayout::Orientation orientation)
{
    Orientation = orientation;
    UpdateMetrics();
}

void TAlPrinter::Record(const QRect& rect, const QString& text, const QString& control, const QColor& fill)
{
    if (Trace)
        Trace->push_back({PageNumber(), rect, text, control, fill});
}

namespace {
std::unique_ptr<TAlPrinter>& PrinterHolder()
{
    static std::unique_ptr<TAlPrinter> printer;
    return printer;
}
} // namespace

TAlPrinter& GetAlPrinter()
{
    auto& printer = PrinterHolder();
    if (!printer)
        printer = std::make_unique<TAlPrinter>();
    return *printer;
}

// References from GetAlPrinter dangle after this. The next call builds a printer with default
// settings, so a Trace or resolution set on the old one is gone.
void FreeAlPrinter()
{
    PrinterHolder().reset();
}

// ---------------------------------------------------------------------------
// Controls

TAlComponent::~TAlComponent() = default;

// A null parent fails the cast just as a wrong type does, so a control cannot exist without a band
// and Band() can be used unchecked.
TAlControl::TAlControl(TAlComponent* parent) : FBand(dynamic_cast<tAlBand*>(parent))
{
    if (!FBand)
        throw EReportPlacement(QStringLiteral("This component must be placed on a tAlBand."));
    Font = QFont(QStringLiteral("Arial"));
    Font.setPixelSize(11);
}

void TAlControl::Print(const QRect& rect)
{
    if (Visible)
        PrintTo(rect, GetPrintText());
}

TAlLabel::TAlLabel(TAlComponent* parent) : TAlControl(parent)
{
    AutoSize = true;
}

void TAlLabel::PrintTo(const QRect& rect, const QString& text)
{
    TAlPrinter& printer = GetAlPrinter();
    QPainter& canvas = printer.Canvas();
    if (!Transparent)
        canvas.fillRect(rect, Color);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(Qt::black);
    canvas.setFont(Font);
    canvas.drawText(rect, TextFlags(*this), text);
    printer.Record(rect, text, Name);
}

QRect TAlLabel::FitPrintRect(const QRect& rect) const
{
    QString text = GetPrintText();
    // Empty text is measured as one space, so an auto-sized label without a value still keeps the
    // height of a line.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    QFontMetrics metrics(Font);
    int flags = Qt::TextExpandTabs | (WordWrap ? Qt::TextWordWrap : 0);
    QRect measured = metrics.boundingRect(QRect(0, 0, rect.width(), rect.height()), flags, text);
    int left = rect.x();
    // A right-aligned label keeps its right edge while it shrinks or grows: in a box at x 100 with
    // width 80, a text 30 wide starts at 150.
    if (Alignment & Qt::AlignRight)
        left = rect.x() + rect.width() - measured.width();
    return QRect(left, rect.y(), measured.width(), measured.height());
}

TAlField::TAlField(TAlComponent* parent) : TAlLabel(parent) {}

void TAlField::ClearValues()
{
    Values.clear();
    RowIndex = 0;
}

// A field whose name ends in underscores mirrors the field named without them: "Total_" and
// "Total__" both read "Total". The stripped name has no trailing underscore left, so the base has
// no base of its own and the recursion in GetPrintText and PeekNextText ends after one step. A
// name made of underscores alone has no base.
const TAlField* TAlField::MirrorBase() const
{
    QString base = Name;
    while (base.endsWith(QLatin1Char('_')))
        base.chop(1);
    if (base.size() == Name.size() || base.isEmpty())
        return nullptr;
    const TAlField* field = Band().Form().FindField(base);
    return field == this ? nullptr : field;
}

// Own values come first, then those of the mirrored field, then the empty-value text. A list that
// has run out prints the empty-value text while longer lists in the same band go on; a single
// value repeats on every row.
QString TAlField::GetPrintText() const
{
    if (!Values.isEmpty()) {
        if (RowIndex < Values.size())
            return Values.at(RowIndex);
        if (Values.size() == 1)
            return Values.first();
        return ReportEmptyValueText();
    }
    if (const TAlField* base = MirrorBase())
        return base->GetPrintText();
    return ReportEmptyValueText();
}

// Moves to the next row as well as reporting it, so call it once per printed row. With three
// values it returns true, true, false. RowIndex then stops at the size of the list, one past the
// last value. Fields with fewer than two values neither move nor keep the band going.
bool TAlField::HasMoreRows()
{
    if (Values.size() < 2)
        return false;
    if (RowIndex < Values.size())
        ++RowIndex;
    return RowIndex < Values.size();
}

// Looks one row ahead without moving, so it has to be called before HasMoreRows advances the row.
// After the last of several values it returns the empty-value text, which lets GroupChanged see
// the end of the data as a change.
QString TAlField::PeekNextText() const
{
    if (!Values.isEmpty()) {
        if (RowIndex + 1 < Values.size())
            return Values.at(RowIndex + 1);
        if (Values.size() == 1)
            return Values.first();
        return ReportEmptyValueText();
    }
    if (const TAlField* base = MirrorBase())
        return base->PeekNextText();
    return Caption;
}

TAlSysField::TAlSysField(TAlComponent* parent) : TAlLabel(parent)
{
    SetDataType(tAlSysDataType::alr_Time);
}

void TAlSysField::SetDataType(tAlSysDataType type)
{
    FDataType = type;
    switch (type) {
    case tAlSysDataType::alr_Time:
        Caption = QStringLiteral("#hh:mm:ss#");
        break;
    case tAlSysDataType::alr_Date:
        Caption = QStringLiteral("#tt.mm.jjjj#");
        break;
    case tAlSysDataType::alr_DateTime:
        Caption = QStringLiteral("#tt.mm.jjjj hh:mm:ss#");
        break;
    case tAlSysDataType::alr_PageNum:
        Caption = QStringLiteral("#Page#");
        break;
    case tAlSysDataType::alr_Counter:
        Caption = QStringLiteral("#Counter#");
        break;
    case tAlSysDataType::alr_Count:
        Caption = QStringLiteral("#Count#");
        break;
    case tAlSysDataType::alr_FormName:
        Caption = QStringLiteral("#") + Band().Form().Name + QStringLiteral("#");
        break;
    }
}

QString TAlSysField::GetPrintText() const
{
    // The user's own date and time form (numbers have the program's).
    const QLocale locale = QLocale::system();
    QDateTime now = QDateTime::currentDateTime();
    switch (FDataType) {
    case tAlSysDataType::alr_Time:
        return locale.toString(now.time(), QLocale::LongFormat);
    case tAlSysDataType::alr_Date:
        return locale.toString(now.date(), QLocale::ShortFormat);
    case tAlSysDataType::alr_DateTime: {
        QString text = locale.toString(now.date(), QLocale::ShortFormat);
        // A time of exactly midnight is left out, and only the date is printed.
        if (now.time() != QTime(0, 0))
            text += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
        return text;
    }
    case tAlSysDataType::alr_PageNum:
        return QString::number(GetAlPrinter().PageNumber());
    case tAlSysDataType::alr_Counter:
        return QString::number(Counter + 1);
    case tAlSysDataType::alr_Count:
        return QStringLiteral("E");
    case tAlSysDataType::alr_FormName:
        return Band().Form().Name;
    }
    return Caption;
}

// Counts the printed rows for the counter field but never asks for another one, so a system field
// alone cannot make a detail band repeat.
bool TAlSysField::HasMoreRows()
{
    ++Counter;
    return false;
}

TAlShape::TAlShape(TAlComponent* parent) : TAlControl(parent)
{
    Width = 65;
    Height = 65;
}

void TAlShape::PrintTo(const QRect& rect, const QString&)
{
    TAlPrinter& printer = GetAlPrinter();
    QPainter& canvas = printer.Canvas();
    QPen pen = Pen;
    // Qt treats a pen of width 0 as a hairline that ignores scaling; width 1 lets the line grow
    // with the page when it is zoomed or printed.
    if (pen.width() < 1)
        pen.setWidth(1);
    canvas.setPen(pen);
    canvas.setBrush(Brush);
    int w = rect.width();
    int h = rect.height();
    int s = std::min(w, h);
    QRect figure = rect;
    bool square =
        Shape == TAlShapeType::stSquare || Shape == TAlShapeType::stRoundSquare || Shape == TAlShapeType::stCircle;
    // The square kinds use the shorter side and sit centred in the rectangle: 65 by 41 gives a 41
    // square moved 12 to the right.
    if (square)
        figure = QRect(rect.left() + (w - s) / 2, rect.top() + (h - s) / 2, s, s);
    switch (Shape) {
    case TAlShapeType::stRectangle:
    case TAlShapeType::stSquare:
        // Qt draws an outline one pixel beyond the rectangle's width and height, hence the -1
        // adjustments. A figure one pixel thick would collapse under that, so it is drawn as a
        // line instead: width 100 and height 1 runs from left to left + 99.
        if (figure.width() > 1 && figure.height() > 1)
            canvas.drawRect(figure.adjusted(0, 0, -1, -1));
        else if (figure.width() > 1)
            canvas.drawLine(figure.topLeft(), QPoint(figure.left() + figure.width() - 1, figure.top()));
        else
            canvas.drawLine(figure.topLeft(), QPoint(figure.left(), figure.top() + std::max(0, figure.height() - 1)));
        break;
    case TAlShapeType::stRoundRect:
    case TAlShapeType::stRoundSquare:
        canvas.drawRoundedRect(figure.adjusted(0, 0, -1, -1), s / 8.0, s / 8.0);
        break;
    case TAlShapeType::stEllipse:
    case TAlShapeType::stCircle:
        canvas.drawEllipse(figure.adjusted(0, 0, -1, -1));
        break;
    }
    printer.Record(figure, figure.height() > 1 && figure.width() > 1 ? QStringLiteral("rect") : QStringLiteral("line"),
                   Name);
}

tAlImage::tAlImage(TAlComponent* parent) : TAlControl(parent)
{
    Width = 100;
    Height = 100;
}

void tAlImage::SetPicture(const QImage& picture)
{
    FPicture = picture;
    FitToPicture();
}

void tAlImage::SetAutosize(bool autosize)
{
    FAutosize = autosize;
    FitToPicture();
}

void tAlImage::FitToPicture()
{
    if (FAutosize && !FPicture.isNull()) {
        Width = FPicture.width();
        Height = FPicture.height();
    }
}

void tAlImage::PrintTo(const QRect& rect, const QString&)
{
    TAlPrinter& printer = GetAlPrinter();
    QPainter& canvas = printer.Canvas();
    if (FPicture.isNull()) {
        canvas.setPen(PlaceholderPen);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
        printer.Record(rect, QStringLiteral("placeholder"), Name);
        return;
    }
    // Stretching fills the control with the whole picture. Otherwise the picture is first laid on
    // a transparent image of the control's unscaled size, which crops what sticks out, and that
    // image is scaled to the page. A picture 60 wide centred in a control 100 wide starts at 20,
    // and one 140 wide starts at -20 and loses 20 on each side.
    if (Stretch) {
        canvas.drawImage(rect, FPicture);
    } else {
        // The picture at its own size on an image of the control's size.
        QImage own(std::max(1, Width), std::max(1, Height), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
        QPainter painter(&own);
        const QPoint at = Center ? QPoint((Width - FPicture.width()) / 2, (Height - FPicture.height()) / 2) : QPoint();
        painter.drawImage(at, FPicture);
        painter.end();
        canvas.drawImage(rect, own);
    }
    printer.Record(rect, QStringLiteral("image"), Name);
}

// Sets both directions of the link, because PrintBand finds the link through the band's DetailLink
// and not through this object.
void TAlDetailLink::SetGroupBand(tAlBand* band)
{
    FGroupBand = band;
    if (band)
        band->DetailLink = this;
}

// BeforeRow compares the current value with the remembered one and stores it; AfterRow only
// compares the remembered value with the next row's. For the rows A, A, B, BeforeRow reports a
// change at the first and third row, and AfterRow after the second and, as the data ends, after
// the third. The first nonempty value counts as a change because nothing is remembered yet.
bool TAlDetailLink::GroupChanged(TMode mode)
{
    if (!DataSource)
        return false;
    if (mode == BeforeRow) {
        QString value = DataSource->GetPrintText();
        bool changed = LastGroupValue.isEmpty() || LastGroupValue != value;
        LastGroupValue = value;
        return changed;
    }
    if (LastGroupValue.isEmpty())
        return false;
    return LastGroupValue != DataSource->PeekNextText();
}

// ---------------------------------------------------------------------------
// Bands, report and form

void tAlBand::ControlAdded()
{
    // A new control may be a field, so the name index has to be rebuilt at the next FindField.
    FForm->InvalidateFieldIndex();
}

tAlBand::tAlBand(TAlComponent* parent) : FForm(dynamic_cast<TAlReportForm*>(parent))
{
    if (!FForm)
        throw EReportPlacement(QStringLiteral("This component must be placed on a tForm."));
}

TAlReportForm::TAlReportForm(const QString& name, int width) : Width(width)
{
    Name = name;
}

TAlReportForm::~TAlReportForm() = default;

tAlBand& TAlReportForm::AddBand(const QString& name, tAlBandType type, int top, int height)
{
    auto band = std::make_unique<tAlBand>(this);
    band->Name = name;
    band->BandType = type;
    band->Top = top;
    band->Height = height;
    // The form owns the band. The reference survives later additions, since only the unique
    // pointers move when the list grows.
    tAlBand& result = *band;
    FComponents.push_back(std::move(band));
    return result;
}

TAlReport& TAlReportForm::AddReport(const QString& name)
{
    auto report = std::make_unique<TAlReport>(*this);
    report->Name = name;
    TAlReport& result = *report;
    FComponents.push_back(std::move(report));
    return result;
}

TAlDetailLink& TAlReportForm::AddDetailLink(const QString& name)
{
    auto link = std::make_unique<TAlDetailLink>();
    link->Name = name;
    TAlDetailLink& result = *link;
    FComponents.push_back(std::move(link));
    return result;
}

// Names are compared without regard to case. The index is rebuilt only when it is marked invalid,
// which keeps repeated SetFieldText calls from walking all bands each time.
TAlField* TAlReportForm::FindField(const QString& name) const
{
    if (!FFieldIndexValid) {
        // Inserted from the last, so the first of a name in component
        // order wins.
        FFieldIndex.clear();
        std::vector<TAlField*> fields = Fields();
        for (auto it = fields.rbegin(); it != fields.rend(); ++it)
            FFieldIndex.insert((*it)->Name.toLower(), *it);
        FFieldIndexValid = true;
    }
    return FFieldIndex.value(name.toLower(), nullptr);
}

std::vector<TAlField*> TAlReportForm::Fields() const
{
    std::vector<TAlField*> fields;
    for (const auto& component : FComponents)
        if (auto* band = dynamic_cast<tAlBand*>(component.get()))
            for (const auto& control : band->Controls())
                if (auto* field = dynamic_cast<TAlField*>(control.get()))
                    fields.push_back(field);
    return fields;
}

// With several reports on a form, the last one added is returned; null when there is none.
TAlReport* FindReport(const TAlReportForm& form)
{
    TAlReport* found = nullptr;
    for (const auto& component : form.Components())
        if (auto* report = dynamic_cast<TAlReport*>(component.get()))
            found = report;
    return found;
}

TAlReport::TAlReport(TAlReportForm& form) : FForm(&form) {}

void TAlReport::SetLeftMarginMM(int mm)
{
    // A value outside the paper is ignored and the old margin stays. A4 accepts 0 to 209, so set
    // Papersize before the margins.
    if (mm >= 0 && mm < PaperSizeMM(Papersize).width())
        FLeftMarginMM = mm;
}

void TAlReport::SetRightMarginMM(int mm)
{
    if (mm >= 0 && mm < PaperSizeMM(Papersize).width())
        FRightMarginMM = mm;
}

void TAlReport::SetFieldText(const QString& name, const QString& text)
{
    // Each call appends one more row to the field instead of replacing its text. A name that no
    // field has is ignored.
    if (TAlField* field = FForm->FindField(name))
        field->Values.append(text);
}

void TAlReport::ResetFields()
{
    for (TAlField* field : FForm->Fields())
        field->FirstRow();
}

// One run of the report: the band lists and the running position.
struct TAlReport::TRun
{
    TAlReport& Report;
    TAlPrinter& Printer;
    std::vector<tAlBand*> Titles, PageHeaders, DetailHeaders, Details, DetailFooters, PageFooters, ReportFooters;
    // Larger than a usable page height, so the first band overflows at once and PrintBand starts
    // the first page.
    int CurrentY = 99999;
    int UsableHeight = 0;
    bool FirstPage = true;
    // A page was started and its footers are not printed yet.
    bool PageOpen = false;
    int LeftMargin = 0;
    int RightMargin = 0;

    int Scale(int value) const { return ReportScale(value, Printer.PixelsPerInch); }

    void PrintAllBands()
    {
        std::vector<tAlBand*> bands;
        for (const auto& component : Report.Form().Components())
            if (auto* band = dynamic_cast<tAlBand*>(component.get())) {
                // An insertion sort by Top: the bands print in their order on the form, not in the
                // order they were added. Bands with an equal Top keep the order in which they were
                // added.
                auto at = std::find_if(bands.begin(), bands.end(), [&](tAlBand* b) { return b->Top > band->Top; });
                bands.insert(at, band);
            }
        int g = 0;
        tAlBandType previous = tAlBandType::alr_Title;
        bool first = true;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            tAlBand* band = bands[i];
            int p = int(i) + 1;
            switch (band->BandType) {
            case tAlBandType::alr_Title:
                Titles.push_back(band);
                break;
            case tAlBandType::alr_PageHeader:
                PageHeaders.push_back(band);
                break;
            case tAlBandType::alr_DetailHeader:
                // Tags tie a detail band to its header and footer, using the header's position
                // counted from 1. If a header is second, the detail right after it gets tag 2, and
                // so does a footer right after that detail. A band of another type in between
                // breaks the tie, and tag 0 means not tied.
                band->Tag = p;
                g = p;
                DetailHeaders.push_back(band);
                break;
            case tAlBandType::alr_Detail:
                if (!first && previous == tAlBandType::alr_DetailHeader)
                    band->Tag = g;
                else
                    g = p;
                Details.push_back(band);
                break;
            case tAlBandType::alr_DetailFooter:
                if (!first && previous == tAlBandType::alr_Detail)
                    band->Tag = g;
                DetailFooters.push_back(band);
                break;
            case tAlBandType::alr_PageFooter:
                PageFooters.push_back(band);
                break;
            case tAlBandType::alr_ReportFooter:
                ReportFooters.push_back(band);
                break;
            case tAlBandType::alr_NewPage:
                // A new-page band goes among the details so that it takes effect at its own place
                // in the flow.
                Details.push_back(band);
                break;
            // Group bands join no list; they print only through the detail link of their detail
            // band.
            case tAlBandType::alr_GroupHeader:
            case tAlBandType::alr_GroupFooter:
                break;
            }
            previous = band->BandType;
            first = false;
        }
        UsableHeight = Printer.PageHeight();
        // Room for the page footers is set aside up front, so they always start at UsableHeight,
        // however full the page is.
        for (tAlBand* footer : PageFooters)
            UsableHeight -= Scale(footer->Height);
        CurrentY = 99999;
        FirstPage = true;
        for (tAlBand* band : Titles)
            PrintBand(*band);
        for (tAlBand* band : Details) {
            PrintTagged(DetailHeaders, band->Tag);
            PrintBand(*band);
            PrintTagged(DetailFooters, band->Tag);
        }
        for (tAlBand* band : ReportFooters)
            PrintBand(*band);
        PrintPageFooters();
    }

    void PrintTagged(const std::vector<tAlBand*>& list, int tag)
    {
        if (tag == 0)
            return;
        for (tAlBand* band : list)
            if (band->Tag == tag)
                PrintBand(*band);
    }

    void PrintPageFooters()
    {
        PageOpen = false;
        // Leaves CurrentY at the end of the usable area or below, so the next band with a height
        // starts a new page. The footers go through DrawBand, because the fit check in PrintBand
        // would find no room for them and start another page.
        CurrentY = UsableHeight;
        for (tAlBand* footer : PageFooters)
            DrawBand(*footer);
    }

    void StartPage()
    {
        // The first page is not requested here, since Canvas opens it at the first drawing; a
        // NewPage as well could leave an empty page in front.
        if (!FirstPage)
            Printer.NewPage();
        FirstPage = false;
        PageOpen = true;
        CurrentY = 0;
        for (tAlBand* header : PageHeaders)
            DrawBand(*header);
    }

    void PrintBand(tAlBand& band)
    {
        if (band.BandType == tAlBandType::alr_NewPage) {
            PrintPageFooters();
            return;
        }
        bool detail = band.BandType == tAlBandType::alr_Detail;
        TAlDetailLink* link = band.DetailLink;
        for (;;) {
            int h = Scale(band.Height);
            // A band may fill the page exactly: with 1000 usable and CurrentY at 950, a height of
            // 50 still fits and 51 starts a new page. The check runs once per row, so a band
            // taller than the page is drawn on a fresh one instead of looping forever.
            if (UsableHeight < CurrentY + h) {
                // The footers close the page before, once: not before the
                // first page (they would print there twice, the first time
                // with page number 0), nor again after a new-page band.
                if (PageOpen)
                    PrintPageFooters();
                StartPage();
                if (detail) {
                    PrintTagged(DetailHeaders, band.Tag);
                    if (link) {
                        // Called for its side effect: it stores the row's value, so the check
                        // after this block sees no change and the group header, repeated here for
                        // the new page, does not print a second time.
                        link->GroupChanged(TAlDetailLink::BeforeRow);
                        if (link->GroupHeader)
                            PrintBand(*link->GroupHeader);
                    }
                }
            }
            if (link && link->GroupChanged(TAlDetailLink::BeforeRow) && link->GroupHeader)
                PrintBand(*link->GroupHeader);
            DrawBand(band);
            // Has to come before BandHasMoreRows, because AfterRow looks one row past the one just
            // drawn.
            if (link && link->GroupChanged(TAlDetailLink::AfterRow) && link->GroupFooter)
                PrintBand(*link->GroupFooter);
            if (!detail || !BandHasMoreRows(band))
                break;
        }
    }

    static bool BandHasMoreRows(tAlBand& band)
    {
        bool more = false;
        // HasMoreRows stands before the "or" so that it runs for every control. The other way
        // round, the first true would skip the rest and their columns would fall behind.
        for (const auto& control : band.Controls())
            more = control->HasMoreRows() || more;
        return more;
    }

    void DrawBand(tAlBand& band)
    {
        int width = band.Width > 0 ? band.Width : Report.Form().Width;
        // Rectangles as left, top, right, bottom with the right and bottom
        // edges outside.
        int left = Scale(band.Left) + LeftMargin;
        int top = CurrentY;
        int right = Scale(width) - RightMargin;
        int bottom = CurrentY + Scale(band.Height) - 1;
        if (band.AltColor) {
            if (band.AltShade) {
                QRect fill(left, top, right - left, bottom - top);
                Printer.Canvas().fillRect(fill, band.Color);
                Printer.Record(fill, QString(), QString(), band.Color);
            }
            // Flips each time the band is drawn, so every second row gets the background.
            band.AltShade = !band.AltShade;
        }
        for (const auto& control : band.Controls()) {
            int controlLeft = Scale(control->Left);
            int controlTop = Scale(control->Top);
            // The size is the difference of two scaled edges, not a scaled width, so controls that
            // touch on the form get the same rounded edge and still touch on the page.
            QRect rect(controlLeft, controlTop, Scale(control->Left + control->Width) - controlLeft,
                       Scale(control->Top + control->Height) - controlTop);
            if (control->IsLabel() && control->AutoSize)
                rect = static_cast<TAlLabel&>(*control).FitPrintRect(rect);
            rect.translate(left, top);
            int cl = rect.x();
            int ct = rect.y();
            int cr = rect.x() + rect.width();
            int cb = rect.y() + rect.height();
            switch (band.ClipMode) {
            case tClipMode::cm_Clip: {
                int il = std::max(cl, left);
                int it = std::max(ct, top);
                int ir = std::min(cr, right);
                int ib = std::min(cb, bottom);
                // A control wholly outside the band leaves nothing to draw and is skipped; one
                // partly outside gets the smaller rectangle.
                if (il < ir && it < ib)
                    control->Print(QRect(il, it, ir - il, ib - it));
                break;
            }
            case tClipMode::cm_Expand:
                if (cl < cr && ct < cb) {
                    // The band grows to hold its controls. The larger bottom also moves CurrentY,
                    // so a label that wraps onto more lines pushes the following bands down.
                    left = std::min(left, cl);
                    top = std::min(top, ct);
                    right = std::max(right, cr);
                    bottom = std::max(bottom, cb);
                }
                control->Print(rect);
                break;
            case tClipMode::cm_Overwrite:
                control->Print(rect);
                break;
            }
        }
        // Even a band without controls opens the page it lies on.
        Printer.Canvas();
        CurrentY = bottom + 1;
    }
};

void TAlReport::PrintToPages(tPages& pages)
{
    TAlPrinter& printer = GetAlPrinter();
    printer.Orientation = Orientation;
    printer.PaperKind = Papersize;
    // The page size must be current before it is copied to pages and before TRun works out the
    // usable height from it.
    printer.UpdateMetrics();
    printer.Pages = &pages;
    pages.PageWidth = printer.PageWidth();
    pages.PageHeight = printer.PageHeight();
    pages.Orientation = Orientation;
    printer.BeginDoc();
    ResetFields();
    TRun run{*this, printer, {}, {}, {}, {}, {}, {}, {}};
    // The millimetres are already turned into pixels here, so the scale of 1 to 1 only rounds: 10
    // mm at 96 pixels per inch is 37.8 and gives 38.
    run.LeftMargin = ReportScale(printer.PixelsPerInch * FLeftMarginMM / 25.4, 1, 1);
    run.RightMargin = ReportScale(printer.PixelsPerInch * FRightMarginMM / 25.4, 1, 1);
    bool any = false;
    // A form without bands yields no pages at all; PrintAllBands would otherwise still run its
    // closing steps.
    for (const auto& component : FForm->Components())
        any = any || dynamic_cast<tAlBand*>(component.get()) != nullptr;
    if (any)
        run.PrintAllBands();
    printer.EndDoc();
    // The shared printer outlives this run, so it must not go on pointing at the caller's page
    // list.
    printer.UseOwnPages();
}

bool LoadReportTemplate(const QString& fileName, TAlReport*& report, std::unique_ptr<TAlReportForm>& form)
{
    // Both results are cleared first, so a caller never keeps an old report or form. An empty or
    // missing file name returns false silently, and a file that exists brings up the error
    // message.
    report = nullptr;
    form.reset();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    ShowError(QStringLiteral("\"%1\" is not a report form of this program.").arg(fileName));
    return false;
}
