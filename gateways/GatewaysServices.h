// The gateway subsystem's part of the program's start-up.
#pragma once

class TServiceScope;

// Installs the host of the program's GSD library (GSDLibrarySeam): the
// library of the folder GSD beside the program, read when the first Profibus
// master database asks for it and kept until the scope ends.
void RegisterGatewaysServices(TServiceScope& services);
