// How model objects reach their views without knowing them.
//
// A model object names the classes of the frame, dialog, list row and tree
// item that show it; the views subsystem supplies one factory object per
// class (usually a static instance) and the model constructs through it. The
// model never includes a widget header: widgets appear here only as
// forward-declared pointers.
#pragma once

#include "foundation/objects/ObjectBasic.h"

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

// A view frame class: frames are owned by their parent widget.
class TFrameViewClass
{
public:
    virtual ~TFrameViewClass();
    // A frame bound to the object, placed in `parent`.
    virtual QWidget* CreateForObject(QWidget* parent, TObjectBasic* object) const = 0;
    // A frame over several objects, e.g. all items of a list.
    virtual QWidget* CreateForObjects(QWidget* parent, const TObjectArray& objects, TObjectListBase* list) const = 0;
};

// A view form (dialog) class.
class TFormViewClass
{
public:
    virtual ~TFormViewClass();
    // A form bound to the object, with no owning list.
    virtual std::unique_ptr<IViewForm> CreateForObject(QObject* owner, TObjectBasic* object) const = 0;
    // A form for an item of a list: the item (nil for a new item) and the
    // list (nil when an object edits itself).
    virtual std::unique_ptr<IViewForm> CreateForListItem(QObject* owner, TObjectBase* item,
                                                         TObjectListBase* list) const = 0;
};

// A tree item class: the data object of a tree node, owned by the views.
class TTreeViewItemClass
{
public:
    virtual ~TTreeViewItemClass();
    virtual IObjectObserver* CreateForNode(QObject* owner, TObjectBase* object, TTreeNode* node) const = 0;
};

// A list row class: a row showing an object, owned by the views.
class TListViewItemClass
{
public:
    virtual ~TListViewItemClass();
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
