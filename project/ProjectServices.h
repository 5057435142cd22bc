// The project's part of the program's start-up.
#pragma once

class TServiceScope;

// What the project provides to the foundation's seams: nothing to install
// yet. Its own seams (the unit list class, the table wrappers, the host,
// the unit classes and dialogs) keep the project's defaults until later
// subsystems install theirs.
void RegisterProjectServices(TServiceScope& services);
