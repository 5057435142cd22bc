// Keeps the columns of a list or table wide enough for their texts.
//
// Whenever the view's model is reset, gains or loses rows, changes a text or
// a heading, and when the view is first shown or its font or style changes,
// every shown column takes the width its heading or its widest cell asks for,
// never less than the width its owner gave it. A refill of many rows is
// fitted once: the fitting waits for the window loop, which runs it before
// the view is painted again. A column the user widened or narrowed keeps
// that width until the next change of the list.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Schedule();
    QHeaderView* Header() const;

    QPointer<QAbstractItemView> FView;
    QPointer<QAbstractItemModel> FModel;
    QHash<int, int> FGiven;
    QTimer FTimer;
};
