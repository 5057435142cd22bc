// Every command the session tests run is followed by the register mark
// check.
#include "app/RegisterMarkCheck.h"

namespace {
const bool SessionRegisterMarkCheckInstalled = tarvix::test::InstallRegisterMarkCheck();
} // namespace
