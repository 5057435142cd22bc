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
    FollowModel();
}

void TColumnFitter::SetGivenWidth(int column, int width)
{
    FGiven.insert(column, std::max(width, 0));
    if (QHeaderView* header = Header(); header && column >= 0 && column < header->count())
        header->resizeSection(column, std::max(width, 0));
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
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The header sizes these columns itself.
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
        if (mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents)
            continue;
        int width = GivenWidth(column);
        if (!header->isHidden())
            width = std::max(width, header->sectionSizeHint(column));
        width = std::max(width, FView->sizeHintForColumn(column));
        if (header->sectionSize(column) != width)
            header->resizeSection(column, width);
    }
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
