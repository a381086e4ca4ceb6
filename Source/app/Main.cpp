/*
 * Hands the application class to JUCE, whose macro supplies the program's entry point.
 */
#include "MorivaneApp.h"

START_JUCE_APPLICATION (mv::MorivaneApp)
