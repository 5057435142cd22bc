// Keeps the columns of a list or table wide enough for their texts.
//
// Whenever the view's model is reset, gains or loses rows, changes a text or
// a heading, and when the view is shown or its font or style changes, every
// shown column takes the width its heading or its widest cell asks for, never
// less than the width it was given: by SetGivenWidth, or by its owner or the
// user resizing it (a stretched last column excepted). A refill of many rows
// is fitted once: the fitting waits for the window loop, which runs it before
// the view is painted again.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractItemModel;
class QAbstractItemView;
class QHeaderView;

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
    // Fits every shown column at once.
    void FitNow();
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
    void Schedule();
    QHeaderView* Header() const;
    // A column resized by anyone but the fitter keeps that width as given.
    void SectionResized(int column, int width);

    QPointer<QAbstractItemView> FView;
    QPointer<QAbstractItemModel> FModel;
    QHash<int, int> FGiven;
    QHash<int, int> FFitted;
    QTimer FTimer;
    bool FFitting = false;
};
