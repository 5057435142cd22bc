// The grid items of the I/O associations (IOAssociations.h): one grid item
// shows one association over a heading row and its data rows, one row per
// register (or two-register value) carried.
//
// An item keeps a working copy of the rows with each side's cached register
// description, restriction range and messages; it draws the cells, opens
// the in-place editors and register selectors, checks every register
// against the unit's restriction ranges and writes every change back into
// the association at once. Each change is reported to the owner view as
// 1125 and to OnItemChanged.
#pragma once

#include "project/units/IORegisterTypes.h"
#include "views/n8/associations/IOAssociations.h"
#include "views/tables/CanvasFunctions.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class TUnit;

// A message of a side: 0 warning, 1 hint, 2 error.
struct TErrorRecord
{
    int Kind = 2;
    QString Text;
};
constexpr int erWarning = 0;
constexpr int erHint = 1;
constexpr int erError = 2;

struct TErrorStatus
{
    bool Checked = false;
    QList<TErrorRecord> Messages;

    bool HasError() const;
    void Clear()
    {
        Checked = false;
        Messages.clear();
    }
    void AddError(const QString& text) { Messages.append({erError, text}); }
};

// One side of a row: its register, the cached description and range, and
// its messages.
struct TRegAssociationSide
{
    TErrorStatus Status;
    qint32 Register = -1;
    // "#" and the register number (the single item's remote side).
    QString Reference;
    bool DescriptionLoaded = false;
    TIORegisterDescription Description;
    TIOAddressRestrictionRange Range;
    bool RangeLookedUp = false;
    bool RangeFound = false;

    // Description, range and messages are looked up again.
    void Forget();
};

struct TRegAssociation
{
    TRegAssociationSide Local;
    TRegAssociationSide Remote;
    TErrorStatus Status;
};

class TIOAssociationBaseView : public TGridViewItem
{
public:
    // Field ids.
    enum : int
    {
        fidLocalImage = 0,
        fidLocalNumber = 1,
        fidLocalInternalName = 2,
        fidLocalName = 3,
        fidRemoteImage = 4,
        fidRemoteNumber = 5,
        fidRemoteInternalName = 6,
        fidRemoteName = 7,
    };

    TIOAssociationBaseView(QObject* owner, TObjectBasic* object);
    ~TIOAssociationBaseView() override;

    TIOAssociationBase* Association() const { return FAssociation; }
    TUnit* LocalUnit() const;
    TUnit* RemoteUnit() const;
    // Told after every change the item makes (besides the owner view).
    std::function<void()> OnItemChanged;

    // The messages' texts.
    static QString InvalidAddressText();       // "Invalid addresss" (a block's first row)
    static QString InvalidStartAddressText();  // "Invalid start addresss"
    static QString NotInMappingText();         // "This address may not be included in this mapping"
    static QString RandomInvalidAddressText(); // "Invalid address"
    static QString PleaseSelectText();         // "Please Select ..."

    // ---- The family's operations ---------------------------------------------------------
    virtual int GetDataRowCount() const { return 1; }
    // Stores the destination unit in the association and forgets the
    // remote descriptions.
    virtual void SetRemoteUnit(TUnit* unit);
    virtual void ReloadRemoteDescriptions();
    virtual int GetMaxRegisterCount() const { return 1; }
    virtual int GetLocalRegisterAt(int row) const;
    virtual int GetRemoteRegisterAt(int row) const;
    virtual void SetLocalFromEditor(int, int) {}
    virtual void SetRemoteFromEditor(int, int) {}
    virtual void SetRemoteReferenceFromEditor(int, const QString&) {}
    virtual void BindAssociation();
    // The number of data rows (the dialog's "IO Count").
    void SetRowCount(int) override {}
    virtual int RegistersPerRow(int) const { return 1; }
    virtual void CheckLocalSide(int) {}
    virtual void CheckRemoteSide(int) {}
    virtual void CheckRow(int) {}
    virtual void LoadFromAssociation() {}
    virtual void SaveToAssociation() {}
    // ioDirectionAny or ioDirectionOutput by the association's direction.
    int LocalDirection() const;
    int RemoteDirection() const;
    virtual void AddRow();
    virtual void DeleteRow(int row);
    virtual bool IsValid();
    virtual void RemoveEmptyRows() {}

    // Rows of the working copy (the single item keeps one).
    int RowCountOfCopy() const { return int(FRows.size()); }
    const TRegAssociation& RowAt(int row) const { return FRows.at(std::size_t(row)); }
    // The side with its description and range loaded.
    const TRegAssociationSide& LoadedLocal(int row) const;
    const TRegAssociationSide& LoadedRemote(int row) const;
    // Only the first data row can be edited.
    bool FirstRowOnly() const { return FFirstRowOnly; }
    bool WorkingCopy() const { return FWorkingCopy; }
    bool IsRowEditable(int row) const { return !FFirstRowOnly || row == 0; }

