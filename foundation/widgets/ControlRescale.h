// Rescaling of forms, dialogs, frames and table grids to the screen's
// resolution.
//
// The geometry engine records the positions, sizes and size limits of a
// tree of widgets, multiplies them by a factor and writes them back. Only
// the children of container widgets are visited; the containers are given
// by class lists (a class stands for itself and its descendants, except
// QWidget and QFrame, which stand only for widgets of exactly that class:
// the plain pages and panels, not every label or view derived from them).
#pragma once

#include "foundation/core/Rescale.h"

#include <QList>

#include <memory>
#include <vector>

class QMetaObject;
class QTableView;
class QWidget;

using TControlClassList = QList<const QMetaObject*>;

struct TControlDetails;
using TControlDetailsArray = std::vector<std::unique_ptr<TControlDetails>>;

// One node of a recorded widget tree.
struct TControlDetails
{
    QWidget* Control = nullptr; // not owned
    TControlGeometry Geometry;
    TControlDetailsArray Children;
};

// Containers whose children are rescaled: dialogs, main windows, group
// boxes, tab widgets with their page stacks, scroll areas, and plain frames
// and widgets (panels and pages).
TControlClassList& RescaleContainerClasses();
// Containers whose children are never rescaled (empty at start).
TControlClassList& RescaleExcludedClasses();

bool ControlIsOfAnyClass(const QWidget* control, const TControlClassList& classes);
// How a widget scales: labels and single-line edits keep their height, a
// label that follows its text (QLabel without word wrap, unless its
// property "autoSize" is false) keeps its width.
TControlScaleRule ControlScaleRule(const QWidget* control);

// A node for every child widget of `control`; the children of a child are
// collected only when it passes the class test (included when the include
// list is empty or names its class, and not excluded). With `isRoot` the
// control itself is not tested.
TControlDetailsArray CollectControlDetails(QWidget* control, const TControlClassList& include,
                                           const TControlClassList& exclude, bool isRoot);
void StoreControlDetails(TControlDetailsArray& tree);
void ScaleControlDetails(TControlDetailsArray& tree, double factor);
// Top, left, width, height, then each size limit above 0, then the children.
void ApplyControlDetails(const TControlDetailsArray& tree);

// Client size × factor rounded up and the size limits scaled; nothing at 1.
void ScaleFormClientSize(QWidget* form, double factor);
// Records the form's widgets (the form itself always counts as a
// container), enlarges its client area by factor × 1.05, scales the
// recorded geometry and writes it back.
void RescaleFormControls(QWidget* form, const TControlClassList& include, const TControlClassList& exclude,
                         double factor);
// The same for a frame, whose width and height are scaled (rounded up).
void RescaleFrameControls(QWidget* frame, const TControlClassList& include, const TControlClassList& exclude,
                          bool isRoot, double factor);

// Records the resolution of the form's screen (logical pixels per inch) as
// the main window's; also kept in the form's properties
// "ScreenPixelsPerInch", "DesignPixelsPerInch" and "DpiScaleFactor".
TDpiScale InitDpiScaleFactor(QWidget* form);
// Rescales a form's widgets when the main window's factor is not 1 and
// FormBuxFix is on.
void RescaleForm(QWidget* form);
// Enlarges a dialog's client area by the dialog scale factor × 1.05 when
// FormBuxFix is on (by 5 % even at 96 pixels per inch).
void RescaleDialog(QWidget* form);
// Rescales a frame when the main window's factor is not 1 and FrameScale
// is on. A frame that carries the property "Rescaled" (the view frames) is
// rescaled once and then marked; others each time.
void RescaleFrame(QWidget* frame);
// When the dialog scale factor is not 1: the default row height, every row
// height and every column width × factor, rounded.
void RescaleOvcTable(QTableView* table);
