#include "views/tables/ColumnFitter.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

TColumnFitter::TColumnFitter(QAbstractItemView* view) : QObject(view), FView(view), FWatchedView(view)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, [this] { FitNow(); });
    if (view) {
        view->installEventFilter(this);
        // (A line list's lines are at least as wide as the list.)
        if (qobject_cast<QListView*>(view)) {
            FWatchedViewport = view->viewport();
            view->viewport()->installEventFilter(this);
        }
    }
    if (QHeaderView* header = Header()) {
        FWatchedHeading = header->viewport();
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int column, int oldWidth, int width) {
            // (A column shown again comes back from no width at all.)
            if (oldWidth > 0)
                SectionResized(column, width);
        });
        // The view sizes the column to its texts first; from now on it
        // follows them again.
        connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
            FHeld.remove(column);
            Schedule(true);
        });
    }
    FollowModel();
}

bool TColumnFitter::IsStretchedLast(int column) const
{
    QHeaderView* header = Header();
    if (!header || !header->stretchLastSection())
        return false;
    int last = header->count() - 1;
    while (last > 0 && header->isSectionHidden(header->logicalIndex(last)))
        --last;
    return header->logicalIndex(last) == column;
}

void TColumnFitter::SectionResized(int column, int width)
{
    QHeaderView* header = Header();
    // The header stretches its last shown column by itself.
    if (FFitting || !header || header->isSectionHidden(column) || IsStretchedLast(column))
        return;
    if (FUserResizing)
        FHeld.insert(column, width);
    else
        FGiven.insert(column, width);
}

void TColumnFitter::SetGivenWidth(int column, int width)
{
    FGiven.insert(column, std::max(width, 0));
    if (QHeaderView* header = Header(); header && column >= 0 && column < header->count()) {
        FFitting = true;
        header->resizeSection(column, std::max(width, 0));
        FFitting = false;
    }
    Schedule(true);
}

void TColumnFitter::FollowModel()
{
    if (FModel)
        disconnect(FModel, nullptr, this, nullptr);
    FModel = FView ? FView->model() : nullptr;
    if (!FModel)
        return;
    const auto refill = [this] { Schedule(true); };
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        FLinesAnew = true;
        Schedule(true);
    });
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, refill);
    connect(FModel, &QAbstractItemModel::columnsInserted, this, refill);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (!parent.isValid())
            RowsChanged(first, last);
    });
    connect(FModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) { DataChanged(topLeft, bottomRight); });
    connect(FModel, &QAbstractItemModel::headerDataChanged, this, [this] { Schedule(false); });
    FLinesAnew = true;
    Schedule(true);
}

void TColumnFitter::Schedule(bool refill)
{
    // (Asked as a pointer only: a list's own model, reset as the list is
    // destroyed, asks for a fitting of a list that is no list any more.)
    if (FView.isNull())
        return;
    FRefill = FRefill || refill;
    if (!FTimer.isActive())
        FTimer.start();
}

void TColumnFitter::RowsChanged(int first, int last)
{
    if (first < 0 || last < first)
        return;
    FChangedFirst = FChangedFirst < 0 ? first : std::min(FChangedFirst, first);
    FChangedLast = std::max(FChangedLast, last);
    Schedule(false);
}

void TColumnFitter::DataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!FModel || topLeft.parent().isValid())
        return;
    const int rows = FModel->rowCount();
    // Every row changed: as a refill, but a view of live values only widens.
    if (topLeft.row() <= 0 && bottomRight.row() >= rows - 1 && !FWidensOnly && !LineList())
        Schedule(true);
    else
        RowsChanged(std::max(topLeft.row(), 0), std::min(bottomRight.row(), rows - 1));
}

void TColumnFitter::FitLater(int row)
{
    if (!FModel)
        return;
    if (row >= 0 && row < FModel->rowCount())
        RowsChanged(row, row);
    else if (FWidensOnly)
        RowsChanged(0, FModel->rowCount() - 1);
    else
        Schedule(true);
}

