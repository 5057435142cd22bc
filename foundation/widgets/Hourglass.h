// The hourglass cursor around long steps.
#pragma once

// Shows the hourglass, remembering the cursor shown before; when the
// hourglass shows already, nothing changes.
void BeginHourglass();
// Shows the remembered cursor again. Calls do not nest: the first
// EndHourglass ends the hourglass.
void EndHourglass();

// Begins the hourglass for the lifetime of the object.
class THourglass
{
public:
    THourglass() { BeginHourglass(); }
    ~THourglass() { EndHourglass(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};
