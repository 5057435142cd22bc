// The device models' part of the program's start-up.
#pragma once

class TServiceScope;

void RegisterDevicesServices(TServiceScope& services);
