// The debug socket's settings dialog as the Ethernet images and the main
// window reach it: the dotted address and debug port it holds for the whole
// program, and their hand-over to the debug socket. The main window keeps
// the port with its other settings between runs. The views install the one
// dialog (DebugSocketSettingsSeam); without it nothing happens.
#pragma once

#include "foundation/services/Seam.h"

#include <QtGlobal>

class IDebugSocketSettings
{
public:
    virtual ~IDebugSocketSettings();
    // The four address edits take the address, one octet each, the first
    // (most significant) first.
    virtual void ShowIPAddress(quint32 address) = 0;
    // The edits' address and the debug port go to the debug socket.
    virtual void ApplySocketSettings() = 0;
    // The debug port the dialog holds; the socket takes it with the address.
    virtual quint16 GetDebugPort() const = 0;
    virtual void SetDebugPort(quint16 port) = 0;
};

TSeam<IDebugSocketSettings*>& DebugSocketSettingsSeam();
