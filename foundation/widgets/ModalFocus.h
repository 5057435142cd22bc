// The keyboard focus after a dialog, a message box or another window closes.
//
// A window that closes leaves the focus to the window system: a window
// manager gives it to the window beneath, but without one (or when the
// window beneath is not the one the system picks) the focus is left nowhere
// and the keys do nothing until the user clicks. The keeper notes, as each
// modal window shows or any other window becomes active, which window was
// active before it; when that window closes holding the focus and nothing
// has taken it since, the window beneath becomes active again, its focus on
// the control that had it there (or on its first control, when that one has
// gone). A window that closes while the user is in another program leaves
// the focus there.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class TModalFocusKeeper final : public QObject
{
public:
    // Watches every window of the application while it lives.
    explicit TModalFocusKeeper(QObject* parent = nullptr);
    ~TModalFocusKeeper() override;

    TModalFocusKeeper(const TModalFocusKeeper&) = delete;
    TModalFocusKeeper& operator=(const TModalFocusKeeper&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TOver
    {
        const QWidget* Window = nullptr; // compared only: it may be on its way out
        QPointer<QWidget> Beneath;       // active before it
    };

    void Note(const QWidget& window, QWidget* beneath);
    void Closed(const QWidget* window, bool hadTheFocus);
    void GiveBack(const TOver& over);

    std::vector<TOver> FOver;
    QPointer<QWidget> FLastActive;
};
