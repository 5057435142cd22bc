/*
 * Holds the program's one table of view classes, built on the first call.
 */
#include "n8model/N8ViewClasses.h"

TN8ViewClasses& N8ViewClasses()
{
    static TN8ViewClasses classes;
    return classes;
}

IN8TelnetForm::~IN8TelnetForm() = default;
