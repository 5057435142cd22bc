#include "views/tables/ColumnFitter.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

TColumnFitter::TColumnFitter(QAbstractItemView* view) : QObject(view), FView(view)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, [this] { FitNow(); });
    if (view)
        view->installEventFilter(this);
    if (QHeaderView* header = Header())
        connect(header, &QHeaderView::sectionResized, this, [this](int column, int oldWidth, int width) {
            // (A column shown again comes back from no width at all.)
            if (oldWidth > 0)
                SectionResized(column, width);
        });
    FollowModel();
}

void TColumnFitter::SectionResized(int column, int width)
{
    QHeaderView* header = Header();
    if (FFitting || !header || header->isSectionHidden(column))
        return;
    // The header stretches its last shown column by itself.
    if (header->stretchLastSection()) {
        int last = header->count() - 1;
        while (last > 0 && header->isSectionHidden(header->logicalIndex(last)))
            --last;
        if (header->logicalIndex(last) == column)
            return;
    }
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
    Schedule();
}

void TColumnFitter::FollowModel()
{
    if (FModel)
        disconnect(FModel, nullptr, this, nullptr);
    FModel = FView ? FView->model() : nullptr;
    if (!FModel)
        return;
    const auto schedule = [this] { Schedule(); };
    connect(FModel, &QAbstractItemModel::modelReset, this, schedule);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, schedule);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, schedule);
    connect(FModel, &QAbstractItemModel::columnsInserted, this, schedule);
    connect(FModel, &QAbstractItemModel::dataChanged, this, schedule);
    connect(FModel, &QAbstractItemModel::headerDataChanged, this, schedule);
    Schedule();
}

void TColumnFitter::Schedule()
{
    if (FView && !FTimer.isActive())
        FTimer.start();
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
    QHeaderView* header = Header();
    if (!header || !FView->model())
        return;
    FFitted.clear();
    FFitting = true;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The header sizes these columns itself.
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
        if (mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents) {
            FFitted.insert(column, header->sectionSize(column));
            continue;
        }
        int width = GivenWidth(column);
        if (!header->isHidden())
            width = std::max(width, header->sectionSizeHint(column));
        width = std::max(width, FView->sizeHintForColumn(column));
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
    if (watched == FView.data()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            Schedule();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