int TColumnFitter::RowsWidth(int column, int first, int last) const
{
    // Many rows: the view measures as many as it would for the column.
    if (last - first >= 200 && !LineList())
        return FView->sizeHintForColumn(column);
    int width = 0;
    int indentation = 0;
    if (const auto* tree = qobject_cast<const QTreeView*>(FView.data());
        tree && tree->rootIsDecorated() && column == tree->treePosition())
        indentation = tree->indentation();
    for (int row = first; row <= last; ++row)
        width = std::max(width, FView->sizeHintForIndex(FModel->index(row, column)).width() + indentation);
    // (The grid's line between the cells.)
    if (const auto* table = qobject_cast<const QTableView*>(FView.data()); table && table->showGrid())
        ++width;
    return width;
}

QListView* TColumnFitter::LineList() const
{
    auto* list = qobject_cast<QListView*>(FView.data());
    return list && list->uniformItemSizes() && list->viewMode() == QListView::ListMode &&
                   list->flow() == QListView::TopToBottom
               ? list
               : nullptr;
}

void TColumnFitter::FitLines(int changedFirst, int changedLast)
{
    QListView* list = LineList();
    const int rows = FModel->rowCount();
    if (rows == 0) {
        FLineWidth = 0;
        if (list->gridSize().isValid())
            list->setGridSize(QSize());
        return;
    }
    // Measured anew: the newest lines, as many as a column's fitting
    // measures; then each line added or changed.
    if (FLinesAnew) {
        FLineWidth = RowsWidth(0, std::max(0, rows - 1000), rows - 1);
        FLinesAnew = false;
    } else if (changedFirst >= 0 && changedFirst <= changedLast) {
        FLineWidth = std::max(FLineWidth, RowsWidth(0, changedFirst, changedLast));
    }
    const QSize line(std::max(FLineWidth, list->viewport()->width()),
                     list->sizeHintForIndex(FModel->index(0, 0)).height());
    if (list->gridSize() != line)
        list->setGridSize(line);
}

QHeaderView* TColumnFitter::Header() const
{
    if (auto* tree = qobject_cast<QTreeView*>(FView.data()))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(FView.data()))
        return table->horizontalHeader();
    return nullptr;
}

void TColumnFitter::FitNow()
{
    FTimer.stop();
    const bool refill = FRefill;
    const int changedFirst = FChangedFirst;
    const int changedLast = std::min(FChangedLast, FModel ? FModel->rowCount() - 1 : -1);
    FRefill = false;
    FChangedFirst = FChangedLast = -1;
    if (!FModel || FView->model() != FModel)
        return;
    if (LineList()) {
        FitLines(changedFirst, changedLast);
        emit Fitted();
        return;
    }
    QHeaderView* header = Header();
    if (!header)
        return;
    FFitted.clear();
    FFitting = true;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The header or the user size these columns; a fixed one keeps the
        // width its owner gave it.
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
        if (mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents || mode == QHeaderView::Fixed ||
            FHeld.contains(column)) {
            FFitted.insert(column, header->sectionSize(column));
            continue;
        }
        int width = GivenWidth(column);
        if (!header->isHidden())
            width = std::max(width, header->sectionSizeHint(column));
        if (refill) {
            width = std::max(width, FView->sizeHintForColumn(column));
        } else {
            // Changed texts widen the column only.
            width = std::max(width, header->sectionSize(column));
            if (changedFirst >= 0 && changedFirst <= changedLast)
                width = std::max(width, RowsWidth(column, changedFirst, changedLast));
        }
        FFitted.insert(column, width);
        if (header->sectionSize(column) != width)
            header->resizeSection(column, width);
    }
    FFitting = false;
    emit Fitted();
}

int TColumnFitter::FittedWidth() const
{
    int width = 0;
    for (int fitted : FFitted)
        width += fitted;
    return width;
}

bool TColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    // (Told apart as objects: while the view is being destroyed its
    // viewport and heading still send events, and it is no view any more.)
    if (watched == FWatchedView.data()) {
        switch (event->type()) {
        // (A page shown again may show texts of other objects that changed
        // meanwhile: an I/O point's name in a register column.)
        case QEvent::Show:
            Schedule(true);
            break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
            FLinesAnew = true;
            Schedule(true);
            break;
        default:
            break;
        }
    } else if (watched == FWatchedViewport.data()) {
        if (event->type() == QEvent::Resize && LineList())
            Schedule(false);
    } else if (watched == FWatchedHeading.data()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            FUserResizing = true;
            break;
        case QEvent::MouseButtonRelease:
            FUserResizing = false;
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
