// Block write, block read and gather/scatter mappings, each to a unit
// reference with up to five repeaters or (the mesh variants) to an IP
// address. A block write copies Count registers of the own unit from
// RegLocal on to the destination's registers from RegRemote on; a block read
// asks the destination for them and stores them from RegLocal on; a
// gather/scatter mapping moves up to 32 independent register pairs.
#pragma once

#include "n8model/mappings/MappingList.h"

#include <QVarLengthArray>

// What block writes and block reads share: the registers RegLocal, RegRemote
// and Count, their texts, the route and the editor's values. `TBase` is the
// kind's base (a write sends, a read asks).
template <class TBase> class TN8BlockMapping : public TBase
{
public:
    QString GetLocalRegisterText(int index) const override;
    QString GetRemoteRegisterText(int index) const override;
    int GetMaxRegisterCount() const override { return 1024; }
    int GetRegisterCount() const override { return GetCount(); }
    bool UpdateRoute() override;

    qint32 GetRegLocal() const;
    void SetRegLocal(qint32 value);
    qint32 GetRegRemote() const;
    void SetRegRemote(qint32 value);
    qint32 GetCount() const;
    void SetCount(qint32 value);

    // EMapping2NotKavro for a mesh mapping.
    void AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values);
    // EMapping2NotMesh for a mapping that is not mesh.
    void AssignMeshFromEditor(IObjectInterface* view, const TMappingEditorValues& values);

protected:
    // Makes the three register fields (in the order RegRemote, RegLocal,
    // Count); the kind lists its fields.
    TN8BlockMapping(IObjectInterface* owner, bool mesh);
    // The editor's values of the kind's own fields.
    virtual void AssignKindFromEditor(const TMappingEditorValues& values) = 0;

    TFieldIntegerID* FRegRemote;
    TFieldInteger* FRegLocal;
    TFieldInteger* FCount;
};

class TMappingBlockWrite : public TN8BlockMapping<TMappingOut>
{
public:
    explicit TMappingBlockWrite(IObjectInterface* owner);

    int GetKind() const override;
    // The destination's registers RegRemote .. + Count - 1.
    TRegisterMarks GetRegisterMarks() const override;

protected:
    TMappingBlockWrite(IObjectInterface* owner, bool mesh);
    void AssignKindFromEditor(const TMappingEditorValues& values) override;
};

class TMappingBlockWriteMesh : public TMappingBlockWrite
{
public:
    explicit TMappingBlockWriteMesh(IObjectInterface* owner);
    int GetKind() const override;
};

class TMappingBlockRead : public TN8BlockMapping<TMappingRequest>
{
public:
    explicit TMappingBlockRead(IObjectInterface* owner);

    int GetKind() const override;
    // The own unit's registers RegLocal .. + Count - 1.
    TRegisterMarks GetRegisterMarks() const override;

protected:
    TMappingBlockRead(IObjectInterface* owner, bool mesh);
    void AssignKindFromEditor(const TMappingEditorValues& values) override;
};

class TMappingBlockReadMesh : public TMappingBlockRead
{
public:
    explicit TMappingBlockReadMesh(IObjectInterface* owner);
    int GetKind() const override;
};

class TMappingGatherScatter : public TMappingOut
{
public:
    static constexpr int PairCount = 32;

    explicit TMappingGatherScatter(IObjectInterface* owner);

    int GetKind() const override;
    QString GetLocalRegisterText(int index) const override;
    QString GetRemoteRegisterText(int index) const override;
    int GetMaxRegisterCount() const override { return PairCount; }
    // The pairs in use.
    int GetRegisterCount() const override;
    // Each used pair's remote register at the destination.
    TRegisterMarks GetRegisterMarks() const override;
    bool UpdateRoute() override;
    // The framework read, then NormalisePairs.
    void ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version) override;

    // Pair i+1's registers.
    qint32 GetLocalRegister(int index) const;
    qint32 GetRemoteRegister(int index) const;
    // The first 32 pairs; every later pair -1 / -1.
    void SetPairs(const QList<TRegisterPair>& pairs);
    // From pair 1 while the local register is above 0 and the remote one 0 or
    // more.
    QList<TRegisterPair> GetPairs() const;
    // The first pair whose local register is not above 0 and every later one
    // become -1 / -1.
    void NormalisePairs();

    void AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values);
    void AssignMeshFromEditor(IObjectInterface* view, const TMappingEditorValues& values);

protected:
    TMappingGatherScatter(IObjectInterface* owner, bool mesh);

private:
    // Inside the mapping, made and freed with it.
    QVarLengthArray<TFieldInteger*, PairCount> FLocal;
    QVarLengthArray<TFieldInteger*, PairCount> FRemote;
};

class TMappingGatherScatterMesh : public TMappingGatherScatter
{
public:
    explicit TMappingGatherScatterMesh(IObjectInterface* owner);
    int GetKind() const override;
};

// The lists of the six kinds; each makes mappings from the edit form.
template <class TItem> class TBlockMappingList : public TMappingList
{
public:
    using TMappingList::TMappingList;
    // A new mapping from the form's values with its register usage, stored
    // as a new "tr".
    TItem* CreateFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
    {
        auto mapping = std::make_unique<TItem>(this);
        if (mapping->IsMesh())
            mapping->AssignMeshFromEditor(view, values);
        else
            mapping->AssignFromEditor(view, values);
        // Marked once it is in the list: a mapping the project file cannot
        // take goes unmade and leaves no marks behind.
        auto* added = static_cast<TItem*>(AppendMapping(std::move(mapping), view));
        try {
            added->AddUsage();
        } catch (...) {
        }
        return added;
    }
};

class TMappingsBlockWrite : public TBlockMappingList<TMappingBlockWrite>
{
public:
    explicit TMappingsBlockWrite(TMappings2* owner);
};
class TMappingsBlockWriteMesh : public TBlockMappingList<TMappingBlockWriteMesh>
{
public:
    explicit TMappingsBlockWriteMesh(TMappings2* owner);
};
class TMappingsBlockRead : public TBlockMappingList<TMappingBlockRead>
{
public:
    explicit TMappingsBlockRead(TMappings2* owner);
};
class TMappingsBlockReadMesh : public TBlockMappingList<TMappingBlockReadMesh>
{
public:
    explicit TMappingsBlockReadMesh(TMappings2* owner);
};
class TMappingsGatherScatter : public TBlockMappingList<TMappingGatherScatter>
{
public:
    explicit TMappingsGatherScatter(TMappings2* owner);
};
class TMappingsGatherScatterMesh : public TBlockMappingList<TMappingGatherScatterMesh>
{
public:
    explicit TMappingsGatherScatterMesh(TMappings2* owner);
};
