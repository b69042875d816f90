#include "core/battledraw/StageFloor.h"

#include <gtest/gtest.h>
