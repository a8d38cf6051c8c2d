#pragma once
// The engines' readers take numbers through the suite's one number reader.
#include "platform/textio/numbers.h"
