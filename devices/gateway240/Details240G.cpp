/*
 * Puts three settings of a gateway into the unit detail list and form. RefreshValue fetches the
 * current value from the gateway for display, CheckEntry judges what the user typed, and
 * ApplyEntry writes it back. The two number details parse the entry with the same static checks of
 * TUnit240G in both steps, so no parsed value is carried from one to the other. TDetailNoAckTxNum
 * leaves the storage to its subclass through ReadCount and WriteCount.
 */
#include "devices/gateway240/Details240G.h"

#include "devices/gateway240/Unit240C.h"
#include "foundation/services/Prompt.h"

namespace {

constexpr int NumberImage = 19;
constexpr int YesNoImage = 27;

} // namespace

// ---- Transmission retries ------------------------------------------------------------------------------------

TDetail240GTxRetries::TDetail240GTxRetries(TUnit240G& gateway)
    : TUnitDetail(NumberImage, QStringLiteral("Number of Transmissions Retries"), QString(), QString(),
                  QStringLiteral("0"), QStringLiteral("4")),
      FGateway(gateway)
{
    // The base class is given the gateway as its unit too; FGateway keeps the typed reference that
    // the value calls need.
    SetUnit(&gateway);
}

void TDetail240GTxRetries::RefreshValue()
{
    SetValue(QString::number(FGateway.GetTxRetries()));
}

bool TDetail240GTxRetries::CheckEntry(IUnitDetailForm& form)
{
    // Needed only as an output argument: the parsed number is dropped here and ApplyEntry parses
    // the text again.
    int value = 0;
    QString message;
    if (TUnit240G::CheckTxRetriesEntry(form.GetValueText(), value, message))
        return true;
    ShowError(message);
    return false;
}

void TDetail240GTxRetries::ApplyEntry(IUnitDetailForm& form)
{
    int value = 0;
    QString message;
    // Checked again, so an entry out of range writes nothing even if CheckEntry was not called
    // first.
    if (TUnit240G::CheckTxRetriesEntry(form.GetValueText(), value, message))
        FGateway.SetTxRetries(value);
}

// ---- Transmit-only transmissions -------------------------------------------------------------------------------

TDetailNoAckTxNum::TDetailNoAckTxNum()
    : TUnitDetail(NumberImage, QStringLiteral("Number of Tx Only Transmissions"), QString(), QString(),
                  QStringLiteral("1"), QStringLiteral("5"))
{}

void TDetailNoAckTxNum::RefreshValue()
{
    SetValue(QString::number(ReadCount()));
}

bool TDetailNoAckTxNum::CheckEntry(IUnitDetailForm& form)
{
    int value = 0;
    QString message;
    if (TUnit240G::CheckNoAckTxCountEntry(form.GetValueText(), value, message))
        return true;
    ShowError(message);
    return false;
}

void TDetailNoAckTxNum::ApplyEntry(IUnitDetailForm& form)
{
    int value = 0;
    QString message;
    if (TUnit240G::CheckNoAckTxCountEntry(form.GetValueText(), value, message))
        WriteCount(value);
}

TDetail240GNoAckTxNum::TDetail240GNoAckTxNum(TUnit240G& gateway) : FGateway(gateway)
{
    SetUnit(&gateway);
}

int TDetail240GNoAckTxNum::ReadCount() const
{
    return FGateway.GetNoAckTxCount();
}

void TDetail240GNoAckTxNum::WriteCount(int count)
{
    FGateway.SetNoAckTxCount(count);
}

// ---- Reset on an empty buffer ------------------------------------------------------------------------------------

TDetail240GResetOnBufferEmpty::TDetail240GResetOnBufferEmpty(TUnit240G& gateway)
    : TUnitDetailBoolean(YesNoImage, QStringLiteral("Reset On Buffer Empty"), 0), FGateway(gateway)
{
    SetUnit(&gateway);
}

void TDetail240GResetOnBufferEmpty::RefreshValue()
{
    // Set before the base refresh, so that the refresh works from the gateway's current setting.
    SetBooleanValue(FGateway.GetResetOnBufferEmpty());
    TUnitDetailBoolean::RefreshValue();
}

void TDetail240GResetOnBufferEmpty::ApplyEntry(IUnitDetailForm& form)
{
    FGateway.SetResetOnBufferEmpty(CheckedInForm(form));
}
