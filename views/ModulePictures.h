// The pictures of modules and devices the dialogs show beside their fields,
// drawn here (the program ships no picture files for them): a radio module,
// a gateway module, the serial master devices a gateway talks to, and the
// generic module that replaces them when the application settings ask for
// it (CommsModuleGeneric).
#pragma once

#include <QPixmap>

enum class TModulePicture
{
    Generic,
    RadioInterface,
    Gateway,
    Df1Master,
    ModbusMaster,
};

QPixmap ModulePicture(TModulePicture kind);
// The picture of `kind`, or the generic module's when `generic` is set.
QPixmap ModulePicture(TModulePicture kind, bool generic);