    // ---- Grid row ------------------------------------------------------------------------
    void ClearColumnMap() override;
    int GetRowCount() const override { return HeadingRowCount + GetDataRowCount(); }
    QString GetFieldText(int fieldId, int column) const override;
    QString GetRowText(int listIndex, int layout, int column) const override;
    TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                             const TDisplayProperties& properties) const override;
    int DataImageIndex(int listIndex, int fieldId) const override;
    QString GetFieldHint(int listIndex, int column, int spare, int fieldId) const override;
    void EditField(TCellEditContext& context, int listIndex, const TDisplayProperties& properties, int column,
                   int fieldId) override;
    void EditorValueChanged(QWidget* editor, int rowIndex, int subIndex, int fieldId) override;
    void Notify(TObjectMessage message) override;
    void AttachToModel() override;
    void DetachFromModel() override;
    void LoadView() override;

    // The text of a data row's cell (row from 0).
    virtual QString CellTextAt(int row, int fieldId) const;
    // The hint of a side: its messages one a line, each with its kind.
    static QString MessagesHint(const TErrorStatus& status);

protected:
    // Sends 1125 to the owner view and runs OnItemChanged.
    void NotifyItemChanged();
    void EnsureLocal(int row) const;
    void EnsureRemote(int row) const;
    // The register selector of the side's unit; the chosen register, or -1
    // when cancelled.
    int SelectRegister(TUnit* unit, int current, int direction, int count, bool ignoreUsed) const;
    // Whether the cell shows a placeholder in blue.
    virtual bool IsPlaceholder(int row, int fieldId) const;
    // The style of a side's text in a row.
    virtual TDisplayProperties SideStyle(int row, bool local, const TDisplayProperties& properties) const;
    bool IsLocalField(int fieldId) const { return fieldId >= fidLocalImage && fieldId <= fidLocalName; }
    const TRegAssociationSide& Side(int row, bool local) const;
    TIORegisterDescriptionArray DropDownDescriptions(TUnit* unit, int direction) const;

    mutable std::vector<TRegAssociation> FRows;
    bool FWorkingCopy = false;
    bool FFirstRowOnly = false;
    // Set while the item writes into its association.
    bool FSaving = false;
    TIOAssociationBase* FAssociation = nullptr;
    bool FAttached = false;
};

class TIOAssociationSingleView : public TIOAssociationBaseView
{
public:
    TIOAssociationSingleView(QObject* owner, TObjectBasic* object);

    TIOAssociationSingle* Single() const { return FSingle; }

    int GetLocalRegisterAt(int row) const override;
    void SetLocalFromEditor(int row, int value) override;
    void SetRemoteReferenceFromEditor(int row, const QString& text) override;
    void BindAssociation() override;
    void LoadFromAssociation() override;
    bool IsValid() override;
    QString CellTextAt(int row, int fieldId) const override;
    int DataImageIndex(int listIndex, int fieldId) const override;
    QString GetFieldHint(int, int, int, int) const override { return QString(); }
    void EditField(TCellEditContext& context, int listIndex, const TDisplayProperties& properties, int column,
                   int fieldId) override;
    void EditorValueChanged(QWidget* editor, int rowIndex, int subIndex, int fieldId) override;

protected:
    bool IsPlaceholder(int row, int fieldId) const override;
    TDisplayProperties SideStyle(int row, bool local, const TDisplayProperties& properties) const override;

private:
    TIOAssociationSingle* FSingle = nullptr;
};

class TIOAssociationBlockView : public TIOAssociationBaseView
{
public:
    TIOAssociationBlockView(QObject* owner, TObjectBasic* object);

    TIOAssociationBlock* Block() const { return FBlock; }

    int GetDataRowCount() const override;
    int GetMaxRegisterCount() const override;
    void SetLocalFromEditor(int row, int value) override;
    void SetRemoteFromEditor(int row, int value) override;
    void BindAssociation() override;
    void SetRowCount(int count) override;
    int RegistersPerRow(int) const override { return int(FRows.size()); }
    void CheckLocalSide(int row) override;
    void CheckRemoteSide(int row) override;
    void CheckRow(int row) override;
    void LoadFromAssociation() override;
    void SaveToAssociation() override;
    // Registers per value of the first local register: 1, or 2 for 32-bit
    // and floating-point values (1 also for an undescribed register).
    int Step() const;

protected:
    TDisplayProperties SideStyle(int row, bool local, const TDisplayProperties& properties) const override;

private:
    // Sets the starts by the rules of a chosen start and rebuilds the rows.
    void ChooseStarts(int localStart, int remoteStart);
    // The derived rows from the first row's registers.
    void RebuildRows(int rowCount);
    void CheckSide(int row, bool local);
    TIOAssociationBlock* FBlock = nullptr;
};

class TIOAssociationRandomView : public TIOAssociationBaseView
{
public:
    TIOAssociationRandomView(QObject* owner, TObjectBasic* object);

    TIOAssociationRandom* Random() const { return FRandom; }

    int GetDataRowCount() const override { return int(FRows.size()); }
    void SetRemoteUnit(TUnit* unit) override;
    int GetMaxRegisterCount() const override { return 32; }
    void SetLocalFromEditor(int row, int value) override;
    void SetRemoteFromEditor(int row, int value) override;
    void BindAssociation() override;
    void SetRowCount(int count) override;
    int RegistersPerRow(int row) const override;
    void CheckLocalSide(int row) override;
    void CheckRemoteSide(int row) override;
    void CheckRow(int row) override;
    void LoadFromAssociation() override;
    void SaveToAssociation() override;
    void AddRow() override;
    void DeleteRow(int row) override;
    void RemoveEmptyRows() override;
    void Notify(TObjectMessage message) override;
    void LoadView() override;

    // The rows expanded into register pairs.
    TIORegs ExpandRows() const;

private:
    void RowsFromPairs();
    void CheckSide(int row, bool local);
    TIOAssociationRandom* FRandom = nullptr;
};
