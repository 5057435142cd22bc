// What the 720R-M family gives the program when it starts.
#pragma once

class TServiceScope;

// The unit classes of the models 240R-MT, 240R-MR, 720R-MT and 720R-MR.
void RegisterR720UnitClasses(TServiceScope& services);
