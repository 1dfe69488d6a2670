// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadChild.h"

void UseBinaryStandardStreams()
{
    // Standard input and output carry bytes as they are here.
}
