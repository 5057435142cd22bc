// The program's image list as the tables show it: small pictures by index
// (I/O types, register counts), drawn once and kept.
#pragma once

#include <QIcon>

class TUnitBase;

// The picture of the index; a null icon for a negative index.
QIcon ProgramImageIcon(int index);

// The image index a cell shows for an I/O type (the picture of an output a
// mapping writes when `inUse`); -1 for none.
int DrawIOTypeImage(quint8 ioType, bool inUse);
// The image index a cell shows for a register of the unit: the register
// count of that address when above 0, else -1 (also without a unit or an
// N8 I/O list).
int DrawRegisterCountImage(const TUnitBase* unit, int address);
