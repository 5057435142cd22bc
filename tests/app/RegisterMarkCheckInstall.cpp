// Every command the window tests of this program run is followed by the
// register mark check.
#include "app/RegisterMarkCheck.h"

namespace {
const bool RegisterMarkCheckInstalled = tarvix::test::InstallRegisterMarkCheck();
} // namespace
