// The main screen's side of the guided tours: the help button, the two hooks the tour
// controller calls, and the first-tour offer.

#include "MainComponent.h"

namespace mv
{
void MainComponent::installTourHooks()
{
    helpButton.onClick = [this] { tourController.showHelpMenu (helpButton); };

    // A target may sit in the folded side panel: unfold it at once, without the animation, so
    // the spotlight lands where the control already is.
    tourController.onRevealTargets = [this]
    {
        sidePanelOpen = true;
        sidePanelFold = 1.0f;
        resized();
        repaint();
    };

    // A library tour chosen while the browser is closed: open it (loading the library first
    // when needed); the tour starts once the controller finds the dialog.
    tourController.onHostNeeded = [this] { showLibraryBrowser(); };

    // Only the interactive screen offers (the controller checks it is persistent).
    tourController.offerFirstTour();
}
} // namespace mv
