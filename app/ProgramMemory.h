// How the program's heap gives memory back, set once at start-up before
// anything else is allocated. The benchmarks of the project open set it the
// same way.
#pragma once

// Freed memory stays with the program (up to 64 MiB at the top of the heap)
// instead of going back to the system each time a project closes, and blocks
// of up to 32 MiB (a large Config.Dat's bytes, its parsed text, the tables'
// records) come from the heap rather than from mappings of their own. A
// project opened after another, or again, then reuses the pages the last one
// had: a page the system maps afresh costs more than the open's own work on
// it (on a virtual machine, 15-20 us a page, against about 2 ms for the
// whole opening sequence of a large project that reuses its pages).
// False where the C library takes no such settings (they are glibc's).
bool SetProgramMemoryUse();
