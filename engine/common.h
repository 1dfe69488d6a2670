// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole engine around the publisher, for the code that drives all of it:
// the window and the run without a window. Everything else includes the one
// subject it needs.
#include "Invitation.h"
#include "PageGen.h"
#include "ProductName.h"
#include "Publisher.h"
#include "PublisherControls.h"
#include "PublisherTexts.h"
#include "PublisherTick.h"
#include "ServiceEndpoints.h"
