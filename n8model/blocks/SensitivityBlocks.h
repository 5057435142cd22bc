// Sensitivity blocks of an N8-family unit: runs of consecutive registers
// that share one sensitivity value, at most 50 per unit, never overlapping.
// A list that stays empty after a configuration is read gets two default
// blocks (the analogue input words and their floating-point copies).
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "n8model/core/ConfigRows.h"

class TSensitivityBlocks;

// Whether block (first b, count n) and range (first a, count c) overlap; an
// empty block or range overlaps nothing.
bool RegisterBlocksOverlap(qint32 b, qint32 n, qint32 a, qint32 c);

class TSensitivityBlock : public TObjectBase
{
public:
    explicit TSensitivityBlock(IObjectInterface* owner = nullptr);

    qint32 GetRegLocal() const;
    qint32 GetCount() const;
    double GetSensitivity() const;
    void SetRegLocal(qint32 value);
    void SetCount(qint32 value);
    void SetSensitivity(double value);
    // The ranges used when the project XML is read.
    static TIntRange GetRegLocalLimits() { return {0, 65535, 0}; }
    static TIntRange GetCountLimits() { return {0, 65535, 0}; }
    static TFloatRange GetSensitivityLimits() { return {0, 100000, 0}; }
    // Raises ESensBVal for a sensitivity the project XML would not read back
    // (outside GetSensitivityLimits, or no number).
    static void CheckSensitivity(double sensitivity);

    // The owner list; nil for a block that belongs to none.
    TSensitivityBlocks* GetBlocks() const;
    bool DoesNotOverlap(qint32 first, qint32 count) const;
    // Raises ESensBVal for a sensitivity out of range and ESensOverlap
    // (1-based position) when the range overlaps another block of the list;
    // then, in a list, takes the values, saves
    // itself (and the project file) and tells its observers (1125 with the
    // list as sender, the editing view left out).
    void Assign(IObjectInterface* view, qint32 first, qint32 count, double sensitivity);
    int EditInDialog(QObject* owner);

    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    // Appends the block's row to the table.
    void WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                              TXMLNode& row) override;

private:
    friend class TSensitivityBlocks;
    void SetValues(qint32 first, qint32 count, double sensitivity);

    TFieldInteger* FRegLocal;
    TFieldInteger* FCount;
    TFieldDouble* FSensitivity;
};

class TSensitivityBlocks : public TConfigTableList
{
public:
    static constexpr int MaxBlocks = 50;

    explicit TSensitivityBlocks(IObjectInterface* ownerUnit = nullptr);

    TSensitivityBlock* Block(int index) const;
    // The position of the first other block overlapping the range; -1.
    int FindOverlap(const TSensitivityBlock* block, qint32 first, qint32 count) const;
    // A new block appended without notice (ESensOverlap when it overlaps).
    TSensitivityBlock* AddBlock(qint32 first, qint32 count, double sensitivity);
    // 30001/12/1000 and 38001/24/0.5.
    void AddDefaultBlocks();
    void EnsureDefaultBlocks();
    // AddBlock (ESensBVal first for a sensitivity out of range), stored
    // under the list's project element, 1525 to all but the view.
    TSensitivityBlock* AddBlockWithNode(IObjectInterface* view, qint32 first, qint32 count, double sensitivity);
    // ESensBLimit when full; else the edit dialog for a new block.
    int AddWithEditForm(QObject* formOwner, const TObjectArray& extra) override;

    // Walks the parent path (found or added), finds or adds the table and
    // rewrites it: lock "replace", ncols 3, maxrows 50, one row per block.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;
    // Appends a block per row of the table (when there is one), then the
    // defaults when the list is still empty.
    void LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                           TConfigVersion version) override;

private:
};
