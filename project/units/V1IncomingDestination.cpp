#include "project/units/V1IncomingDestination.h"

IV1IncomingDestination::~IV1IncomingDestination() = default;
