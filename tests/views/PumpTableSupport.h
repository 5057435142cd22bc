// A small model list and its row classes for the table tests: pumps with a
// number and a name, shown in two columns (field 1 "Number", field 2
// "Name"); the rows edit the number in a spin box (0..100), the name in a
// line edit and the stage (field 3) in a combo box.
#pragma once

#include "common/TestSupport.h"
#include "foundation/objects/ObjectListBase.h"
#include "views/tables/CanvasFunctions.h"
#include "views/tables/ListViewItemObject.h"
#include "views/tables/RowClassRegistration.h"

#include <functional>

namespace tarvix::test {

enum TPumpField
{
    pfNumber = 1,
    pfName = 2,
    pfStage = 3,
};

class TPumpItem : public TObjectBase
{
public:
    explicit TPumpItem(IObjectInterface* owner = nullptr, int number = 0, const QString& name = QString());
    int Number = 0;
    QString Label;
    int Stage = 0;
};

// The heading: two columns, captions by field.
class TPumpHeadingRow : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    void ClearColumnMap() override
    {
        TListViewItem::ClearColumnMap();
        AddColumnField(0, pfNumber);
        AddColumnField(0, pfName);
    }
    QString GetFieldText(int fieldId, int) const override
    {
        switch (fieldId) {
        case pfNumber:
            return QStringLiteral("Number");
        case pfName:
            return QStringLiteral("Name");
        default:
            return QString();
        }
    }
};

// A data row: texts, compare, hints, an invalid number in red, editors.
class TPumpRow : public TPumpHeadingRow
{
public:
    using TPumpHeadingRow::TPumpHeadingRow;

    // What the editors reported: one entry per report, the editor's value.
    QStringList Reports;
    // The input the row got: kind, key and field of each.
    QList<QList<int>> Inputs;

    TPumpItem* Pump() const { return dynamic_cast<TPumpItem*>(GetBoundObject()); }
    void SetListMode() override { SetHeadingMode(false); }
    QString GetDataText(int, int fieldId) const override
    {
        switch (fieldId) {
        case pfNumber:
            return QString::number(Pump()->Number);
        case pfName:
            return Pump()->Label;
        default:
            return QString();
        }
    }
    QString GetFieldHint(int, int, int, int fieldId) const override
    {
        return fieldId == pfName ? QStringLiteral("Pump ") + Pump()->Label : QString();
    }
    int CompareByField(const TListViewItem* other, int fieldId) const override
    {
        const auto* pump = static_cast<const TPumpRow*>(other)->Pump();
        if (fieldId == pfNumber)
            return Pump()->Number - pump->Number;
        if (fieldId == pfName)
            return QString::compare(Pump()->Label, pump->Label);
        return 0;
    }
    TDisplayProperties DataDisplayProperties(int, int fieldId, const TDisplayProperties& properties) const override
    {
        return ErrorTextStyle(properties, fieldId == pfNumber && Pump()->Number > 100);
    }
    int DataImageIndex(int, int fieldId) const override { return fieldId == pfNumber ? Pump()->Stage : -1; }
    void EditField(TCellEditContext& context, int listIndex, const TDisplayProperties& properties, int,
                   int fieldId) override
    {
        if (fieldId == pfNumber)
            CreateSpinEditorInRange(context, this, Pump()->Number, {}, properties, fieldId, 0, listIndex, 0, 100);
        else if (fieldId == pfName)
            CreateEditEditor(context, this, Pump()->Label, {}, properties, fieldId, 0, listIndex);
    }
    void FieldInput(QAbstractItemView*, int, const TCellInputEvent& event, const TDisplayProperties&, int fieldId,
                    int) override
    {
        Inputs.append({event.Kind, event.Key, fieldId});
    }
    void EditorValueChanged(QWidget* editor, int, int, int fieldId) override
    {
        if (auto* spin = AsSpinEditTemp(editor)) {
            Pump()->Number = spin->value();
            Reports.append(QString::number(spin->value()));
        } else if (auto* edit = AsEditTemp(editor)) {
            Pump()->Label = edit->text();
            Reports.append(edit->text());
        } else if (auto* combo = AsComboBoxTemp(editor)) {
            Pump()->Stage = combo->currentIndex();
            Reports.append(combo->currentText());
        }
        (void)fieldId;
    }
};

inline TPumpItem::TPumpItem(IObjectInterface* owner, int number, const QString& name)
    : TObjectBase(owner), Number(number), Label(name)
{
    SetListDataItemClass(ListViewItemClassOf<TPumpRow>());
}

class TPumpList : public TObjectListBase
{
public:
    TPumpList()
    {
        SetMaxCount(10);
        SetListItemClass(ListViewItemClassOf<TPumpHeadingRow>());
    }
    TPumpItem* Append(int number, const QString& name)
    {
        auto* item = new TPumpItem(this, number, name);
        Add(std::unique_ptr<TObjectBasic>(item));
        return item;
    }
    TPumpItem* Pump(int index) const { return dynamic_cast<TPumpItem*>(GetItem(index)); }
};

} // namespace tarvix::test
