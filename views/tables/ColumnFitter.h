// Keeps the columns of a list or table wide enough for their texts.
//
// Whenever the view's model is reset or loses rows, and when the view is
// shown or its font or style changes, every shown column takes the width its
// heading or its widest cell asks for, never less than the width it was
// given: by SetGivenWidth, or by its owner resizing it (a stretched last
// column excepted). Rows added, and texts or headings changed in some rows,
// widen their columns where they need more (only those rows are measured); a
// change of every row counts as a refill. A column the user sized by dragging
// its border keeps the user's width until a double click on that border gives
// it back to the fitting; a column of fixed width, or one the header sizes
// itself, keeps its width. A refill of many rows is fitted once: the fitting
// waits for the window loop, which runs it before the view is painted again.
//
// A list of lines of one height (a log or a terminal) is one column: its
// lines are laid out as wide as the widest line measured, and at least as
// wide as the list, so that it scrolls sideways to the end of any line. A
// line added or changed widens them; only a refill (a reset) lets them
// narrow, so that a list that drops its oldest lines as new ones come
// measures only the new ones.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractItemModel;
class QAbstractItemView;
class QHeaderView;
class QListView;

class TColumnFitter : public QObject
{
    Q_OBJECT
public:
    // Follows the view's model; the fitter belongs to the view.
    explicit TColumnFitter(QAbstractItemView* view);

    // The width the owner gives the column: the column shows at it, and a
    // fitting never makes it narrower.
    void SetGivenWidth(int column, int width);
    int GivenWidth(int column) const { return FGiven.value(column, 0); }
    // Whether the column keeps the width the user dragged it to.
    bool HeldByUser(int column) const { return FHeld.contains(column); }
    // A view of live values (a monitor that shows new values while it is
    // watched): a change of every row's texts widens the columns too but
    // never narrows them, so the columns do not jump with every update; a
    // refill (a reset, rows removed) fits them anew.
    void SetWidensOnly(bool widensOnly) { FWidensOnly = widensOnly; }
    // Fits every shown column at once.
    void FitNow();
    // The texts of the row (-1: of any row) may have changed without the
    // model saying so (the view repainted them): a fitting waits for the
    // window loop.
    void FitLater(int row = -1);
    // A fitting waits for the window loop.
    bool FitPending() const { return FTimer.isActive(); }
    // Follows the view's model again (after the view was given another).
    void FollowModel();
    // The width the shown columns take as fitted last (a stretched last
    // column counted at its fitted width).
    int FittedWidth() const;

signals:
    void Fitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A refill asks for a whole fitting; changed texts only for a widening
    // by the rows that changed.
    void Schedule(bool refill);
    void RowsChanged(int first, int last);
    void DataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // The width the column's rows from first to last ask for.
    int RowsWidth(int column, int first, int last) const;
    QHeaderView* Header() const;
    // The view as a list of lines of one height, or nil.
    QListView* LineList() const;
    void FitLines(int changedFirst, int changedLast);
    // A column resized by its owner keeps that width as given; one the user
    // dragged keeps the user's width.
    void SectionResized(int column, int width);
    bool IsStretchedLast(int column) const;

    QPointer<QAbstractItemView> FView;
    // The view, the list's viewport and the heading's viewport the fitter
    // watches.
    QPointer<QObject> FWatchedView;
    QPointer<QObject> FWatchedViewport;
    QPointer<QObject> FWatchedHeading;
    QPointer<QAbstractItemModel> FModel;
    QHash<int, int> FGiven;
    QHash<int, int> FHeld;
    QHash<int, int> FFitted;
    QTimer FTimer;
    bool FFitting = false;
    bool FWidensOnly = false;
    bool FRefill = false;
    // The rows whose texts changed since the last fitting (-1: none).
    int FChangedFirst = -1;
    int FChangedLast = -1;
    // The widest line of a line list; whether all its lines are measured
    // anew at the next fitting.
    int FLineWidth = 0;
    bool FLinesAnew = true;
    // A mouse button is down on the heading: its resizes are the user's.
    bool FUserResizing = false;
};
