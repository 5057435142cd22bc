// Stand-ins for the frame tests: a model object with one text field, an
// observer that records what it is told, and a window that holds a frame
// with a second control to move the focus to.
#pragma once

#include "common/TestSupport.h"
#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/ObjectBase.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace tarvix::test {

class TTank : public TObjectBase
{
public:
    explicit TTank(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        Label = NewField<TFieldString>(QStringLiteral("Label"));
        Label->SetCaption(QStringLiteral("Tank label"));
        Label->SetLengthLimits(3, 12);
        Label->SetValue(QStringLiteral("North"));
    }
    TFieldString* Label;
};

class TRecordingObserver : public IObjectObserver
{
public:
    std::vector<TObjectMessage> Messages;

    int CountOf(int code) const
    {
        int count = 0;
        for (const TObjectMessage& message : Messages)
            count += message.Code == code ? 1 : 0;
        return count;
    }
    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override { return nullptr; }
    void NotifyFrom(IObjectObserver*, TObjectMessage) override {}
    void Notify(TObjectMessage message) override { Messages.push_back(message); }
    TNotifyHandler GetNotifyHandler() override
    {
        return [](IObjectObserver* observer, TObjectMessage message) { observer->Notify(message); };
    }
    void AttachToModel() override {}
    void DetachFromModel() override {}
    void LoadView() override {}
    void RefreshView() override {}
};

// A shown, active window with a layout, and an edit the focus can move to.
class THostWindow : public QWidget
{
public:
    THostWindow()
    {
        setObjectName(QStringLiteral("Host"));
        Layout = new QVBoxLayout(this);
        Other = new QLineEdit(this);
        Other->setObjectName(QStringLiteral("Other"));
        Layout->addWidget(Other);
        resize(420, 160);
    }
    void ShowActive()
    {
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
    }
    QVBoxLayout* Layout;
    QLineEdit* Other;
};

inline bool WaitUntilFocus(const QWidget* widget)
{
    return WaitUntil([widget] { return widget->hasFocus(); }, 2000);
}

} // namespace tarvix::test
