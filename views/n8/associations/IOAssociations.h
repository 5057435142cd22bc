// I/O associations: which registers of the unit that owns a mapping (the
// local unit) are carried to which registers of the mapping's destination
// (the remote unit).
//
// The mapping dialog keeps one association of each shape while it is open,
// loads the one that fits the mapping kind it edits, shows it in its I/O
// grid (IOAssociationViews.h) and on Apply hands its registers back to the
// mapping model. The shapes:
//   TIOAssociationSingle  the legacy write mapping (kind 1): one local
//                         register and one remote register reference;
//   TIOAssociationBlock   block writes and reads (3, 4, 6, 7): a local and a
//                         remote start register and a register count;
//   TIOAssociationRandom  gather/scatter (5, 8): up to 32 free pairs.
// Associations are model objects (observers get 1125 on a change) but are
// never saved.
#pragma once

#include "foundation/objects/ObjectBase.h"
#include "project/units/IORegisterTypes.h"

#include <QList>
#include <QString>

#include <memory>

class QObject;
class TIOAssociationBaseView;
class TListViewItem;
class TMapping2;
class TUnit;
struct TListViewItemDeleter;
struct TMappingEditorValues;

// One local register and the remote register it goes to.
struct TIORegPair
{
    qint32 LocalRegister = -1;
    qint32 RemoteRegister = -1;

    friend bool operator==(const TIORegPair&, const TIORegPair&) = default;
};
using TIORegs = QList<TIORegPair>;

// The number of registers a value of the description takes: 2 for a
// two-register value, otherwise 1 (also for a register the unit does not
// describe, whose description reads 0).
int RegistersPerValueOf(const TIORegisterDescription& description);
// The I/O type codes of values over a lower and an upper register (5, 7, 12).
bool IsTwoRegisterTypeCode(quint8 ioType);

class TIOAssociationBase;
using TIOAssociationViewPtr = std::unique_ptr<TIOAssociationBaseView, TListViewItemDeleter>;
// Makes the grid item that shows an association.
using TIOAssociationViewClass = TIOAssociationViewPtr (*)(QObject* ownerGrid, TIOAssociationBase* association);

class TIOAssociationBase : public TObjectBase
{
public:
    explicit TIOAssociationBase(IObjectInterface* owner = nullptr);
    ~TIOAssociationBase() override;

    // The messages of a pair check.
    static QString LocalNotSetText();
    static QString RemoteNotSetText();
    // "" when the pair passes; local side first.
    static QString CheckPair(qint32 local, qint32 remote);
    static bool IsEmptyPair(qint32 local, qint32 remote) { return local < 0 && remote < 0; }

    virtual int GetMappingKind() const { return 0; }
    virtual void SetMappingKind(int) {}
    virtual void SetCount(int) {}
    virtual int GetCount() const { return 1; }
    virtual void SetLocalRegister(int index, int value);
    virtual void SetRemoteRegister(int index, int value);
    virtual void SetLocalUnit(TUnit* unit) { FLocalUnit = unit; }
    virtual void SetRemoteUnit(TUnit* unit) { FRemoteUnit = unit; }
    virtual int GetMaxCount() const { return FMaxCount; }
    virtual void SetMaxCount(int count) { FMaxCount = count; }
    // The grid item of the association's class; nil without one.
    virtual TIOAssociationViewPtr CreateGridItem(QObject* ownerGrid);
    virtual void AddPair() {}
    virtual void DeletePair(int) {}
    virtual void Clear() {}
    virtual bool IsValid() const { return true; }
    // The message that makes the association invalid; "" when valid or when
    // it has no message of its own.
    virtual QString GetInvalidText() const { return QString(); }

    // Replaces the content with the registers of the mapping (a mapping of
    // another shape changes nothing).
    virtual void LoadFromMapping(const TMapping2* mapping);
    // Writes the registers into the edit form's values.
    virtual void AssignToEditorValues(TMappingEditorValues& values) const;

