#pragma once

/** Everything of the key colours in one include: palettes and the colour of a note, colour
    words, the palette menu's groups and descriptions, legends, the learner's own colours and
    the contrast helpers. */

#include "ColourContrast.h"
#include "ColourWords.h"
#include "CustomColours.h"
#include "KeyPalette.h"
#include "PaletteGroups.h"
#include "PaletteLegend.h"
