// How model objects reach their views without knowing them.
//
// A model object names the classes of the frame, dialog, list row and tree
// item that show it; the views subsystem supplies one factory object per
// class and registers it under the class's name in ViewClasses() when the
// program starts (RegisterViewsServices); the model looks the class up by
// that name and constructs through it. The model never includes a widget
// header: widgets appear here only as forward-declared pointers.
#pragma once

#include "foundation/objects/ObjectBasic.h"
#include "foundation/services/Seam.h"

#include <memory>

class QObject;
class QWidget;
// A node of the views' tree; the model only passes it along.
class TTreeNode;

// A dialog as the model sees it: shown modally, then freed by its creator.
class IViewForm
{
public:
    virtual ~IViewForm();
    // Shows the dialog modally and answers its modal result (1 = OK).
    virtual int ShowModal() = 0;
};

// What every view class factory is: the registry holds them by class name.
class TViewClass
{
public:
    virtual ~TViewClass();
};

// The view classes by class name ("TFrame_ViewFieldString", "TListViewUnit",
// ...), names compared exactly; the views register theirs, the registry
// keeps plain pointers to factories that live as long as the program.
TRegistry<const TViewClass*>& ViewClasses();
// The class registered under the name when it is of kind C; nullptr when
// none is, or it is of another kind.
template <class C> const C* FindViewClass(const QString& className)
{
    const TViewClass* const* found = ViewClasses().Find(className);
    return found ? dynamic_cast<const C*>(*found) : nullptr;
}

// A view frame class: frames are owned by their parent widget.
class TFrameViewClass : public TViewClass
{
public:
    // A frame bound to the object, placed in `parent`.
    virtual QWidget* CreateForObject(QWidget* parent, TObjectBasic* object) const = 0;
    // A frame over several objects, e.g. all items of a list.
    virtual QWidget* CreateForObjects(QWidget* parent, const TObjectArray& objects, TObjectListBase* list) const = 0;
};

// A view form (dialog) class.
class TFormViewClass : public TViewClass
{
public:
    // A form bound to the object, with no owning list.
    virtual std::unique_ptr<IViewForm> CreateForObject(QObject* owner, TObjectBasic* object) const = 0;
    // A form for an item of a list: the item (nil for a new item) and the
    // list (nil when an object edits itself).
    virtual std::unique_ptr<IViewForm> CreateForListItem(QObject* owner, TObjectBase* item,
                                                         TObjectListBase* list) const = 0;
};

// A tree item class: the data object of a tree node, owned by the views.
class TTreeViewItemClass : public TViewClass
{
public:
    virtual IObjectObserver* CreateForNode(QObject* owner, TObjectBase* object, TTreeNode* node) const = 0;
};

// A list row class: a row showing an object, owned by the views.
class TListViewItemClass : public TViewClass
{
public:
    virtual IObjectObserver* CreateWithIndex(QObject* owner, int rowIndex, TObjectBase* object) const = 0;
};

// The tree a model object adds its node to.
class IViewTree
{
public:
    virtual ~IViewTree();
    // Adds an untitled child under `parent` (nil: at the top) and answers it.
    virtual TTreeNode* AddChildNode(TTreeNode* parent) = 0;
    // Makes the item (or nil) the node's data.
    virtual void SetNodeData(TTreeNode* node, IObjectObserver* item) = 0;
};
