// The failure of a transport to a module: a TCP socket that cannot send or
// stays silent, and a Modbus reply that does not come ("Socket READ
// Timeout.", "Socket SEND Error.").
#pragma once

#include "foundation/core/Exceptions.h"

TARVIX_DECLARE_EXCEPTION(ESocketError, Exception)
