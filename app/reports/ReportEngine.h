// The band report engine and its printable controls.
//
// A report form (`TAlReportForm`) holds horizontal bands (`tAlBand`), each
// with printable controls (labels, data fields, system fields, shapes), the
// detail links that print group headers and footers, and one `TAlReport`
// that lays the bands out into pages. Pages are recorded as QPictures at
// screen resolution through the program-wide `TAlPrinter`. No widgets: the
// forms are never shown, only their printed look matters.
#pragma once

#include "foundation/core/Exceptions.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPicture>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class tAlBand;
class TAlControl;
class TAlDetailLink;
class TAlField;
class TAlPrinter;
class TAlReport;
class TAlReportForm;

// A printable control on anything but a band, or a band on anything but a
// form.
TARVIX_DECLARE_EXCEPTION(EReportPlacement, Exception)

enum class tAlBandType
{
    alr_Title,
    alr_PageHeader,
    alr_DetailHeader,
    alr_Detail,
    alr_DetailFooter,
    alr_PageFooter,
    alr_ReportFooter,
    alr_NewPage,
    alr_GroupHeader,
    alr_GroupFooter
};
enum class tPapersize
{
    alr_A4,
    alr_A5,
    alr_Legal,
    alr_Letter
};
enum class tClipMode
{
    cm_Clip,
    cm_Expand,
    cm_Overwrite
};
enum class tAlSysDataType
{
    alr_Time,
    alr_Date,
    alr_DateTime,
    alr_PageNum,
    alr_Counter,
    alr_Count,
    alr_FormName
};
enum class TAlShapeType
{
    stRectangle,
    stSquare,
    stRoundRect,
    stRoundSquare,
    stEllipse,
    stCircle
};

// The text a data field prints for a row it has no value for.
QString ReportEmptyValueText();
void SetReportEmptyValueText(const QString& text);

// The paper's portrait width and height in millimetres.
QSize PaperSizeMM(tPapersize paper);

// The page records of one run with the run's page size and orientation;
// the preview owns it.
struct tPages
{
    std::vector<std::unique_ptr<QPicture>> Pages;
    int PageWidth = 0;
    int PageHeight = 0;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    int Count() const { return int(Pages.size()); }
};

// What a control printed, where (page from 1): kept while a trace is set on
// the printer, for checks of a run's layout.
struct TPrintRecord
{
    int Page = 0;
    QRect Rect;
    QString Text;
    QString Control; // component name; empty for a band fill
    QColor Fill;     // the band fill's colour
};

class TAlPrinter
{
public:
    TAlPrinter();
    ~TAlPrinter();

    tPages* Pages = nullptr;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    tPapersize PaperKind = tPapersize::alr_A4;
    int PixelsPerInch = 96;
    int PageWidthPx = 0;
    int PageHeightPx = 0;
    // When set, every print of the run is appended here.
    std::vector<TPrintRecord>* Trace = nullptr;

    void UpdateMetrics();
    void BeginDoc();
    void NewPage();
    QPainter& Canvas();
    void EndDoc();
    int PageWidth() const { return PageWidthPx; }
    int PageHeight() const { return PageHeightPx; }
    int PageNumber() const { return Pages ? Pages->Count() : 0; }
    void SetOrientation(QPageLayout::Orientation orientation);
    // Back to the printer's own page list once a run is over.
    void UseOwnPages() { Pages = &FOwnPages; }
    void Record(const QRect& rect, const QString& text, const QString& control, const QColor& fill = QColor());

private:
    void ClosePage();
    tPages FOwnPages;
    QPicture* FCurrentPage = nullptr;
    std::unique_ptr<QPainter> FPainter;
};

// The program-wide printer object, made on first call.
TAlPrinter& GetAlPrinter();
void FreeAlPrinter();

// Screen pixels of a report form to page pixels: the band heights 16 and 17
// give 16 and 18.
int ReportScale(double value, int pixelsPerInch, int screenPixelsPerInch = 96);

// Something the report form owns by name.
class TAlComponent
{
public:
    virtual ~TAlComponent();
    QString Name;
};

class TAlControl : public TAlComponent
{
public:
    // Raises EReportPlacement unless `parent` is a band.
    explicit TAlControl(TAlComponent* parent);
    tAlBand& Band() const { return *FBand; }

    int Left = 0;
    int Top = 0;
    int Width = 65;
    int Height = 17;
    bool Visible = true;
    QString Caption;
    QFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool AutoSize = false;
    bool Transparent = true;
    bool WordWrap = false;
    QColor Color = Qt::white;

    void Print(const QRect& rect);
    virtual void PrintTo(const QRect& rect, const QString& text) = 0;
    virtual bool HasMoreRows() { return false; }
    virtual QString GetPrintText() const { return Caption; }
    virtual bool IsLabel() const { return false; }

private:
    tAlBand* FBand = nullptr;
};

class TAlLabel : public TAlControl
{
public:
    explicit TAlLabel(TAlComponent* parent);
    void PrintTo(const QRect& rect, const QString& text) override;
    bool IsLabel() const override { return true; }
    // The rectangle fitted to the text: a right-aligned label keeps its
    // right edge, every other its left edge; the top stays.
    QRect FitPrintRect(const QRect& rect) const;
};

class TAlField : public TAlLabel
{
public:
    explicit TAlField(TAlComponent* parent);
    QStringList Values;
    int RowIndex = 0;
    void FirstRow() { RowIndex = 0; }
    void ClearValues();
    QString GetPrintText() const override;
    bool HasMoreRows() override;
    QString PeekNextText() const;

private:
    const TAlField* MirrorBase() const;
};

