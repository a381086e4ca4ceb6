/*
 * Supplies the fixed script of the guided tours as plain data, plus a look-up by id. The script is
 * built on the first call to tours() and kept for the rest of the run, so the references and
 * pointers handed out stay valid. The controller uses a tour's id and host to decide when and
 * where to run it; the overlay translates each step's title and text, resolves its target selector
 * and draws the bubble beside what it finds.
 */
#include "Tour.h"

#include "i18n/Translation.h"

namespace mv::tutorial
{
namespace
{
// Position and id both carry meaning. The help menu numbers its tour items by position, so moving
// an entry moves its menu item, while the id is what findTour compares and what is stored in the
// learner's list of seen tours. Renaming an id makes an already seen tour count as new.
std::vector<Tour> buildTours()
{
    std::vector<Tour> list;

    // The welcome step has an empty target, so nothing is spotlit and the bubble sits in the
    // middle of the screen. The keyboard and play steps use Wait::note and Wait::playback because
    // they ask the learner to act rather than just read.
    list.push_back (
        { "t1",
          MV_TRANSLATABLE ("Visite : découvrir l'écran"),
          "tutorials/01-first-song",
          Host::mainScreen,
          {
              { "", MV_TRANSLATABLE ("Bienvenue !"),
                MV_TRANSLATABLE ("En une minute, découvre comment jouer ton premier morceau."), Wait::next },
              { "id:songBox", MV_TRANSLATABLE ("Le morceau."),
                MV_TRANSLATABLE ("Choisis ici ce que tu veux jouer. On commence par l'exercice 1."),
                Wait::next },
              { "id:status", MV_TRANSLATABLE ("Ton clavier."),
                MV_TRANSLATABLE ("Ici, tu vois si ton clavier MIDI est branché. Sans clavier, joue à la "
                                 "souris sur le clavier en bas."),
                Wait::next },
              { "id:keyboard", MV_TRANSLATABLE ("La touche à jouer"),
                MV_TRANSLATABLE ("est colorée. Essaie : appuie sur une touche."), Wait::note },
              { "id:playButton", MV_TRANSLATABLE ("C'est parti !"),
                MV_TRANSLATABLE ("Clique sur Démarrer. La partition t'attend sur chaque note."),
                Wait::playback },
              { "id:scoreBadge", MV_TRANSLATABLE ("Ton score"),
                MV_TRANSLATABLE ("s'affiche ici. Vert = juste, rouge = raté. Bon jeu !"), Wait::next },
          } });

    list.push_back (
        { "t2",
          MV_TRANSLATABLE ("Visite : travailler un morceau"),
          "tutorials/03-practice-a-song",
          Host::mainScreen,
          {
              { "id:handsBox", MV_TRANSLATABLE ("Une main à la fois."),
                MV_TRANSLATABLE ("Choisis Main droite : l'application joue l'autre main en gris."),
                Wait::next },
              { "id:speedSlider", MV_TRANSLATABLE ("Trop rapide ?"),
                MV_TRANSLATABLE ("Baisse la vitesse, puis remonte-la quand c'est facile."), Wait::next },
              { "id:modeBox", MV_TRANSLATABLE ("Avec attente"),
                MV_TRANSLATABLE ("t'attend sur chaque note. Temps réel avance au tempo."), Wait::next },
              { "id:judgingBox", MV_TRANSLATABLE ("Notes et rythme"),
                MV_TRANSLATABLE ("vérifie aussi le moment et la durée. Une note hors rythme devient orange."),
                Wait::next },
          } });

    // These selectors name visible French texts instead of component ids. A wording changed in the
    // dialog must change here too, or the step finds no target and is skipped. The controller also
    // refers to "t3" and "t4" literally when it starts a tour for a dialog that has just shown.
    list.push_back (
        { "t3",
          MV_TRANSLATABLE ("Visite : la bibliothèque"),
          "tutorials/04-library",
          Host::libraryBrowser,
          {
              { "combo:Exercices", MV_TRANSLATABLE ("Des partitions libres de droits."),
                MV_TRANSLATABLE ("Commence par Exercices ou Morceaux."), Wait::next },
              { "editor", MV_TRANSLATABLE ("Cherche"),
                MV_TRANSLATABLE ("un titre, un compositeur, un style… Les accents ne comptent pas."),
                Wait::next },
              { "combo:Tri : du plus facile", MV_TRANSLATABLE ("Tri : du plus facile"),
                MV_TRANSLATABLE ("montre d'abord les partitions simples."), Wait::next },
              { "button:Jouer ce morceau", MV_TRANSLATABLE ("Choisis une partition"),
                MV_TRANSLATABLE ("et clique sur Jouer ce morceau."), Wait::next },
          } });

    // "rows > toggle" looks for toggles inside the rows found first, and the " + " in the octave
    // step unites the label and the control with that tooltip into one spotlight.
    list.push_back (
        { "t4",
          MV_TRANSLATABLE ("Visite : importer une photo / un PDF"),
          "tutorials/05-import-photo-pdf",
          Host::importReview,
          {
              { "rows", MV_TRANSLATABLE ("Compare"),
                MV_TRANSLATABLE (
                    "l'image et les notes lues, ligne par ligne. La lecture automatique peut se tromper."),
                Wait::next },
              { "rows > toggle", MV_TRANSLATABLE ("Décoche"),
                MV_TRANSLATABLE ("les lignes mal lues ou inutiles."), Wait::next },
              { "button:Relire avec le modèle « photo »|Relire avec le modèle « imprimé »",
                MV_TRANSLATABLE ("Beaucoup d'erreurs ?"),
                MV_TRANSLATABLE ("Essaie l'autre modèle de lecture."), Wait::next },
              { "label:Octave MD / MG + tooltip:Décaler d'une octave les notes de cette main (si le modèle "
                "s'est trompé d'octave)",
                MV_TRANSLATABLE ("Une main trop haute ou trop basse ?"),
                MV_TRANSLATABLE ("Corrige son octave ici."), Wait::next },
              { "button:Ajouter à Mes partitions", MV_TRANSLATABLE ("C'est bon ?"),
                MV_TRANSLATABLE ("Ajoute la partition à ta bibliothèque."), Wait::next },
          } });

    return list;
}
} // namespace

const std::vector<Tour>& tours()
{
    // Initialisation of a local static is thread-safe in C++, so simultaneous first calls still
    // build the table once.
    static const std::vector<Tour> table = buildTours();
    return table;
}

const Tour* findTour (const juce::String& id)
{
    // The reference matters: the returned pointer must aim into the static table, not at a copy
    // that dies with the loop.
    for (const auto& tour : tours())
        if (id == tour.id)
            return &tour;
    return nullptr;
}
} // namespace mv::tutorial
