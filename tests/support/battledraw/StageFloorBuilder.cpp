#include "tests/support/battledraw/StageFloorBuilder.h"
