// The print preview: a window per report run that pages through the page
// records, zooms them and prints a page range as many times as asked.
#pragma once

#include "app/reports/ReportEngine.h"
#include "foundation/services/Seam.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QToolButton;
class QPushButton;

// The choice of the print dialog: the page range and the number of copies.
struct TPrintChoice
{
    int FromPage = 1;
    int ToPage = 1;
    int Copies = 1;
};
// The print dialog over the printer, preset with the range 1..pageCount;
// false when cancelled. Empty, the default, shows Qt's print dialog.
using TPrintDialog = std::function<bool(QPrinter& printer, QWidget* owner, int pageCount, TPrintChoice& choice)>;
TSeam<TPrintDialog>& PrintDialogSeam();

class TPageBox;

// The scrolling page viewer; owns the page records of one run.
class tAlPreview : public QScrollArea
{
    Q_OBJECT

public:
    explicit tAlPreview(QWidget* parent = nullptr);
    ~tAlPreview() override;

    QString Title;
    int CurrentPage = 1;
    int Zoom() const { return FZoom; }
    bool Printing = false;
    tPages PageList;
    QWidget* PageBox() const;

    int PageCount() const { return PageList.Count(); }
    void GoToPage(int n);
    void FirstPage() { GoToPage(1); }
    void LastPage();
    void NextPage();
    void PriorPage();
    void SetZoom(int zoom);
    // Prints pages from..to as one job on the printer.
    void PrintPages(QPrinter& printer, int from, int to);
    // The page box's size at the current zoom.
    QSize BoxSize() const;
    void UpdatePage();
    // A mouse press on the page: the left button zooms in, the right out.
    void StepZoom(Qt::MouseButton button);

signals:
    void ZoomChanged(int zoom);

private:
    TPageBox* FBox = nullptr;
    int FZoom = 100;
};

class TForm_Preview : public QWidget
{
    Q_OBJECT

public:
    explicit TForm_Preview(QWidget* owner = nullptr);
    ~TForm_Preview() override;

    QToolButton* btnPrintNow = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cbxScale = nullptr;
    QToolButton* spbfirst = nullptr;
    QToolButton* spbPrev = nullptr;
    QLabel* Panel1 = nullptr;
    QToolButton* spbNext = nullptr;
    QToolButton* spbLast = nullptr;
    QPushButton* btnClose = nullptr;
    tAlPreview* Previewer = nullptr;
    // Called before every print job starts (tests point each job at a file
    // of its own).
    std::function<void(QPrinter& printer, int job)> OnJobStart;

    void ShowFirstPage() { spbfirstClick(); }
    void btnPrintNowClick();
    void spbfirstClick();
    void spbPrevClick();
    void spbNextClick();
    void spbLastClick();
    // The zoom box's text changed (typed or picked): zooms to it at once; a
    // text that is no number counts as 100, and a zoom outside 25 to 200 goes
    // back to the zoom in effect when the typing began (so typing "300",
    // which passes "30", changes nothing).
    void cbxScaleChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormKeyDown(int key);
    void UpdateIndicator();
    // Enter, leaving the box or a pick from its list: the box shows the
    // zoom in effect, from which the next typing starts.
    void ShowZoomInEffect();

    int FZoomBeforeTyping = 100;
    bool FZoomFromBox = false;
};

// Runs the report into a new preview window (shown at once, freed with its
// pages and the report form when it closes) and shows its first page.
TForm_Preview* ShowReportPreview(std::unique_ptr<TAlReportForm> form, TAlReport& report, const QString& caption,
                                 int previewWidth = 0);