    TUnit* GetLocalUnit() const { return FLocalUnit; }
    TUnit* GetRemoteUnit() const { return FRemoteUnit; }

protected:
    void NotifyChanged();
    TIOAssociationViewClass FGridItemClass = nullptr;

private:
    int FMaxCount = 0;
    TUnit* FLocalUnit = nullptr;
    TUnit* FRemoteUnit = nullptr;
};

class TIOAssociationSingle : public TIOAssociationBase
{
public:
    explicit TIOAssociationSingle(IObjectInterface* owner = nullptr);

    void SetLocalRegister(int index, int value) override;
    void SetRemoteRegister(int index, int value) override;
    void Clear() override;
    bool IsValid() const override;
    void LoadFromMapping(const TMapping2* mapping) override;
    void AssignToEditorValues(TMappingEditorValues& values) const override;

    void SetLocalRegisterValue(int value);
    void SetRemoteReference(const QString& text);
    int GetLocalRegisterValue() const { return FLocalRegister; }
    const QString& GetRemoteReference() const { return FRemoteReference; }

private:
    qint32 FLocalRegister = -1;
    QString FRemoteReference;
};

class TIOAssociationBlock : public TIOAssociationBase
{
public:
    explicit TIOAssociationBlock(IObjectInterface* owner = nullptr);

    int GetMappingKind() const override { return FMappingKind; }
    void SetMappingKind(int kind) override { FMappingKind = quint8(kind); }
    void SetCount(int count) override;
    int GetCount() const override { return FCount; }
    void SetLocalRegister(int index, int value) override;
    void SetRemoteRegister(int index, int value) override;
    void Clear() override;
    bool IsValid() const override;
    QString GetInvalidText() const override;
    void LoadFromMapping(const TMapping2* mapping) override;
    void AssignToEditorValues(TMappingEditorValues& values) const override;

    void SetLocalStart(int value) { FLocalStart = value; }
    void SetRemoteStart(int value) { FRemoteStart = value; }
    int GetLocalStart() const { return FLocalStart; }
    int GetRemoteStart() const { return FRemoteStart; }

private:
    qint32 FLocalStart = -1;
    qint32 FRemoteStart = -1;
    qint32 FCount = 1;
    quint8 FMappingKind = 0;
};

class TIOAssociationRandom : public TIOAssociationBase
{
public:
    explicit TIOAssociationRandom(IObjectInterface* owner = nullptr);

    int GetCount() const override { return int(FPairs.size()); }
    void SetLocalRegister(int index, int value) override;
    void SetRemoteRegister(int index, int value) override;
    void AddPair() override;
    void DeletePair(int index) override;
    bool IsValid() const override;
    QString GetInvalidText() const override;
    void LoadFromMapping(const TMapping2* mapping) override;
    void AssignToEditorValues(TMappingEditorValues& values) const override;

    // -1 outside the pairs.
    int GetLocalRegisterAt(int index) const;
    int GetRemoteRegisterAt(int index) const;
    void SetRegisterPairs(const TIORegs& pairs);
    void SetRegisterPairsQuiet(const TIORegs& pairs);
    void GetRegisterPairs(TIORegs& pairs) const { pairs = FPairs; }
    const TIORegs& RegisterPairs() const { return FPairs; }
    // Every empty pair goes while more than one pair is left.
    void RemoveEmptyPairs();
    // A later pair equal to an earlier one goes.
    void RemoveDuplicatePairs();
    // Pairs of two-register values of the local unit become the two pairs
    // of their lower and upper register (see the source).
    void NormaliseTwoRegisterPairs();

private:
    TIORegs FPairs;
};

TIOAssociationSingle* AsIOAssociationSingle(TObjectBasic* object);
TIOAssociationBlock* AsIOAssociationBlock(TObjectBasic* object);
TIOAssociationRandom* AsIOAssociationRandom(TObjectBasic* object);

// The grid item classes (IOAssociationViews.cpp).
TIOAssociationViewPtr NewIOAssociationSingleView(QObject* ownerGrid, TIOAssociationBase* association);
TIOAssociationViewPtr NewIOAssociationBlockView(QObject* ownerGrid, TIOAssociationBase* association);
TIOAssociationViewPtr NewIOAssociationRandomView(QObject* ownerGrid, TIOAssociationBase* association);
