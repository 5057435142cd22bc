// The page that hosts frames: the navigator's frames of N8 nodes and the
// main window's own frames (serial units, 720R-MT mappings and tables). One
// frame shows at a time.
#pragma once

#include "app/pages/PageHost.h"

#include <QList>

#include <functional>

class TGeneralPage : public TPage
{
    Q_OBJECT
public:
    explicit TGeneralPage(TPageHost& host, QWidget* parent = nullptr);

    // What a kind shown on this page does after the page is current (the
    // serial units frame, the 720R-MT frames); kinds without one show no
    // frame.
    using TKindHandler = std::function<void(TGeneralPage& page, TTreeNode* node)>;
    void SetKindHandler(int kind, TKindHandler handler);
    // What a kind's frame does when the selection leaves it while its values
    // are not yet applied (the 720R-MT tables save their image).
    void SetKindLeaveHandler(int kind, std::function<void()> handler);
    // What a frame does when the project closes or its tree goes: it lets go
    // of the unit it shows.
    void AddReleaseHandler(std::function<void()> handler);

    void ShowForNode(TTreeNode* node) override;
    void ApplyOnLeave() override;
    void ReleaseNode() override;
    // The frame visible and enabled, every other frame of the box hidden and
    // disabled (nullptr: all hidden).
    void ShowGeneralFrame(QWidget* frame);

private:
    TKindHandler FHandlers[NodeKinds::Count];
    std::function<void()> FLeaveHandlers[NodeKinds::Count];
    QList<std::function<void()>> FReleaseHandlers;
};
