// Registration of the Modbus TCP and serial port views of the N8 unit.
#pragma once

class TServiceScope;

// The Modbus TCP page, its mapping table row and dialog, the dialog's
// serial-port preset and the two serial port pages, in ViewClasses() and
// N8ViewClasses().
void RegisterN8PortViewClasses(TServiceScope& services);
