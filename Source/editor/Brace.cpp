#include "Brace.h"

namespace mv::editor
{
juce::Path bracePath (juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto at = [&] (float fx, float fy) { return juce::Point<float> (x + fx * w, y + fy * h); };

    // The upper arm runs from its tip down to the middle along two curves: the outer one bows
    // far left, the inner one less, so that the arm is thickest a quarter of the way down and
    // thin at its tip; the two arms meet in a short wedge that points left. The lower arm is
    // the upper one's mirror image.
    juce::Path path;
    path.startNewSubPath (at (1.0f, 0.0f));
    path.cubicTo (at (0.05f, 0.08f), at (0.5f, 0.4f), at (0.0f, 0.5f));
    path.cubicTo (at (0.5f, 0.6f), at (0.05f, 0.92f), at (1.0f, 1.0f));
    path.cubicTo (at (0.62f, 0.95f), at (0.95f, 0.58f), at (0.2f, 0.5f));
    path.cubicTo (at (0.95f, 0.42f), at (0.62f, 0.05f), at (1.0f, 0.0f));
    path.closeSubPath();
    return path;
}
} // namespace mv::editor
