#include "Private/Input/ButtonGlyphSubsystem.h"
