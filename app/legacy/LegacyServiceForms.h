// The legacy units' service dialogs (radio, calibration, read inputs):
// kept once made, one of each class, until the startup forms are freed; and
// their installation behind the main window's radio forms and the units'
// read-inputs opener.
#pragma once

#include "foundation/services/Seam.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeindex>

class TServiceScope;
class TUnit;

// The radio and calibration dialogs of a unit ("Tx Power", "Ain
// Calibration", "Frequency"), shown modally; empty members open nothing.
struct TUnitRadioForms
{
    std::function<void(TUnit& unit)> TxPower;
    std::function<void(TUnit& unit)> AinCalibration;
    std::function<void(TUnit& unit)> TxFrequency;
};
TSeam<TUnitRadioForms>& UnitRadioFormsSeam();
const TUnitRadioForms& UnitRadioForms();

QWidget* FindLegacyServiceForm(std::type_index type);
void KeepLegacyServiceForm(std::type_index type, std::unique_ptr<QWidget> form);
// Frees every kept form (with the startup forms).
void FreeLegacyServiceForms();

// The kept form of class T, made on first use.
template <class T> T* LegacyServiceForm()
{
    if (QWidget* form = FindLegacyServiceForm(typeid(T)))
        return static_cast<T*>(form);
    auto made = std::make_unique<T>();
    T* form = made.get();
    KeepLegacyServiceForm(typeid(T), std::move(made));
    return form;
}

// A register value as the libraries write it: four upper-case hex digits.
inline QString RegisterWordText(int value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

// "Frequency", "Tx Power" and "Ain Calibration" of the unit page, and the
// read-inputs window of each unit family.
void RegisterLegacyServiceForms(TServiceScope& services);
