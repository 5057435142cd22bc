/*
 * Scales widget trees in separate passes: collect the nodes, store their geometry, multiply the
 * stored numbers, then write them back. The form or frame itself is resized between storing and
 * writing, so the passes must keep their order. RescaleForm and RescaleFrame start this work when
 * the main factor and their setting call for it, while RescaleDialog changes only the outer size
 * and RescaleOvcTable only rows and columns. InitDpiScaleFactor belongs before them, since it
 * records the resolution behind the main factor.
 */
#include "foundation/widgets/ControlRescale.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

namespace {

constexpr int NoLimit = QWIDGETSIZE_MAX;
const char* const RescaledProperty = "Rescaled";

// Qt's "no maximum" value becomes 0, which ApplyConstraints skips. An unbounded widget thus stays
// unbounded instead of getting a scaled limit.
int LimitOrZero(int value)
{
    return value >= NoLimit ? 0 : value;
}

TSizeConstraints ConstraintsOf(const QWidget* control)
{
    return {control->minimumHeight(), control->minimumWidth(), LimitOrZero(control->maximumHeight()),
            LimitOrZero(control->maximumWidth())};
}

void ApplyConstraints(QWidget* control, const TSizeConstraints& constraints)
{
    if (constraints.MinHeight > 0)
        control->setMinimumHeight(constraints.MinHeight);
    if (constraints.MinWidth > 0)
        control->setMinimumWidth(constraints.MinWidth);
    if (constraints.MaxHeight > 0)
        control->setMaximumHeight(constraints.MaxHeight);
    if (constraints.MaxWidth > 0)
        control->setMaximumWidth(constraints.MaxWidth);
}

bool PassesClassTest(const QWidget* control, const TControlClassList& include, const TControlClassList& exclude)
{
    // An empty include list admits every class, and an exclusion wins over an inclusion.
    if (!include.isEmpty() && !ControlIsOfAnyClass(control, include))
        return false;
    return !ControlIsOfAnyClass(control, exclude);
}

double MainFactor()
{
    return MainDpiScale().DpiScaleFactor;
}

} // namespace

// Returns the one shared list by reference, so a class added by a caller counts in each later
// RescaleForm and RescaleFrame.
TControlClassList& RescaleContainerClasses()
{
    static TControlClassList classes{&QDialog::staticMetaObject,        &QMainWindow::staticMetaObject,
                                     &QGroupBox::staticMetaObject,      &QTabWidget::staticMetaObject,
                                     &QStackedWidget::staticMetaObject, &QScrollArea::staticMetaObject,
                                     &QFrame::staticMetaObject,         &QWidget::staticMetaObject};
    return classes;
}

TControlClassList& RescaleExcludedClasses()
{
    static TControlClassList classes;
    return classes;
}

bool ControlIsOfAnyClass(const QWidget* control, const TControlClassList& classes)
{
    if (!control)
        return false;
    const QMetaObject* meta = control->metaObject();
    for (const QMetaObject* cls : classes) {
        // Plain widgets and frames are the pages and panels; their many
        // descendants (labels, views, edits) are no containers.
        if (cls == &QWidget::staticMetaObject || cls == &QFrame::staticMetaObject) {
            // A subclass without Q_OBJECT reports its base's meta object, so it still counts here
            // as a plain widget or frame.
            if (meta == cls)
                return true;
        } else if (meta->inherits(cls)) {
            return true;
        }
    }
    return false;
}

TControlScaleRule ControlScaleRule(const QWidget* control)
{
    TControlScaleRule rule;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        rule.FixedHeight = true;
        const QVariant autoSize = label->property("autoSize");
        // A label without the property counts as following its text; only word wrap or a stored
        // false turns that off.
        rule.AutoSizeLabel = !label->wordWrap() && (!autoSize.isValid() || autoSize.toBool());
        if (label->alignment() & Qt::AlignRight)
            rule.Align = TControlScaleRule::AlignRight;
        else if (label->alignment() & Qt::AlignHCenter)
            rule.Align = TControlScaleRule::AlignCentre;
    } else if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control)) {
        rule.FixedHeight = true;
    }
    return rule;
}

TControlDetailsArray CollectControlDetails(QWidget* control, const TControlClassList& include,
                                           const TControlClassList& exclude, bool isRoot)
{
    TControlDetailsArray tree;
    // The caller has already made a node for this control, so a control that fails the test is
    // still scaled itself; only its inner widgets are left alone.
    if (!control || (!isRoot && !PassesClassTest(control, include, exclude)))
        return tree;
    for (QObject* object : control->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Dialogs and popups parented here are windows with screen coordinates of their own, not
        // positions inside this control.
        if (!child || child->isWindow())
            continue;
        auto node = std::make_unique<TControlDetails>();
        node->Control = child;
        node->Children = CollectControlDetails(child, include, exclude, false);
        tree.push_back(std::move(node));
    }
    return tree;
}

void StoreControlDetails(TControlDetailsArray& tree)
{
    for (auto& node : tree) {
        const QWidget* control = node->Control;
        node->Geometry = {control->y(), control->x(), control->height(), control->width(), ConstraintsOf(control)};
        StoreControlDetails(node->Children);
    }
}

void ScaleControlDetails(TControlDetailsArray& tree, double factor)
{
    for (auto& node : tree) {
        // Only the record changes here, no widget. A second pass over the same tree would multiply
        // the factor in twice.
        node->Geometry = ScaleControlGeometry(node->Geometry, ControlScaleRule(node->Control), factor);
        ScaleControlDetails(node->Children, factor);
    }
}

