// The table components of the project's eleven tables.
//
// One module, created once when the program starts, declares every table
// with its fields in the order the wrappers address them (fields 0 and 1 are
// always ID and DELETED). The project binds these components to the table
// files of the open project through the wrappers; `Dummy_Table` declares no
// fields and opens any table file with that file's own structure, for
// upgrades and packing.
#pragma once

#include "platform/dbase/Dbf.h"

#include <vector>

// Why a text cannot be stored as it is shown in a character field of the
// tables or in the project file (both keep Western European, Windows-1252,
// text), naming the field by its caption; empty when it can.
QString ProjectTextFault(const QString& caption, const QString& text);

class TDataBaseModule
{
public:
    TDataBaseModule();

    // Characters of the Units table's NAME: the longest legacy unit name.
    static constexpr int UnitNameLength = 50;

    TDbf Units_Table;
    TDbf Address_Table;
    TDbf UpdateTime_Table;
    TDbf Pulsedin_Table;
    TDbf PulsedOut_Table;
    TDbf Sensitivity_Table;
    TDbf Setpoints_Table;
    TDbf Dio_Table;
    TDbf Mapping_Table;
    TDbf Rmts240C_Table;
    TDbf Maps240C_Table;
    TDbf Dummy_Table;

    // The declared structures.
    static std::vector<TDbfFieldDef> UnitsFields();
    static std::vector<TDbfFieldDef> AddressFields();
    static std::vector<TDbfFieldDef> UpdateTimeFields();
    static std::vector<TDbfFieldDef> PulsedInFields();
    static std::vector<TDbfFieldDef> PulsedOutFields();
    static std::vector<TDbfFieldDef> SensitivityFields();
    static std::vector<TDbfFieldDef> SetpointsFields();
    static std::vector<TDbfFieldDef> DioFields();
    static std::vector<TDbfFieldDef> MappingFields();
    static std::vector<TDbfFieldDef> Rmts240cFields();
    static std::vector<TDbfFieldDef> Maps240cFields();
};
