// The unit details of the 240-G gateway: the number of transmission retries,
// the number of transmit-only transmissions of non-acknowledged messages and
// the reset on an empty buffer, all kept in the header of the gateway's
// sensitivity image (the unit reads and writes them; without an image the
// readers give the defaults and the writers do nothing).
#pragma once

#include "devices/units/UnitDetails.h"

class TUnit240G;

// "Number of Transmissions Retries": 0..4.
class TDetail240GTxRetries : public TUnitDetail
{
public:
    explicit TDetail240GTxRetries(TUnit240G& gateway);
    void RefreshValue() override;
    // The trimmed entry an integer 0..4, else the retries message.
    bool CheckEntry(IUnitDetailForm& form) override;
    void ApplyEntry(IUnitDetailForm& form) override;

private:
    TUnit240G& FGateway;
};

// The number of transmissions of a non-acknowledged message: 1..5.
class TDetailNoAckTxNum : public TUnitDetail
{
public:
    TDetailNoAckTxNum();
    void RefreshValue() override;
    // The trimmed entry an integer 1..5, else the transmissions message.
    bool CheckEntry(IUnitDetailForm& form) override;
    void ApplyEntry(IUnitDetailForm& form) override;

protected:
    virtual int ReadCount() const = 0;
    virtual void WriteCount(int count) = 0;
};

// "Number of Tx Only Transmissions" of a 240-G.
class TDetail240GNoAckTxNum : public TDetailNoAckTxNum
{
public:
    explicit TDetail240GNoAckTxNum(TUnit240G& gateway);

protected:
    int ReadCount() const override;
    void WriteCount(int count) override;

private:
    TUnit240G& FGateway;
};

// "Reset On Buffer Empty" (yes or no).
class TDetail240GResetOnBufferEmpty : public TUnitDetailBoolean
{
public:
    explicit TDetail240GResetOnBufferEmpty(TUnit240G& gateway);
    void RefreshValue() override;
    void ApplyEntry(IUnitDetailForm& form) override;

private:
    TUnit240G& FGateway;
};
