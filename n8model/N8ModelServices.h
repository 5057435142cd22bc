// What the N8 unit model registers when the program starts: its unit
// classes by model text.
#pragma once

class TServiceScope;

void RegisterN8ModelServices(TServiceScope& services);
