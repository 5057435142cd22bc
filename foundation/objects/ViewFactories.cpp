#include "foundation/objects/ViewFactories.h"

IViewForm::~IViewForm() = default;
TFrameViewClass::~TFrameViewClass() = default;
TFormViewClass::~TFormViewClass() = default;
TTreeViewItemClass::~TTreeViewItemClass() = default;
TListViewItemClass::~TListViewItemClass() = default;
IViewTree::~IViewTree() = default;
