// S1 record text and the update-time word. They are plain functions that the
// project and the legacy I/O share, so they live in the foundation; the
// dialogues and the code here keep including them by this name.
#pragma once

#include "foundation/srecord/SRecordText.h"
