// What the mappings of other units ask of a configured unit: a unit the
// program configures itself, without a driver library (the 720R-M family,
// the 260S modules). Such a unit numbers its I/O in its own way, so a
// mapping to one of its outputs takes the number and the type from the unit
// instead of reading them from the output's name. The configured-unit base
// of the device models implements it; a mapping asks a unit for it by cast.
#pragma once

#include <QString>

class IConfiguredUnit
{
public:
    virtual ~IConfiguredUnit();
    // The I/O type code (TIOType) of the unit's I/O of that name; 31 (none)
    // when it has none. Its number is the unit's IndexOfIOName.
    virtual int IOTypeByName(const QString& name) const = 0;
};