class TAlSysField : public TAlLabel
{
public:
    explicit TAlSysField(TAlComponent* parent);
    tAlSysDataType DataType() const { return FDataType; }
    void SetDataType(tAlSysDataType type);
    int Counter = 0;
    QString GetPrintText() const override;
    bool HasMoreRows() override;

private:
    tAlSysDataType FDataType = tAlSysDataType::alr_Time;
};

class TAlShape : public TAlControl
{
public:
    explicit TAlShape(TAlComponent* parent);
    QPen Pen{Qt::black};
    QBrush Brush{Qt::white};
    TAlShapeType Shape = TAlShapeType::stRectangle;
    void PrintTo(const QRect& rect, const QString& text) override;
};

// A picture: stretched over its rectangle, or drawn at its own size
// (centred or at the top left) and that stretched; without a picture, the
// rectangle's outline in a dash-dot placeholder pen.
class tAlImage : public TAlControl
{
public:
    explicit tAlImage(TAlComponent* parent);
    bool Center = true;
    bool Stretch = true;
    QPen PlaceholderPen{Qt::black, 1, Qt::DashDotLine};
    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& picture);
    bool Autosize() const { return FAutosize; }
    // Switched on, the image takes the picture's size (and does whenever the
    // picture changes).
    void SetAutosize(bool autosize);
    void PrintTo(const QRect& rect, const QString& text) override;

private:
    void FitToPicture();
    QImage FPicture;
    bool FAutosize = false;
};

class TAlDetailLink : public TAlComponent
{
public:
    tAlBand* GroupHeader = nullptr;
    tAlBand* GroupFooter = nullptr;
    TAlField* DataSource = nullptr;
    QString LastGroupValue;
    tAlBand* GroupBand() const { return FGroupBand; }
    void SetGroupBand(tAlBand* band);
    enum TMode
    {
        BeforeRow,
        AfterRow
    };
    bool GroupChanged(TMode mode);

private:
    tAlBand* FGroupBand = nullptr;
};

class tAlBand : public TAlComponent
{
public:
    // Raises EReportPlacement unless `parent` is a report form.
    explicit tAlBand(TAlComponent* parent);
    TAlReportForm& Form() const { return *FForm; }

    tAlBandType BandType = tAlBandType::alr_Title;
    int Left = 0;
    int Top = 0;
    int Width = 0; // 0: the form's width
    int Height = 41;
    bool AltColor = false;
    tClipMode ClipMode = tClipMode::cm_Clip;
    QColor Color = Qt::white;
    int Tag = 0;
    TAlDetailLink* DetailLink = nullptr;
    bool AltShade = false;

    // Makes a control of class T on this band, owned by the band.
    template <class T> T& Add(const QString& name, int left, int top, int width, int height)
    {
        auto control = std::make_unique<T>(this);
        control->Name = name;
        control->Left = left;
        control->Top = top;
        control->Width = width;
        control->Height = height;
        T& result = *control;
        FControls.push_back(std::move(control));
        ControlAdded();
        return result;
    }
    const std::vector<std::unique_ptr<TAlControl>>& Controls() const { return FControls; }

private:
    void ControlAdded();
    TAlReportForm* FForm = nullptr;
    std::vector<std::unique_ptr<TAlControl>> FControls;
};

class TAlReport : public TAlComponent
{
public:
    explicit TAlReport(TAlReportForm& form);
    TAlReportForm& Form() const { return *FForm; }

    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    tPapersize Papersize = tPapersize::alr_A4;
    QString ReportTitle;
    int LeftMarginMM() const { return FLeftMarginMM; }
    int RightMarginMM() const { return FRightMarginMM; }
    // Ignored unless 0 <= mm < the paper's portrait width.
    void SetLeftMarginMM(int mm);
    void SetRightMarginMM(int mm);

    // Appends text to the first data field named `name` (any case);
    // nothing for a name without a field.
    void SetFieldText(const QString& name, const QString& text);
    void ResetFields();
    void PrintToPages(tPages& pages);

private:
    struct TRun;
    TAlReportForm* FForm = nullptr;
    int FLeftMarginMM = 0;
    int FRightMarginMM = 0;
};

// A hidden form that holds a report's bands and components in component
// order. Its width gives bands without one their width.
class TAlReportForm : public TAlComponent
{
public:
    explicit TAlReportForm(const QString& name, int width = 794);
    ~TAlReportForm() override;
    int Width;
    QString Caption;

    tAlBand& AddBand(const QString& name, tAlBandType type, int top, int height);
    TAlReport& AddReport(const QString& name);
    TAlDetailLink& AddDetailLink(const QString& name);
    // Components in component order (bands, reports, links; the controls
    // belong to their bands).
    const std::vector<std::unique_ptr<TAlComponent>>& Components() const { return FComponents; }
    // The data field of that name (any case) among the bands' controls.
    TAlField* FindField(const QString& name) const;
    std::vector<TAlField*> Fields() const;
    // A control was added: the field index is made again on the next look-up.
    void InvalidateFieldIndex() { FFieldIndexValid = false; }

private:
    std::vector<std::unique_ptr<TAlComponent>> FComponents;
    // Fields by their lower-case name; the first in component order.
    mutable QHash<QString, TAlField*> FFieldIndex;
    mutable bool FFieldIndexValid = false;
};

// The report of the form; the last in component order when there are several.
TAlReport* FindReport(const TAlReportForm& form);

// Loads a stored report form: false without a message when the file does
// not exist. The program keeps no stored report forms, so any existing file
// is refused with an error box.
bool LoadReportTemplate(const QString& fileName, TAlReport*& report, std::unique_ptr<TAlReportForm>& form);