void ApplyControlDetails(const TControlDetailsArray& tree)
{
    for (const auto& node : tree) {
        QWidget* control = node->Control;
        const TControlGeometry& g = node->Geometry;
        // The parent is written before its children, because its resize event may move them; their
        // own recorded places then have the last word.
        control->move(g.Left, g.Top);
        control->resize(g.Width, g.Height);
        ApplyConstraints(control, g.Constraints);
        ApplyControlDetails(node->Children);
    }
}

void ScaleFormClientSize(QWidget* form, double factor)
{
    if (!form || factor == 1.0)
        return;
    const TSizeConstraints constraints = ScaleSizeConstraints(ConstraintsOf(form), factor);
    // Taken before the limits are applied, since a raised minimum can enlarge the form at once and
    // the factor would then count twice.
    const QSize size(CeilToInt(factor * form->width()), CeilToInt(factor * form->height()));
    // Limits first, so that the new size is not held to the old ones.
    ApplyConstraints(form, constraints);
    form->resize(size);
}

void RescaleFormControls(QWidget* form, const TControlClassList& include, const TControlClassList& exclude,
                         double factor)
{
    // Every form counts as a container, whatever class derives from it.
    TControlDetailsArray tree = CollectControlDetails(form, include, exclude, true);
    // Stored before the form grows, as the resize may shift children and their original places
    // would be lost.
    StoreControlDetails(tree);
    // With a factor of 1.25 the form grows by 1.3125, so a width of 401 becomes 526.3 and is
    // rounded up to 527.
    ScaleFormClientSize(form, factor * 1.05);
    ScaleControlDetails(tree, factor);
    ApplyControlDetails(tree);
}

void RescaleFrameControls(QWidget* frame, const TControlClassList& include, const TControlClassList& exclude,
                          bool isRoot, double factor)
{
    // The frame must not be null: its size is read below without a test. RescaleFrame checks this
    // before calling.
    TControlDetailsArray tree = CollectControlDetails(frame, include, exclude, isRoot);
    StoreControlDetails(tree);
    ScaleControlDetails(tree, factor);
    // The frame grows by the plain factor, without the extra 5 % of forms, and its own size limits
    // stay as they are.
    frame->resize(CeilToInt(factor * frame->width()), CeilToInt(factor * frame->height()));
    ApplyControlDetails(tree);
}

TDpiScale InitDpiScaleFactor(QWidget* form)
{
    // A null form, or one without a screen, falls back to the primary screen; 96 is used when
    // there is no screen at all.
    const QScreen* screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const int pixelsPerInch = screen ? RoundHalfEven(screen->logicalDotsPerInch()) : 96;
    const TDpiScale scale = InitDpiScale(pixelsPerInch);
    if (form) {
        form->setProperty("ScreenPixelsPerInch", scale.ScreenPixelsPerInch);
        form->setProperty("DesignPixelsPerInch", scale.DesignPixelsPerInch);
        form->setProperty("DpiScaleFactor", scale.DpiScaleFactor);
    }
    return scale;
}

void RescaleForm(QWidget* form)
{
    // Nothing marks a form as done, so each call multiplies the current geometry again.
    if (form && MainFactor() != 1.0 && FormBuxFixEnabled())
        RescaleFormControls(form, RescaleContainerClasses(), RescaleExcludedClasses(), MainFactor());
}

void RescaleDialog(QWidget* form)
{
    // The widgets inside keep their recorded places. A null form is turned away by
    // ScaleFormClientSize.
    if (FormBuxFixEnabled())
        ScaleFormClientSize(form, DialogScaleFactor() * 1.05);
}

void RescaleFrame(QWidget* frame)
{
    if (!frame || MainFactor() == 1.0 || !FrameScaleEnabled())
        return;
    // An invalid variant means that the frame lacks the property, which differs from a stored
    // false: only a frame that already carries it gets marked below.
    const QVariant rescaled = frame->property(RescaledProperty);
    if (rescaled.isValid() && rescaled.toBool())
        return;
    // Every frame counts as a container, whatever class derives from it.
    RescaleFrameControls(frame, RescaleContainerClasses(), RescaleExcludedClasses(), true, MainFactor());
    if (rescaled.isValid())
        frame->setProperty(RescaledProperty, true);
}

void RescaleOvcTable(QTableView* table)
{
    const double factor = DialogScaleFactor();
    if (!table || factor == 1.0)
        return;
    QHeaderView* rows = table->verticalHeader();
    // A new default resets the rows, so their heights are taken first.
    QList<int> heights;
    for (int row = 0; row < rows->count(); ++row)
        heights.append(table->rowHeight(row));
    rows->setDefaultSectionSize(RoundHalfEven(rows->defaultSectionSize() * factor));
    // Each height is scaled from its saved value, so at 1.25 a row of 33 becomes 41 whatever the
    // new default is.
    for (int row = 0; row < heights.size(); ++row)
        table->setRowHeight(row, RoundHalfEven(heights[row] * factor));
    // The row default does not touch the horizontal header, so widths can be read as they are
    // replaced.
    for (int column = 0; column < table->horizontalHeader()->count(); ++column)
        table->setColumnWidth(column, RoundHalfEven(table->columnWidth(column) * factor));
}
