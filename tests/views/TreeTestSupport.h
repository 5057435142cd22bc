// An N8 project for the project tree's tests: the tree item classes
// registered as the program registers them, and frame classes for the N8
// objects whose frames the tests count.
#pragma once

#include "n8model/N8UnitTestSupport.h"

#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QWidget>

#include <optional>

namespace tarvix::test {

// A frame that only says which object it shows, and counts its kind.
class TTreeTestFrame : public QWidget
{
public:
    TTreeTestFrame(QWidget* parent, TObjectBasic* object) : QWidget(parent), Object(object) { ++Alive; }
    ~TTreeTestFrame() override { --Alive; }
    TObjectBasic* Object;
    static inline int Alive = 0;
};

class TTreeTestFrameClass : public TFrameViewClass
{
public:
    QWidget* CreateForObject(QWidget* parent, TObjectBasic* object) const override
    {
        return new TTreeTestFrame(parent, object);
    }
    QWidget* CreateForObjects(QWidget* parent, const TObjectArray&, TObjectListBase* list) const override
    {
        return new TTreeTestFrame(parent, list);
    }
};

// Installs the tree item classes and, for every N8 object with a node of
// its own, a frame class making frames of `frameClass` (nil: none).
inline void InstallTreeViewClasses(TServiceScope& scope, const TFrameViewClass* frameClass)
{
    TN8ViewClasses& classes = N8ViewClasses();
    scope.AtEnd([saved = classes] { N8ViewClasses() = saved; });
    RegisterTreeViewItemClasses(scope);
    for (const TFrameViewClass** field :
         {&classes.NetworkSettingsFrame, &classes.RS232Frame, &classes.RS485Frame, &classes.ModbusTCPFrame,
          &classes.MappingsFrame, &classes.SensitivityBlocksFrame, &classes.UpdateFailuresFrame,
          &classes.RBXDescriptionsFrame})
        *field = frameClass;
}

// The captions of the node's children, in order.
inline QStringList ChildCaptions(const TTreeNode* node)
{
    QStringList captions;
    for (int i = 0; node && i < node->GetCount(); ++i)
        captions.append(node->GetChild(i)->GetText());
    return captions;
}

// The first child of `node` captioned `caption`, or nil.
inline TTreeNode* ChildNamed(const TTreeNode* node, const QString& caption)
{
    for (int i = 0; node && i < node->GetCount(); ++i)
        if (node->GetChild(i)->GetText() == caption)
            return node->GetChild(i);
    return nullptr;
}

// An N8 project whose objects are made after the tree's view classes are
// in place.
class TTreeProjectTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        FViews.emplace();
        InstallTreeViewClasses(*FViews, &FrameClass);
        TN8ProjectTest::SetUp();
    }
    void TearDown() override
    {
        TN8ProjectTest::TearDown();
        FViews.reset();
    }

    TTreeTestFrameClass FrameClass;

private:
    std::optional<TServiceScope> FViews;
};

} // namespace tarvix::test
