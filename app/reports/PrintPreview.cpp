/*
 * Shows a report's recorded pages in a scrollable, zoomable window and prints them.
 * ShowReportPreview opens the window, lets the report fill the viewer's page list and ties the
 * report form's life to the window. Buttons, keys and the zoom box act on the viewer, which holds
 * the current page and zoom and resizes its page box to match; the box then replays the page's
 * picture at that size. Printing replays the same pictures onto the printer, one job per copy, and
 * the window refuses to close while a job is being drawn.
 */
#include "app/reports/PrintPreview.h"

#include "app/reports/ProgramPrinter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// The static seam is shared by all callers. btnPrintNowClick tries the function it holds first and
// shows the real print dialog only when there is none.
TSeam<TPrintDialog>& PrintDialogSeam()
{
    static TSeam<TPrintDialog> seam;
    return seam;
}

// The white page surface of the viewer.
class TPageBox : public QWidget
{
public:
    // Takes viewer.widget() as its parent, so the viewer must have set its surface before making
    // the box. The size here lasts until the first UpdatePage.
    explicit TPageBox(tAlPreview& viewer) : QWidget(viewer.widget()), FViewer(viewer)
    {
        setObjectName(QStringLiteral("PageBox"));
        setCursor(Qt::CrossCursor);
        resize(823, 1164);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const tPages& pages = FViewer.PageList;
        int n = FViewer.CurrentPage;
        // Page numbers start at 1, hence the n - 1 below. With no valid page the box stays white,
        // and the size tests keep the scale from dividing by zero.
        if (n >= 1 && n <= pages.Count() && pages.PageWidth > 0 && pages.PageHeight > 0) {
            // The zoom enters only through the size of the box: a page 800 units wide in a box of
            // 400 pixels is drawn at 0.5.
            painter.scale(double(width()) / pages.PageWidth, double(height()) / pages.PageHeight);
            painter.drawPicture(0, 0, *pages.Pages[std::size_t(n - 1)]);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { FViewer.StepZoom(event->button()); }

private:
    tAlPreview& FViewer;
};

tAlPreview::tAlPreview(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("Previewer"));
    auto* surface = new QWidget;
    surface->setObjectName(QStringLiteral("PreviewSurface"));
    setWidget(surface);
    // The surface keeps the size UpdatePage gives it, and the scroll area shows scroll bars when
    // it does not fit.
    setWidgetResizable(false);
    FBox = new TPageBox(*this);
    // A margin of 15 pixels on every side, which is why the surface is 30 larger than the box both
    // ways, here and in UpdatePage.
    FBox->move(15, 15);
    surface->resize(FBox->width() + 30, FBox->height() + 30);
}

tAlPreview::~tAlPreview() = default;

QWidget* tAlPreview::PageBox() const
{
    return FBox;
}

// Rounds to the nearest pixel, with halves going to the even number in the default rounding mode:
// a width of 823 at zoom 150 is 1234.5 and gives 1234.
QSize tAlPreview::BoxSize() const
{
    return {int(std::nearbyint(PageList.PageWidth * FZoom / 100.0)),
            int(std::nearbyint(PageList.PageHeight * FZoom / 100.0))};
}

void tAlPreview::UpdatePage()
{
    QSize size = BoxSize();
    FBox->resize(size);
    widget()->resize(size.width() + 30, size.height() + 30);
    // Turning to a page of the same size resizes nothing, so the repaint has to be asked for.
    FBox->update();
}

// A number outside 1 to PageCount() is ignored, and so is every number while there are no pages.
void tAlPreview::GoToPage(int n)
{
    if (n >= 1 && n <= PageCount()) {
        CurrentPage = n;
        UpdatePage();
    }
}

void tAlPreview::LastPage()
{
    if (PageCount() > 0)
        GoToPage(PageCount());
}

// Does nothing on the last page, so the number cannot run past the list.
void tAlPreview::NextPage()
{
    if (CurrentPage < PageCount()) {
        ++CurrentPage;
        UpdatePage();
    }
}

void tAlPreview::PriorPage()
{
    if (CurrentPage > 1) {
        --CurrentPage;
        UpdatePage();
    }
}

// Values outside 25 to 200 are ignored rather than clamped. ZoomChanged is emitted only for a real
// change, after the page has its new size.
void tAlPreview::SetZoom(int zoom)
{
    if (zoom != FZoom && zoom >= 25 && zoom <= 200) {
        FZoom = zoom;
        UpdatePage();
        emit ZoomChanged(zoom);
    }
}

// The left button zooms in along 50, 75, 100, 150, 200 and the right one goes back. A zoom between
// the steps, such as 60 typed in the box, matches no row, so a click leaves it alone.
void tAlPreview::StepZoom(Qt::MouseButton button)
{
    static const int in[][2] = {{50, 75}, {75, 100}, {100, 150}, {150, 200}};
    static const int out[][2] = {{200, 150}, {150, 100}, {100, 75}, {75, 50}};
    const auto& steps = button == Qt::LeftButton ? in : out;
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    for (const auto& step : steps)
        if (FZoom == step[0]) {
            // The return must follow at once: SetZoom changes FZoom, and the next row would then
            // match too, taking a click at 50 all the way to 200.
            SetZoom(step[1]);
            return;
        }
}

// Draws pages from to to, counted from 1, as one print job, and throws when the job cannot be
// started. Printing is true for the whole call, which closeEvent checks.
void tAlPreview::PrintPages(QPrinter& printer, int from, int to)
{
    Printing = true;
    // Clears the flag on every way out, the early return and exceptions included; otherwise the
    // window could no longer be closed.
    struct TClear
    {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{Printing};
    if (PageCount() == 0)
        return;
    // Orientation and job name are set before begin, which starts the job with them.
    printer.setPageOrientation(PageList.Orientation);
    printer.setDocName(Title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("The printer could not start the print job."));
    QRect target = printer.pageLayout().paintRectPixels(printer.resolution());
    target.moveTo(0, 0);
    // Fits one page to the printable area, with separate factors for width and height. Save and
    // restore keep the scale of one page from multiplying into the next.
    auto stretch = [&](int n) {
        const QPicture& page = *PageList.Pages[std::size_t(n - 1)];
        painter.save();
        painter.scale(double(target.width()) / PageList.PageWidth, double(target.height()) / PageList.PageHeight);
        painter.drawPicture(0, 0, page);
        painter.restore();
    };
    try {
        // Limits the range to existing pages: 0 to 99 in a report of five becomes 1 to 5. A range
        // that ends up empty draws nothing.
        from = std::max(from, 1);
        to = std::min(to, PageCount());
        if (from <= to)
            stretch(from);
        // Begin already opened the first sheet, so a new one is asked for only from the second
        // page on.
        for (int n = from + 1; n <= to; ++n) {
            printer.newPage();
            stretch(n);
        }
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
}

namespace {
QToolButton* NewToolButton(QWidget* parent, const QString& name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}
} // namespace

// Qt::Window makes this a window of its own even when it has an owner. The viewer is created
// before the connections and the first indicator text, which use it.
TForm_Preview::TForm_Preview(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Form_Preview"));
    // An accepted close deletes the object, so it must be created with new, and pointers to it end
    // with the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preview"));
    resize(872, 637);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    // At least its designed height, and as tall as its buttons and zoom
    // box ask in this font.
    bar->setMinimumHeight(29);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    btnPrintNow =
        NewToolButton(this, QStringLiteral("btnPrintNow"), QStringLiteral("Print"), QStyle::SP_DialogSaveButton);
    Label1 = new QLabel(QStringLiteral("Zoom:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbxScale = new QComboBox(this);
    cbxScale->setObjectName(QStringLiteral("cbxScale"));
    cbxScale->setEditable(true);
    cbxScale->setInsertPolicy(QComboBox::NoInsert);
    // What the user types is the zoom asked for: no completion from the
    // list ("20" would become "200").
    cbxScale->setCompleter(nullptr);
    cbxScale->addItems({QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("100"), QStringLiteral("75"),
                        QStringLiteral("50")});
    cbxScale->setCurrentText(QStringLiteral("100"));
    cbxScale->setToolTip(QStringLiteral("Change for zoom"));
    spbfirst =
        NewToolButton(this, QStringLiteral("spbfirst"), QStringLiteral("First Page"), QStyle::SP_MediaSkipBackward);
    spbPrev =
        NewToolButton(this, QStringLiteral("spbPrev"), QStringLiteral("Previous Page"), QStyle::SP_MediaSeekBackward);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("background: white"));
    Panel1->setMinimumWidth(60);
    Panel1->setAlignment(Qt::AlignCenter);
    spbNext = NewToolButton(this, QStringLiteral("spbNext"), QStringLiteral("Next Page"), QStyle::SP_MediaSeekForward);
    spbLast = NewToolButton(this, QStringLiteral("spbLast"), QStringLiteral("Last Page"), QStyle::SP_MediaSkipForward);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("Close Window"));
    for (QWidget* w : std::initializer_list<QWidget*>{btnPrintNow, Label1, cbxScale, spbfirst, spbPrev, Panel1, spbNext,
                                                      spbLast, btnClose})
        row->addWidget(w);
    row->addStretch();
    layout->addWidget(bar);
    Previewer = new tAlPreview(this);
    layout->addWidget(Previewer, 1);

    connect(btnPrintNow, &QToolButton::clicked, this, [this] { btnPrintNowClick(); });
    connect(spbfirst, &QToolButton::clicked, this, [this] { spbfirstClick(); });
    connect(spbPrev, &QToolButton::clicked, this, [this] { spbPrevClick(); });
    connect(spbNext, &QToolButton::clicked, this, [this] { spbNextClick(); });
    connect(spbLast, &QToolButton::clicked, this, [this] { spbLastClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // Every typed character zooms; Enter or leaving the box shows the zoom
    // in effect again. A zoom picked from the list counts at once.
    connect(cbxScale->lineEdit(), &QLineEdit::textEdited, this, [this] { cbxScaleChange(); });
    connect(cbxScale->lineEdit(), &QLineEdit::editingFinished, this, [this] { ShowZoomInEffect(); });
    connect(cbxScale, &QComboBox::activated, this, [this] {
        cbxScaleChange();
        ShowZoomInEffect();
    });
    // A zoom from elsewhere (a click on the page) shows in the box; one from
    // the box leaves what is being typed alone.
    connect(Previewer, &tAlPreview::ZoomChanged, this, [this](int zoom) {
        // SetZoom emits while cbxScaleChange is still running, so the flag tells a zoom typed in
        // the box from one made by a click.
        if (FZoomFromBox)
            return;
        FZoomBeforeTyping = zoom;
        QSignalBlocker block(cbxScale);
        cbxScale->setCurrentText(QString::number(zoom));
    });
    // The window sees the keys before its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The key filter went only to the controls that existed at the loop above; a control created
    // later would not get it.
    cbxScale->setFocus();
    UpdateIndicator();
}

TForm_Preview::~TForm_Preview() = default;

void TForm_Preview::UpdateIndicator()
{
    Panel1->setText(
        QStringLiteral("%1/%2").arg(QString::number(Previewer->CurrentPage), QString::number(Previewer->PageCount())));
}

void TForm_Preview::spbfirstClick()
{
    // UpdatePage is called here as well, so the page is laid out and drawn again even if it was
    // already the first.
    Previewer->FirstPage();
    Previewer->UpdatePage();
    UpdateIndicator();
}

void TForm_Preview::spbPrevClick()
{
    Previewer->PriorPage();
    UpdateIndicator();
}

void TForm_Preview::spbNextClick()
{
    Previewer->NextPage();
    UpdateIndicator();
}

void TForm_Preview::spbLastClick()
{
    Previewer->LastPage();
    UpdateIndicator();
}

// Text that is no number, an empty box included, counts as 100; a number out of range falls back
// to the zoom before typing. Typing 150 at zoom 75 thus gives 75 for "1" and "15", and 150 only at
// the last digit.
void TForm_Preview::cbxScaleChange()
{
    bool ok = false;
    int zoom = cbxScale->currentText().toInt(&ok);
    if (!ok)
        zoom = 100;
    if (zoom < 25 || zoom > 200)
        zoom = FZoomBeforeTyping;
    FZoomFromBox = true;
    Previewer->SetZoom(zoom);
    FZoomFromBox = false;
}

// Makes the present zoom the new fallback for typing and replaces an unfinished entry: a "15" left
// in the box turns back into the zoom really shown.
void TForm_Preview::ShowZoomInEffect()
{
    FZoomBeforeTyping = Previewer->Zoom();
    QSignalBlocker block(cbxScale);
    cbxScale->setCurrentText(QString::number(FZoomBeforeTyping));
}

// Collects the page range and copies from the seam's function or the dialog, either of which can
// cancel, then prints. The starting choice is every page, once.
void TForm_Preview::btnPrintNowClick()
{
    QPrinter& printer = ProgramPrinter();
    TPrintChoice choice{1, Previewer->PageCount(), 1};
    if (const TPrintDialog& dialog = PrintDialogSeam().Get()) {
        if (!dialog(printer, this, Previewer->PageCount(), choice))
            return;
    } else {
        QPrintDialog printDialog(&printer, this);
        printDialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        // The range handed to the dialog is at least 1 to 1, even when there are no pages.
        printDialog.setMinMax(1, std::max(1, Previewer->PageCount()));
        printer.setFromTo(1, std::max(1, Previewer->PageCount()));
        if (printDialog.exec() != QDialog::Accepted)
            return;
        // The printer's page numbers are taken only when the user chose a range; otherwise the
        // full range set at the start stays and just the copies are read.
        if (printer.printRange() == QPrinter::PageRange)
            choice = {printer.fromPage(), printer.toPage(), printer.copyCount()};
        else
            choice.Copies = printer.copyCount();
    }
    Previewer->Title = windowTitle();
    // One job per copy: the printer itself prints each job once.
    printer.setCopyCount(1);
    // PrintPages picks the pages itself, so the printer's own range goes back to all of them.
    printer.setPrintRange(QPrinter::AllPages);
    // Pages 2 to 4 in three copies make three jobs of three pages, so the copies come out
    // collated. OnJobStart, if set, runs before each one with copy counted from 0. An exception
    // from PrintPages ends the loop.
    for (int copy = 0; copy < choice.Copies; ++copy) {
        if (OnJobStart)
            OnJobStart(printer, copy);
        Previewer->PrintPages(printer, choice.FromPage, choice.ToPage);
    }
}

// Returns true when the key was used, which tells both callers to pass it no further.
bool TForm_Preview::FormKeyDown(int key)
{
    // Moves by delta but snaps to the end once within 10 of it: with a maximum of 100, 79 goes to
    // 89, while 82 would reach 92 and goes to 100. Upwards it stops at 0.
    auto scroll = [](QScrollBar* bar, int delta) {
        int value = bar->value() + delta;
        if (delta < 0)
            bar->setValue(std::max(0, value));
        else
            bar->setValue(value < bar->maximum() - 10 ? value : bar->maximum());
    };
    switch (key) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_PageUp:
        spbPrevClick();
        return true;
    case Qt::Key_PageDown:
        spbNextClick();
        return true;
    case Qt::Key_End:
        spbLastClick();
        return true;
    case Qt::Key_Home:
        spbfirstClick();
        return true;
    case Qt::Key_Left:
        scroll(Previewer->horizontalScrollBar(), -10);
        return true;
    case Qt::Key_Up:
        scroll(Previewer->verticalScrollBar(), -10);
        return true;
    case Qt::Key_Right:
        scroll(Previewer->horizontalScrollBar(), 10);
        return true;
    case Qt::Key_Down:
        scroll(Previewer->verticalScrollBar(), 10);
        return true;
    default:
        return false;
    }
}

// Returning true keeps the key from the control. The zoom box is filtered too, so Home, End and
// the arrows turn or scroll the page there instead of moving its cursor.
bool TForm_Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Covers keys sent to the window itself, which has no filter of its own.
void TForm_Preview::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyDown(event->key()))
        QWidget::keyPressEvent(event);
}

void TForm_Preview::closeEvent(QCloseEvent* event)
{
    // Closing deletes the window and its viewer, which must not happen while PrintPages is still
    // using them, so the request is refused with a beep.
    if (Previewer->Printing) {
        QApplication::beep();
        event->ignore();
        return;
    }
    event->accept();
}

namespace {
// Keeps the report form as long as its preview.
class TReportFormHolder : public QObject
{
public:
    // Being a child of the preview, the holder is deleted with it and frees the form then.
    TReportFormHolder(QObject* parent, std::unique_ptr<TAlReportForm> form) : QObject(parent), Form(std::move(form)) {}
    std::unique_ptr<TAlReportForm> Form;
};
} // namespace

// Opens the window, fills it from the report and returns it. The pointer is good only until the
// window is closed. An empty caption or a width of 0 or less keeps the window's defaults.
TForm_Preview* ShowReportPreview(std::unique_ptr<TAlReportForm> form, TAlReport& report, const QString& caption,
                                 int previewWidth)
{
    // Owned by no window: it lives until it is closed.
    QWidget* owner = QApplication::activeWindow();
    auto* preview = new TForm_Preview(nullptr);
    if (!caption.isEmpty())
        preview->setWindowTitle(caption);
    if (previewWidth > 0)
        preview->resize(previewWidth, preview->height());
    // The window active before the preview appeared serves only to centre it.
    if (owner)
        preview->move(owner->geometry().center() - preview->rect().center());
    preview->show();
    // Fills the viewer's own page list, so it must come before ShowFirstPage. The local pointer
    // still owns the form here, and frees it if this call throws.
    report.PrintToPages(preview->Previewer->PageList);
    new TReportFormHolder(preview, std::move(form));
    preview->ShowFirstPage();
    return preview;
}
