#include "core/battleshow/BattleShowPresentation.h"
