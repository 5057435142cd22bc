// The rows of the I/O tables of an N8 unit: for each kind of point a heading
// class (the column map and the captions) and a data class (one point's
// values). A data row whose object is not a point of its kind shows nothing.
//
// Field ids (shared by all kinds):
//   0 "#"  1 Name  2 Zero  3 Span  4 Low  5 High  6 fail-safe time
//   7 fail-safe value  8 fail-safe state  9 filter  10 lower set point
//   11 upper set point  12 invert  13 window  14 debounce time
//   15 update time  16 address
// The analogue input tables have two layouts: 0 shows Low and High, 1 Zero
// and Span in the same places.
#pragma once

#include "views/tables/ListViewItemObject.h"

class TIO;

class TListViewIO : public TListViewItem
{
public:
    enum TFieldId
    {
        fiNumber = 0,
        fiName = 1,
        fiZero = 2,
        fiSpan = 3,
        fiLow = 4,
        fiHigh = 5,
        fiFailSafeTime = 6,
        fiFailSafeValue = 7,
        fiFailSafeState = 8,
        fiFilter = 9,
        fiLowerSetpoint = 10,
        fiUpperSetpoint = 11,
        fiInvert = 12,
        fiWindow = 13,
        fiDebounceTime = 14,
        fiUpdateTime = 15,
        fiAddress = 16,
    };

    TListViewIO(QObject* owner, TObjectBasic* object);

    // The bound object as a point, or nil.
    TIO* GetPoint() const;
    // Whether the point belongs in this row's table; every point here.
    virtual bool IsPointOfKind(TIO* point) const;

    // The point's edit dialog (TIO::EditInDialog); 0 without a point.
    int EditBoundObject(QObject* owner, const TObjectArray& extra) override;
    // The heading caption of the field.
    QString GetFieldText(int fieldId, int column) const override;
    // The point's value in the field; "" unless the point is of the row's
    // kind and has the field.
    QString GetDataText(int listIndex, int fieldId) const override;

    // The text of a Low (High) cell: the engineering value at raw zero (full
    // scale) with two decimals, the point's unit (at most two characters)
    // and "=> " with the zero (full) scale current.
    static QString ScaleCellText(double value, const QString& unitText, const QString& scaleText);
};

// ---- Digital inputs: #, Name, Debounce Time, Address -------------------------------------

class TListViewDigitalInput : public TListViewIO
{
public:
    using TListViewIO::TListViewIO;
    void ClearColumnMap() override;
    bool IsPointOfKind(TIO* point) const override;
};

class TListViewDigitalInputData : public TListViewDigitalInput
{
public:
    using TListViewDigitalInput::TListViewDigitalInput;
    void SetListMode() override;
};

// ---- Digital outputs: #, Name, Fail-Safe Time, Fail-Safe State, Address -----------------

class TListViewDigitalOutput : public TListViewIO
{
public:
    using TListViewIO::TListViewIO;
    void ClearColumnMap() override;
    bool IsPointOfKind(TIO* point) const override;
};

class TListViewDigitalOutputData : public TListViewDigitalOutput
{
public:
    using TListViewDigitalOutput::TListViewDigitalOutput;
    void SetListMode() override;
};

// ---- Pulsed outputs: #, Name, Update Time, Address ----------------------------------------

class TListViewPulsedOutput : public TListViewIO
{
public:
    using TListViewIO::TListViewIO;
    void ClearColumnMap() override;
    bool IsPointOfKind(TIO* point) const override;
};

class TListViewPulsedOutputData : public TListViewPulsedOutput
{
public:
    using TListViewPulsedOutput::TListViewPulsedOutput;
    void SetListMode() override;
};

// ---- Analogue inputs: #, Name, Filter, set points, Invert, Window, Address, Low/High or
// Zero/Span ----------------------------------------------------------------------------------

class TListViewAnalogueInput : public TListViewIO
{
public:
    using TListViewIO::TListViewIO;
    void ClearColumnMap() override;
    bool IsPointOfKind(TIO* point) const override;
};

class TListViewAnalogueInputData : public TListViewAnalogueInput
{
public:
    using TListViewAnalogueInput::TListViewAnalogueInput;
    void SetListMode() override;
};

// ---- Analogue outputs: #, Name, Fail-Safe Time, Fail-Safe Value, Address -------------------

class TListViewAnalogueOutput : public TListViewIO
{
public:
    using TListViewIO::TListViewIO;
    void ClearColumnMap() override;
    bool IsPointOfKind(TIO* point) const override;
};

class TListViewAnalogueOutputData : public TListViewAnalogueOutput
{
public:
    using TListViewAnalogueOutput::TListViewAnalogueOutput;
    void SetListMode() override;
};
