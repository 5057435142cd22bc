// Registration of the N8 I/O views: the I/O pages, their rows, the I/O edit
// dialog and the RBX description views.
#pragma once

class TServiceScope;

// Registers the classes in ViewClasses() under their class names and fills
// their slots of N8ViewClasses(); both are put back when the scope ends.
void RegisterN8IOViewClasses(TServiceScope& services);
