#include "core/programs/FieldCapture.h"

#include <gtest/gtest.h>
