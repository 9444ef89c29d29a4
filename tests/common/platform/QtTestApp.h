#pragma once
// The one application object a user-interface test program needs for fonts, cursors and events.

#include "tests/common/platform/TestApplication.h"

// Made as every test program's application is, with a profile folder of its own: whichever test
// of a program runs first makes it for them all.
inline void EnsureQtApp() { (void)TestApplication(); }
