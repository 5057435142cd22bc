// What the model asks of the main window: the Ethernet page's hand-over of
// an image's IP address to the debug socket, the reload of every unit's
// mappings, and the unit page's address labels. The program's start-up
// installs them behind the model's seams (RegisterAppServices).
#pragma once

class TEthernetConfig;
class TServiceScope;

// "Network Debug Options" of the Ethernet page: the page goes into the image
// (as when its tree node is left: read, then saved), the debug socket's
// settings dialog takes the image's IP address and the socket takes the
// dialog's settings.
void SetSocketIPAddress(TEthernetConfig& image);

// Every unit that has a mapping list gets a new empty one of its class; the
// open project's mapping tables then fill them again under the progress
// display, the main window disabled meanwhile. Nothing without a project.
void ReloadMappings();

// Installs the main window's answers: the project's mapping reload
// (ProjectHostSeam) and the unit page's address labels
// (UnitAddressLabelsSeam), both reaching the main window when one exists.
void RegisterMainFormServices(TServiceScope& services);
