#include "tests/support/programs/FieldProgramFixtures.h"
