// The foundation's part of the program's start-up.
#pragma once

class TServiceScope;

// What the foundation provides to seams of its own: nothing to install yet;
// its seams keep their defaults until later subsystems install theirs.
void RegisterFoundationServices(TServiceScope& services);
