#include "core/battleshow/BattleShow.h"

#include <gtest/gtest.h>
