#pragma once
// The set-up step every window takes as it opens, templates or not, lives
// with the widgets so that the dialogs made there (the column choice, the
// lookups) take it too.
#include "widgets/WindowSetUp.h"
