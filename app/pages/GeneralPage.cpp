/*
 * Shows, for the current node, the one frame that belongs to its kind, by way of handler tables
 * indexed by kind number. Other code registers the handlers first; ShowForNode then runs the
 * kind's handler, which can pick a frame through ShowGeneralFrame, and ApplyOnLeave runs the leave
 * handler of the kind the host reports as current at that moment.
 */
#include "app/pages/GeneralPage.h"

#include <QScrollArea>

TGeneralPage::TGeneralPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_General"), QStringLiteral("ScrollBox_General"), parent)
{}

void TGeneralPage::SetKindHandler(int kind, TKindHandler handler)
{
    if (kind >= 0 && kind < NodeKinds::Count)
        FHandlers[kind] = std::move(handler);
}

void TGeneralPage::SetKindLeaveHandler(int kind, std::function<void()> handler)
{
    if (kind >= 0 && kind < NodeKinds::Count)
        FLeaveHandlers[kind] = std::move(handler);
}

void TGeneralPage::AddReleaseHandler(std::function<void()> handler)
{
    FReleaseHandlers.append(std::move(handler));
}

void TGeneralPage::ReleaseNode()
{
    for (const std::function<void()>& handler : FReleaseHandlers)
        handler();
    // The frames let go of their units first, before the base page releases its node.
    TPage::ReleaseNode();
}

void TGeneralPage::ApplyOnLeave()
{
    const int kind = Host().CurrentKind();
    if (kind >= 0 && kind < NodeKinds::Count && FLeaveHandlers[kind])
        FLeaveHandlers[kind]();
}

void TGeneralPage::ShowForNode(TTreeNode* node)
{
    ShowOwnScrollBox();
    const int kind = Host().CurrentKind();
    if (kind >= 0 && kind < NodeKinds::Count && FHandlers[kind])
        FHandlers[kind](*this, node);
    else
        ShowGeneralFrame(nullptr);
}

void TGeneralPage::ShowGeneralFrame(QWidget* frame)
{
    // The frames are the scroll box's direct children other than its own
    // viewport and scroll bars. Taken first: raising the frame reorders the
    // box's children, and a frame the loop passed over would stay drawn.
    QScrollArea* box = ScrollBox();
    QList<QWidget*> frames;
    for (QObject* child : box->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget != box->viewport() && !widget->objectName().startsWith(QLatin1String("qt_")))
            frames.append(widget);
    }
    for (QWidget* widget : frames)
        if (widget != frame) {
            widget->setVisible(false);
            widget->setEnabled(false);
        }
    // A frame that is not a direct child of the scroll box is not shown, and the page is then left
    // with every frame hidden and disabled.
    if (frame && frames.contains(frame)) {
        frame->setGeometry(box->rect());
        frame->setEnabled(true);
        frame->show();
        frame->raise();
    }
}
