// The pictures of the project tree, in the order the nodes index them:
//  0 project, 1 unit list (and an RBX expansion list), 2 unit, 3 update
//  times (fail-safe blocks), 4 sensitivities, 5 set points, 6 pulsed inputs
//  (serial ports, digital inputs), 7 pulsed outputs (digital outputs), 8
//  mappings (Modbus), 9 gateway configuration (Ethernet), 10 the selected
//  node, 11 comms-fail or output reset times, 12 unit details, 13 debounce
//  (analogue points), 14 link mappings, 15 spare, 16 720R-MT tables, 17 a
//  host's serial units, 18 unassociated serial units, 19 a radio unit, 20
//  spare.
#pragma once

#include <QList>
#include <QPixmap>

constexpr int TreeImageCount = 21;

// The images, 16 by 16 pixels each; made once.
const QList<QPixmap>& TreeImages();
