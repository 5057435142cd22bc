// Fail-safe blocks of an N8-family unit: what a run of output registers
// does when it is no longer updated (a fail value after a time-out, an
// invalid mark) and at start-up. At most 50 per unit, never overlapping;
// the group "FailSafe", table "ConfigTable" of the unit configuration file.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "n8model/core/ConfigRows.h"
#include "n8model/core/FieldBinding.h"

class TUpdateFailures;

class TUpdateFailure : public TFieldElementsObject
{
public:
    explicit TUpdateFailure(IObjectInterface* owner = nullptr);
    static TUpdateFailure* AsUpdateFailure(TObjectBasic* object) { return dynamic_cast<TUpdateFailure*>(object); }

    qint32 GetAddress() const;
    qint32 GetCount() const;
    qint32 GetTimeOut() const;
    double GetStateFail() const;
    double GetStateStartup() const;
    bool GetInvalidate() const;
    bool GetInitialiseAtStartup() const;
    TUpdateFailures* GetFailures() const;
    // The first register is a bit address (coils or input bits).
    bool IsBitBlock() const;

    // Raises EUFOverlap (1-based position) when the range overlaps another
    // block of the list; then takes the seven values.
    void Assign(qint32 address, qint32 count, qint32 timeOut, double stateFail, double stateStartup, bool invalidate,
                bool initialiseAtStartup);
    // Assign, then saves itself (and the project file) and tells its
    // observers but the view.
    void AssignFromView(IObjectInterface* view, qint32 address, qint32 count, qint32 timeOut, double stateFail,
                        double stateStartup, bool invalidate, bool initialiseAtStartup);

    void WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                              TXMLNode& row) override;

private:
    TFieldInteger* FAddress;
    TFieldInteger* FCount;
    TFieldInteger* FTimeOut;
    TFieldBoolean* FInitialiseAtStartup;
    TFieldDouble* FStateStartup;
    TFieldBoolean* FInvalidate;
    TFieldDouble* FStateFail;
};

class TUpdateFailures : public TConfigTableList
{
public:
    static constexpr int MaxBlocks = 50;

    explicit TUpdateFailures(IObjectInterface* ownerUnit = nullptr);
    static TUpdateFailures* AsUpdateFailures(TObjectBasic* object) { return dynamic_cast<TUpdateFailures*>(object); }

    TUpdateFailure* Failure(int index) const;
    int FindOverlap(const TUpdateFailure* block, qint32 address, qint32 count) const;
    // A new block (EUFOverlap when it overlaps), stored under the list's
    // project element, appended, 1525 to all but the view.
    TUpdateFailure* AddFailure(IObjectInterface* view, qint32 address, qint32 count, qint32 timeOut, double stateFail,
                               double stateStartup, bool invalidate, bool initialiseAtStartup);

    // Finds or adds group "FailSafe" below the node and rewrites its table
    // "ConfigTable": lock "replace", ncols 7, maxrows 50, one row per block.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;
    void LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                           TConfigVersion version) override;

private:
};
