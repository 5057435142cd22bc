// What the 260S expansion modules give the program when it starts.
#pragma once

class TServiceScope;

// The unit classes of the models "260S-11" .. "260S-14" (any text that
// begins so), type codes 23 .. 26.
void RegisterUnit260SClasses(TServiceScope& services);
