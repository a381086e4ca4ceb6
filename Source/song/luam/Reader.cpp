/*
 * Turns the text of a Luam file into a Song. The entry points at the end check the size, drop a
 * byte order mark and hand the bytes to a DocumentReader. A single pass is tried first; when the
 * order of the statements rules it out, a fresh reader goes over the text again in several passes.
 * Statements fill lists of notes, marks, keys, tempos, repeats and organ events placed in absolute
 * ticks, and finish() then unrolls the repeats, cuts overlaps and converts ticks to beats.
 * Positions are parsed against the metre list, so metre changes must be known before whatever they
 * govern. Faults travel as Fail exceptions, which readLuamData turns into an error text.
 */
#include "Reader.h"

#include "CompactLines.h"
#include "Document.h"
#include "ExactLines.h"
#include "NoteOrder.h"
#include "NoteWords.h"
#include "OrganStatements.h"
#include "Repeats.h"
#include "core/BoundedFileRead.h"
#include "song/SongLimits.h"
#include "song/chords/Symbol.h"

#include "core/Prefault.h"
#include "i18n/Translation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace mv
{
namespace
{
// Counts the notes placed by the statements, before repeats are unrolled; the unrolling reports
// its own excess through a flag in finish().
constexpr size_t maxPlacedNotes = 100000;

// One row of the refusal table. The initializer_list does not own its names, so a row must live in
// a static table like the one below and not be built in a function and returned.
struct UnsupportedNames
{
    std::initializer_list<std::string_view> names;
    // The untranslated text: MV_TRANSLATABLE only marks it, and readStatement translates it when
    // the fault is raised.
    const char* feature;
};

// Functions of other profiles of the format, refused with what they are about.
const UnsupportedNames unsupportedNames[] = {
    { { "drums" }, MV_TRANSLATABLE ("batterie (drums)") },
    { { "bend", "bend_amount", "bend_range", "pressure", "poly_pressure", "program" },
      MV_TRANSLATABLE ("messages MIDI et réglages de son") },
    { { "set", "ramp", "press", "hold", "release", "at", "norm" },
      MV_TRANSLATABLE ("boutons et automation") },
    { { "rack", "cable", "uncable", "add_module", "remove_module" }, MV_TRANSLATABLE ("racks et câbles") },
    { { "scene", "recall" }, MV_TRANSLATABLE ("scènes") },
    { { "segno", "coda", "to_coda", "dal_segno", "da_capo", "fine" },
      MV_TRANSLATABLE ("renvois (segno, coda, da capo)") },
    { { "section", "arrangement", "go" }, MV_TRANSLATABLE ("sections et arrangement") },
    { { "every", "after", "once", "now", "value", "chance", "random", "pick", "shuffle" },
      MV_TRANSLATABLE ("logique et hasard") },
    { { "device", "perform", "on_note", "on_cc", "on_message" },
      MV_TRANSLATABLE ("périphériques et entrées en direct") },
    { { "sample" }, MV_TRANSLATABLE ("échantillons") },
    { { "stop" }, MV_TRANSLATABLE ("arrêt (stop)") },
    { { "layer" }, MV_TRANSLATABLE ("calques") },
};

/** The name that faults of a notes statement give, made once: it is asked for every statement. */
const juce::String& notesContext()
{
    static const juce::String name ("notes");
    return name;
}

// Kept in the order written, not sorted by tick; fillSong looks only for those at tick 0.
struct TempoRecord
{
    int64_t tick = 0;
    double bpm = 120.0;
};

// Kept in the order written, at the tick as written: repeats do not move it. fillSong chooses one
// for the whole song.
struct KeyRecord
{
    int64_t tick = 0;
    int fifths = 0;
};

/** The options of a notes statement. */
struct NotesOptions
{
    // These defaults hold when the options table is absent, nil or silent about a key. The
    // velocity of 80 is also the one given to exact lines streamed during the parse, before the
    // options are known; placeNotes takes no velocity from the notes.
    int64_t times = 1;
    int transpose = 0;
    int velocity = 80;
    // 0 for not given, otherwise the codes songHand() decodes: 1 right, 2 left, 3 pedal. It
    // applies only to notes without a hand of their own.
    int hand = 0;
    int64_t length = 0; // 0: the block's own length
    // One value per note from the first note on, for compact lines only; readNotes refuses both
    // lists when the content is a table.
    std::optional<std::vector<int>> fingers;
    std::optional<std::vector<int>> feet;
};

// Reads one document, once: its lists only fill up and nothing resets them, so an instance that
// gave up or failed must be thrown away. After the statements, finish() must run last, since it
// rewrites the notes in place.
class DocumentReader
{
public:
    // The name serves as title until the header gives one that is not empty.
    DocumentReader (const juce::String& name)
        : title (name)
    {
    }

    // Works whatever the place of the tracks and metre changes. onePass stays false here, so
    // readNotes takes the exact lines from the parsed table and not from streamedBlock.
    Song read (std::string_view bytes)
    {
        // The statements are parsed twice rather than held: the first time (after every token
        // has been checked) keeps only the header, tracks and metre changes, which apply
        // wherever they are written; the second time reads each statement as soon as it is
        // parsed. A file of millions of values thus never holds them all at once, and a fault
        // of the grammar anywhere is still reported before any statement is interpreted.
        for (LuamLexer lexer (bytes); lexer.next().kind != LuamToken::Kind::end;)
            ;

        // The first statement is kept whatever its name, so that readHeader can refuse a file that
        // does not begin with song.
        forEachStatement (bytes,
                          [this] (size_t index, LuamStatement&& statement)
                          {
                              if (index == 0 || statement.name == "time_signature"
                                  || statement.name == "track")
                                  statements.push_back (std::move (statement));
                          });

        // Comes before the other kept statements so that a wrong format or version is reported
        // ahead of their faults.
        readHeader();

        for (size_t i = 1; i < statements.size(); ++i)
        {
            if (statements[i].name == "time_signature")
                readTimeSignature (statements[i]);
            else if (statements[i].name == "track")
                readTrack (statements[i]);
        }

        // Must be settled before the second parse: readNotes and the organ statements dereference
        // trackName without testing it.
        if (!trackName.has_value())
            failAt (0, i18n::translate ("aucune piste (track \"Piano\" { instrument = \"piano\" })"));

        statements.clear();
        reservePrefaulted (notes, expectedNoteCount (bytes.size()));
        forEachStatement (bytes,
                          [this] (size_t index, LuamStatement&& statement)
                          {
                              // Statement 0 is the header, already read. Tracks and metre changes
                              // come round again here, and readStatement passes over them.
                              if (index > 0)
                                  readStatement (statement);
                          });

        return finish();
    }

    /** The same reading in one pass over the text, for the files written in the usual order:
        the track and the metre changes before the first notes statement and none after it.
        Statements are read as soon as they are parsed (those before the first notes
        statement once it comes, when the track and the metre are known), and the exact lines
        of a notes statement as soon as each line is parsed, into storage reused from one line
        to the next. The faults are those of the full reading, in its order: a fault found
        while reading a statement waits until the rest of the text is known to parse, and a
        lexical fault anywhere comes before a fault of the grammar. None when the text is not
        in that order: the full reading must then be done, from the start, by a reader of its
        own. */
    std::optional<Song> readInOnePass (std::string_view bytes)
    {
        reservePrefaulted (notes, expectedNoteCount (bytes.size()));

        // Captured by reference by the callback below: the loop updates it before each parse, so
        // the lines streamed from a statement report that statement's line.
        int statementLine = 0;
        LuamItemStream stream;
        stream.statementName = "notes";
        // Counted from 0: the content that readNotes takes as values[2].
        stream.argument = 2;
        stream.onItem = [this, &statementLine] (const LuamValue& item)
        {
            // After the first bad line the others are passed over, but the parser goes on, since a
            // grammar fault further down must still come first.
            if (streamedFault.has_value())
                return;
            try
            {
                // The argument is evaluated before the list grows, so the number passed is that of
                // the line counted from 1: with 0 notes held, the first line is 1. A line that
                // fails adds nothing.
                const auto& note = streamedBlock.notes.emplace_back (
                    parseExactLine (item, (int) streamedBlock.notes.size() + 1, statementLine, 80));
                // The block ends with the note that ends last, not with the last one written:
                // notes at 0 for 300 and at 100 for 50 give a length of 300.
                streamedBlock.length = std::max (streamedBlock.length, note.start + note.length);
            }
            catch (const Fail& fail)
            {
                // Kept and not thrown through the parser, where it would pass for a fault of the
                // grammar. readNotes throws it once the position, track and options have been
                // checked, the order the full reading follows.
                streamedFault = fail;
            }
        };

        LuamParser parser (bytes);
        parser.itemStream = &stream;
        // Tells readNotes that the exact lines are already in streamedBlock.
        onePass = true;

        // The first fault of interpretation, held until the whole text has parsed.
        std::optional<Fail> fault;
        std::vector<LuamStatement> waiting; // read before the first notes statement
        bool notesMet = false;
        size_t index = 0;
        LuamStatement statement; // parsed into again and again, its storage kept
        try
        {
            for (; parser.current().kind != LuamToken::Kind::end; ++index)
            {
                statementLine = parser.current().line;
                // Cleared before every statement, since the lines of the next one arrive during
                // the parse below and would otherwise join those of the last.
                streamedBlock.notes.clear();
                streamedBlock.length = 0;
                streamedFault.reset();

                parseLuamStatementInto (parser, statement);
                // The semicolon between statements is optional.
                if (parser.current().isPunctuation (';'))
                    parser.advance();

                const bool firstPass = statement.name == "time_signature" || statement.name == "track";
                // Positions already computed would have missed this metre change, so the pass is
                // given up. The test stands before the one on a pending fault because that fault
                // may itself come from the incomplete metre list, and the full reading must then
                // decide which fault to report.
                if (index > 0 && firstPass && notesMet)
                    return std::nullopt;
                // From here on statements are parsed only to find faults of grammar, which take
                // precedence over the one held.
                if (fault.has_value())
                    continue;

                try
                {
                    if (index == 0)
                    {
                        // Copied and not moved, so that the storage of the statement survives for
                        // the next parse. readHeader looks for it at the front of the list.
                        statements.push_back (statement);
                        readHeader();
                    }
                    else if (statement.name == "time_signature")
                        readTimeSignature (statement);
                    else if (statement.name == "track")
                        readTrack (statement);
                    else if (!notesMet && statement.name != "notes")
                        waiting.push_back (statement);
                    else
                    {
                        // The first notes statement closes the period in which the metre and the
                        // track could still change.
                        if (!notesMet)
                        {
                            notesMet = true;
                            // The track may be declared further down, which the full reading
                            // allows, so this is not yet a fault.
                            if (!trackName.has_value())
                                return std::nullopt;
                            // Before the notes statement itself, to keep the order of the file and
                            // so the order of the faults. If one of these fails, the fault is held
                            // and thrown after the loop, before the list could be read a second
                            // time.
                            readWaiting (waiting);
                        }
                        readStatement (statement);
                    }
                }
                catch (const Fail& f)
                {
                    fault = f;
                }
            }
        }
        catch (const Fail&)
        {
            // Only faults of the parse get here, those of interpretation being caught inside the
            // loop. If a token further on is malformed, this call throws in place of the current
            // fault, which gives lexical faults their precedence; otherwise the original is thrown
            // again.
            parser.checkRemainingTokens();
            throw;
        }

        // The text has parsed to its end, so nothing takes precedence over the held fault any
        // more.
        if (fault.has_value())
            throw *fault;
        // No statement at all: the list is empty and readHeader refuses the file.
        if (index == 0)
            readHeader();
        // Reached without a track when the file has no notes statement either. It must come before
        // the waiting statements, which may dereference trackName.
        if (!trackName.has_value())
            failAt (0, i18n::translate ("aucune piste (track \"Piano\" { instrument = \"piano\" })"));
        // Does something only when no notes statement came; otherwise the list was emptied at the
        // first one.
        readWaiting (waiting);

        return finish();
    }

private:
    // Reads them in the order written, then empties the list, so that a second call does nothing.
    void readWaiting (std::vector<LuamStatement>& waiting)
    {
        for (const auto& statement : waiting)
            readStatement (statement);
        waiting.clear();
    }

    /** Room for the notes a text of that size usually holds, within the note limit: reserving
        it (prefaulted) spares the list its growth and its pages' faults, whose copies and
        faults cost as much as reading. */
    static size_t expectedNoteCount (size_t bytes) { return std::min (maxPlacedNotes + 1, bytes / 8 + 64); }

    /** What follows the reading of the statements: repeats, overlaps, the song and its checks. */
    Song finish()
    {
        // Taken before the repeats are unrolled: key signatures keep the tick where they were
        // written, so they can only be compared with notes as written.
        int64_t earliestNote = std::numeric_limits<int64_t>::max();
        for (const auto& note : notes)
            earliestNote = std::min (earliestNote, note.tick);

        // A flag rather than an immediate fault, so that a file without notes is reported as such
        // first.
        bool beyondLimit = false;
        if (!repeats.empty())
        {
            // The marks are turned into spans to play, closed by an end tick drawn from the
            // repeats, notes and marks; notes, marks and organ events are then rewritten along
            // them. Tempos and keys are not.
            const auto spans = expandLuamRepeats (repeats, luamRepeatEndTick (repeats, notes, marks));
            unrollLuamRepeats (spans, notes, marks, organEvents, beyondLimit);
        }

        // After the unrolling, because copies can overlap notes that were apart in the text. It
        // also fills the order that fillSong follows.
        sortAndResolveOverlaps();

        if (notes.empty())
            failAt (0, i18n::translate ("Aucune note dans ce fichier Luam."));

        if (beyondLimit)
            failAt (0, songTooLongMessage());

        // Needs the order and the cut lengths left by sortAndResolveOverlaps().
        auto song = fillSong (earliestNote);

        if (const auto problem = checkSongLimits (song); problem.isNotEmpty())
            failAt (0, problem);

        song.sort(); // the notes are in order already: only the marks and organ events move
        song.normalise();
        return song;
    }

    // Hands each statement to visit with its index, the first being 0, as soon as it is parsed.
    // The statement is a temporary the visitor may move from, so only one is held here at a time.
    template <typename Visit>
    static void forEachStatement (std::string_view bytes, Visit&& visit)
    {
        LuamParser parser (bytes);
        for (size_t index = 0; parser.current().kind != LuamToken::Kind::end; ++index)
        {
            auto statement = parseLuamStatement (parser);
            if (parser.current().isPunctuation (';'))
                parser.advance();
            visit (index, std::move (statement));
        }
    }

    //==============================================================================
    void readHeader()
    {
        // A function, so that the message is translated only when the file is refused.
        const auto refused = []
        {
            return i18n::translate (
                "fichier Luam refusé : le premier appel doit être song { format = \"luam\", "
                "version = \"0.5\", … }");
        };

        if (statements.empty())
            failAt (0, refused());

        const auto& first = statements.front();
        // Demands the form song { … }: one group of arguments holding a single table. By
        // comparison, track "Nom" { … } makes two groups of one, and time_signature (a, b) one
        // group of two.
        if (first.name != "song" || first.argumentGroups.size() != 1 || first.argumentGroups[0].size() != 1
            || !first.argumentGroups[0][0].isTable())
            failAt (first.line, refused());

        const auto& table = first.argumentGroups[0][0];

        const auto* format = table.field ("format");
        if (format == nullptr || !format->isText() || format->text != "luam")
            failAt (first.line, i18n::translate ("fichier Luam refusé : song { format = \"luam\" } attendu"));

        const auto* version = table.field ("version");
        // Compared as text: a number, version = 0.5 without quotes, is refused too, and the
        // message then says that none was read.
        if (version == nullptr || !version->isText() || version->text != "0.5")
            failAt (first.line,
                    i18n::translateWithArgs ("fichier Luam refusé : version \"0.5\" attendue (lue : %1)",
                                             { version != nullptr && version->isText()
                                                   ? luamText (version->text)
                                                   : i18n::translate ("aucune") }));

        // The list is optional, but each profile in it must be "core": a file that asks for more
        // is refused rather than read in part.
        if (const auto* profiles = table.field ("requires"))
        {
            if (!profiles->isTable())
                failAt (profiles->line, i18n::translate ("song : requires doit être une table de profils"));

            for (const auto& item : profiles->items())
                if (!item.isText() || item.text != "core")
                    unsupportedLuamFeature (
                        item.line, i18n::translateWithArgs (
                                       "profil Luam « %1 » (seul « core » est lu)",
                                       { item.isText() ? luamText (item.text) : juce::String ("?") }));
        }

        // An empty title leaves the name given to the constructor.
        if (const auto* t = table.field ("title"); t != nullptr && t->isText() && !t->text.empty())
            title = luamText (t->text);

        if (const auto* c = table.field ("composer"); c != nullptr && c->isText())
            composer = luamText (c->text).trim();
    }

    //==============================================================================
    void readTimeSignature (const LuamStatement& statement)
    {
        // Adds a metre change to the list or, at the tick of the last one, replaces it. The list
        // must stay in tick order and on bar lines, since bars are counted from one change to the
        // next.
        const auto line = statement.line;
        if (statement.argumentGroups.size() != 1 || statement.argumentGroups[0].size() != 2
            || !statement.argumentGroups[0][1].isText())
            failAt (line, i18n::translate ("time_signature : (position, \"n/d\") attendu"));

        const auto& values = statement.argumentGroups[0];
        // Parsed with the changes read so far, so a position given in bars depends on every
        // earlier change.
        const auto position = parseLuamPosition (values[0], metres, "time_signature");

        const std::string_view text = values[1].text;
        int64_t numerator = 0, denominator = 0;
        bool valid = false;

        if (const auto slash = text.find ('/'); slash != std::string_view::npos)
        {
            const auto d = parseLuamCount (text.substr (slash + 1));
            valid = d.has_value();
            denominator = d.value_or (0);

            auto top = text.substr (0, slash);
            // Adds up the parts of a compound numerator: "3+2+2/8" gives 3, then 5, then 7 over 8.
            // A part that is not a count, or is 0, makes the whole invalid.
            for (;;)
            {
                const auto plus = top.find ('+');
                // Without a further plus, the length npos takes all that remains.
                const auto piece = parseLuamCount (top.substr (0, plus));
                if (!piece.has_value() || *piece < 1)
                {
                    valid = false;
                    break;
                }
                numerator += *piece;
                if (numerator > 64)
                    break; // refused below; stops the sum from growing further
                if (plus == std::string_view::npos)
                    break;
                top = top.substr (plus + 1);
            }
        }

        // A whole note divides into these without remainder. With 6720 ticks to a quarter, as in
        // the example in fillSong, it has 26880 ticks and a 64th has 420.
        const bool knownDenominator = denominator == 1 || denominator == 2 || denominator == 4
                                      || denominator == 8 || denominator == 16 || denominator == 32
                                      || denominator == 64;
        if (!valid || numerator < 1 || numerator > 64 || !knownDenominator)
            failAt (line, i18n::translateWithArgs (
                              "time_signature : \"%1\" invalide (n/d, d = 1, 2, 4, 8, 16, 32 ou 64)",
                              { luamText (text) }));

        // The list is never empty: it starts from defaultMetreList() and entries are only added or
        // replaced.
        auto& last = metres.back();
        if (position < last.tick)
            failAt (line, i18n::translate (
                              "time_signature : les changements de mesure doivent être écrits dans l'ordre"));

        MetreChange change;
        change.numerator = (int) numerator;
        change.denominator = (int) denominator;
        change.beatTicks = luamTicksPerWhole / denominator;
        // With the same 26880 ticks to a whole note, 7/8 has beats of 3360 ticks and bars of
        // 23520.
        change.barTicks = numerator * change.beatTicks;

        // A change at the same tick takes the place of the last one and keeps its bar number. This
        // is how a file replaces the default metre at the start.
        if (position == last.tick)
        {
            change.tick = last.tick;
            change.bar = last.bar;
            last = change;
            return;
        }

        // A change inside a bar would leave a part of a bar uncounted and make the bar numbers
        // below wrong.
        if ((position - last.tick) % last.barTicks != 0)
            failAt (line, i18n::translate ("time_signature : la position doit être le début d'une mesure"));

        change.tick = position;
        // Whole bars elapsed under the previous metre: from bar b with bars of 26880 ticks, a
        // change 53760 ticks later falls on bar b + 2. last must not be used after the push_back,
        // which may move the list.
        change.bar = last.bar + (position - last.tick) / last.barTicks;
        metres.push_back (change);
    }

    // Reads the one track allowed. A second declaration is always refused, with a different
    // message depending on whether it repeats the name or adds another track.
    void readTrack (const LuamStatement& statement)
    {
        const auto line = statement.line;
        const auto& groups = statement.argumentGroups;
        if (groups.size() != 2 || groups[0].size() != 1 || groups[1].size() != 1 || !groups[0][0].isText()
            || !groups[1][0].isTable())
            failAt (line, i18n::translate ("track : écrire track \"Nom\" { instrument = \"piano\", … }"));

        const auto& name = groups[0][0].text;
        if (trackName.has_value())
        {
            if (*trackName == name)
                failAt (line, i18n::translateWithArgs ("track : « %1 » déjà déclarée", { luamText (name) }));
            unsupportedLuamFeature (line, i18n::translate ("plusieurs pistes (une seule piste est lue)"));
        }
        trackName = name;

        const auto& table = groups[1][0];
        // The value is only checked, not kept. The comparison is exact, so 1.5 is refused like 4.
        if (const auto* staves = table.field ("staves"))
            if (!staves->isNumber()
                || !(staves->number == 1.0 || staves->number == 2.0 || staves->number == 3.0))
                failAt (staves->line, i18n::translate ("track : staves vaut 1, 2 ou 3"));

        if (const auto* value = table.field ("instrument"); value != nullptr && value->isText())
            instrument = luamText (value->text);

        if (const auto* value = table.field ("preset"))
            preset = parseLuamName (*value, "track : preset");

        // Joins the same list as the manuals statements, so both are unrolled, shifted and sorted
        // alike.
        if (const auto* value = table.field ("manuals"))
            organEvents.push_back (parseManuals (*value));
    }

    //==============================================================================
    void readStatement (const LuamStatement& statement)
    {
        // Sorts statements by name into the lists of the reader. A name found nowhere is refused,
        // not ignored, so a file never loses content silently through an unknown function.
        const auto& name = statement.name;
        const auto line = statement.line;

        // The statement of nearly every line, asked first.
        if (name == "notes")
            return readNotes (statement);

        // Already read, before the statements they govern; only the full reading meets them again
        // here.
        if (name == "track" || name == "time_signature")
            return;

        // Accepted and left out: only the number of arguments is checked.
        if (name == "legacy")
        {
            expectLuamArguments (statement, 1, 1);
            return;
        }

        // Both readers handle the first statement themselves, so a song that arrives here is a
        // second one.
        if (name == "song")
            failAt (line, i18n::translate ("song ne peut être appelé qu'une fois, en premier"));

        if (name == "tempo")
        {
            const auto& values = expectLuamArguments (statement, 2, 3);
            const auto tick = parseLuamPosition (values[0], metres, "tempo");
            // Written as the negation of a valid range, so that NaN is refused as well.
            if (!values[1].isNumber() || !(values[1].number >= 1.0 && values[1].number <= 999.0))
                failAt (line, i18n::translate ("tempo : bpm de 1 à 999 attendu"));
            if (values.size() == 3
                && !(values[2].isText() && (values[2].text == "hold" || values[2].text == "linear")))
                failAt (line, i18n::translate ("tempo : courbe \"hold\" ou \"linear\" attendue"));
            // The curve is checked above but not recorded.
            tempos.push_back ({ tick, values[1].number });
            return;
        }

        if (name == "key_signature" || name == "marker" || name == "rehearsal")
        {
            const auto& values = expectLuamArguments (statement, 2, 2);
            const auto tick = parseLuamPosition (values[0], metres, luamText (name));
            if (!values[1].isText())
                failAt (line, i18n::translateWithArgs ("%1 : texte attendu", { luamText (name) }));

            if (name == "key_signature")
            {
                // A key that is not recognised is passed over without a fault.
                if (const auto fifths = parseLuamKeySignature (values[1].text))
                    keys.push_back ({ tick, *fifths });
                return;
            }

            const auto text = luamText (values[1].text).trim();
            if (text.isEmpty())
                return;
            // 2 for a rehearsal mark, 0 for a chord symbol, 1 for any other text. The name is
            // tested first, so a rehearsal letter such as "A" is never taken for a chord.
            const int kind = name == "rehearsal" ? 2 : isChordSymbol (text) ? 0 : 1;
            marks.push_back ({ tick, text, kind });
            return;
        }

        // Repeat marks are only collected here; finish() resolves them once all are known, so an
        // ending may refer to what comes later.
        if (name == "repeat_start")
            return repeats.push_back (readRepeatStart (statement, metres));
        if (name == "repeat_end")
            return repeats.push_back (readRepeatEnd (statement, metres));
        if (name == "ending")
            return repeats.push_back (readEnding (statement, metres));

        // The organ statements dereference trackName: both readers make sure a track is known
        // before they call this method.
        if (name == "cc")
            return organEvents.push_back (readCcStatement (statement, metres, *trackName));
        if (name == "preset")
            return organEvents.push_back (readPresetStatement (statement, metres, *trackName));
        if (name == "manuals")
            return organEvents.push_back (readManualsStatement (statement, metres, *trackName));

        // Names known from other profiles are refused with the feature they belong to, the rest as
        // unknown functions.
        for (const auto& row : unsupportedNames)
            for (auto unsupported : row.names)
                if (unsupported == name)
                    unsupportedLuamFeature (line, i18n::translate (row.feature) + " : " + luamText (name));

        unsupportedLuamFeature (line,
                                i18n::translateWithArgs ("fonction inconnue : %1", { luamText (name) }));
    }

    //==============================================================================
    NotesOptions readNotesOptions (const LuamStatement& statement, const LuamValue& table, int64_t position)
    {
        // Options are applied in the order written. velocity and dynamic set the same field, so
        // the later of the two wins. position is needed because the length option is parsed with
        // the metres from there.
        const auto line = statement.line;
        if (!table.isTable())
            failAt (line, i18n::translate ("notes : options (table) attendues"));

        NotesOptions options;
        // keys() and keyedValues() run in parallel: the value of key i is at index i.
        const auto& keys = table.keys();
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const auto& key = keys[i];
            const auto& value = table.keyedValues()[i];
            // NaN fails every range test below, which thus refuse a value of the wrong type and
            // one out of range together.
            const auto number = value.isNumber() ? value.number : std::nan ("");

            if (key == "hand")
                options.hand = parseHand (value, notesContext());
            else if (key == "fingers")
                options.fingers = parseFingers (value, line);
            else if (key == "feet")
                options.feet = parseFeet (value, line);
            else if (key == "times")
            {
                if (!(number >= 1.0 && number <= 100000.0))
                    failAt (line, i18n::translate ("notes : times >= 1 attendu"));
                // The fraction is dropped: 2.7 plays twice.
                options.times = (int64_t) number;
            }
            else if (key == "transpose")
            {
                if (!(number >= -127.0 && number <= 127.0))
                    failAt (line, i18n::translate ("notes : transpose en demi-tons attendu"));
                // Rounded towards zero, so -1.5 becomes -1.
                options.transpose = (int) std::trunc (number);
            }
            else if (key == "velocity")
            {
                if (!(number >= 1.0 && number <= 127.0))
                    failAt (line, i18n::translate ("notes : velocity de 1 à 127"));
                options.velocity = (int) number;
            }
            else if (key == "dynamic")
            {
                // 0 stands both for an unknown name and for a value that is not text.
                const auto velocity = value.isText() ? dynamicVelocity (value.text) : 0;
                if (velocity == 0)
                    failAt (line, i18n::translate ("notes : nuance inconnue (ppp pp p mp mf f ff fff)"));
                options.velocity = velocity;
            }
            else if (key == "length")
                options.length = parseLongDuration (value, position, metres, notesContext());
            else if (key == "time")
            {
                // The one value accepted changes nothing, so nothing is stored.
                if (!value.isText() || value.text != "musical")
                    failAt (line, i18n::translate ("notes : time = \"musical\" seulement"));
            }
            else if (key == "gate" || key == "swing" || key == "humanize")
                unsupportedLuamFeature (line, i18n::translateWithArgs ("option notes « %1 » (jeu expressif)",
                                                                       { luamText (key) }));
            else
                failAt (line, i18n::translateWithArgs ("notes : option « %1 » inconnue", { luamText (key) }));
        }

        return options;
    }

    // Checks the position, the track and the options before the content. Faults held from the
    // one-pass parse are thrown at the matching point, so both readings report the same one first;
    // keep this order when adding a check.
    void readNotes (const LuamStatement& statement)
    {
        const auto line = statement.line;
        const auto& values = expectLuamArguments (statement, 3, 4);
        const auto position = parseLuamPosition (values[0], metres, notesContext());

        if (!values[1].isText() || values[1].text != *trackName)
            failAt (line, i18n::translateWithArgs (
                              "notes : piste « %1 » inconnue (piste déclarée : %2)",
                              { values[1].isText() ? luamText (values[1].text) : juce::String ("?"),
                                luamText (*trackName) }));

        NotesOptions options;
        // An explicit nil counts as no options.
        if (values.size() == 4 && !values[3].isNil())
            options = readNotesOptions (statement, values[3], position);

        const auto& content = values[2];
        auto& block = compactBlock;

        if (content.isTable())
        {
            if (options.fingers.has_value())
                failAt (line, i18n::translate (
                                  "notes : fingers ne s'applique qu'à une ligne compacte (texte) ; écrire "
                                  "finger = n dans les lignes exactes"));
            if (options.feet.has_value())
                failAt (line, i18n::translate (
                                  "notes : feet ne s'applique qu'à une ligne compacte (texte) ; écrire "
                                  "foot = \"rightToe\" dans les lignes exactes"));
            // The full reading still has the lines in the table and parses them now, with the
            // velocity option. In one pass they went to the onItem callback during the parse.
            if (!onePass)
                return placeNotes (parseExactLines (content, line, options.velocity), options, position,
                                   line);
            // Read while the statement was parsed; a fault of its lines comes at this point.
            if (streamedFault.has_value())
                throw *streamedFault;
            return placeNotes (streamedBlock, options, position, line);
        }
        else if (content.isText())
        {
            // Tells whether t ticks after the start of the statement a bar begins, under the metre
            // in force there. With bars of 26880 from tick 0, a statement at 13440 meets a bar
            // line at t = 13440.
            const auto onBarLine = [this, position] (int64_t t)
            {
                const auto tick = position + t;
                const auto& metre = metreAtTick (metres, tick);
                return (tick - metre.tick) % metre.barTicks == 0;
            };

            try
            {
                compactLines.reset (content.text, options.velocity, onBarLine);
                compactLines.parseInto (block);
            }
            catch (const Fail& fail)
            {
                // Raised again with the line of the statement, since the compact parser was given
                // only the text of the line and not its place in the file.
                failAt (line, fail.message);
            }

            // Gives the words to the notes in order, for fingers and feet alike through the member
            // pointer. Fewer words than notes is accepted: 3 words for 5 notes leave the last 2 as
            // they were. More words than notes is a fault.
            const auto assign =
                [&] (const std::optional<std::vector<int>>& words, int LuamNote::*member, const char* tooMany)
            {
                if (!words.has_value())
                    return;
                if (words->size() > block.notes.size())
                    failAt (line, i18n::translateWithArgs (
                                      tooMany, { juce::String ((juce::int64) words->size()),
                                                 juce::String ((juce::int64) block.notes.size()) }));
                for (size_t i = 0; i < words->size(); ++i)
                    block.notes[i].*member = (*words)[i];
            };
            assign (options.fingers, &LuamNote::finger,
                    MV_TRANSLATABLE ("notes : fingers : %1 doigtés pour %2 notes (trop de mots)"));
            assign (options.feet, &LuamNote::foot,
                    MV_TRANSLATABLE ("notes : feet : %1 pieds pour %2 notes (trop de mots)"));
        }
        else
        {
            failAt (line,
                    i18n::translate ("notes : ligne compacte (texte) ou lignes exactes (table) attendues"));
        }

        placeNotes (block, options, position, line);
    }

    // Adds the block to the notes as many times as asked, each copy starting one repeat length
    // after the one before. For times = 3 and a length of 26880, the copies start at 0, 26880 and
    // 53760 after position.
    void placeNotes (const LuamBlock& block, const NotesOptions& options, int64_t position, int line)
    {
        // The length option replaces the natural length: a longer one leaves a silence between
        // copies, a shorter one makes them overlap, which sortAndResolveOverlaps() settles later.
        const auto repeatLength = options.length > 0 ? options.length : block.length;

        for (int64_t i = 0; i < options.times; ++i)
        {
            for (const auto& note : block.notes)
            {
                const auto pitch = note.pitch + options.transpose;
                if (pitch < 0 || pitch > 127)
                    failAt (line, i18n::translate ("notes : note hors 0 à 127 après transposition"));

                const auto tick = position + i * repeatLength + note.start;
                // The end of the note is tested, not just its start. This also stops a large
                // number of repeats at the first note past the limit.
                if (tick + note.length > maxLuamTicks)
                    failSongTooLong (line);

                LuamPlacedNote placed;
                placed.tick = tick;
                placed.length = note.length;
                placed.pitch = pitch;
                // A hand written on the note itself wins over the option of the statement.
                placed.hand = note.hand != 0 ? note.hand : options.hand;
                placed.finger = note.finger;
                placed.foot = note.foot;
                // A written accidental belongs to the original pitch: an F sharp raised by one
                // semitone is a G, where the sharp would be wrong. Hence 0 once anything is
                // transposed.
                placed.accidental = (int8_t) (options.transpose != 0 ? 0 : note.accidental);
                notes.push_back (placed);

                // Tested after every note, so a small block with a huge times cannot fill the
                // memory: the list stops at 100001 notes, the most that expectedNoteCount() ever
                // reserves.
                if (notes.size() > maxPlacedNotes)
                    failAt (line, i18n::translate (
                                      "trop de notes : le fichier est refusé au-delà de 100 000 notes"));
            }
        }
    }

    //==============================================================================
    /** Sorts the notes by tick, then pitch, then file order (into `order`: the notes stay
        where they are), and cuts overlapping notes of one pitch (hands together): the earlier
        is cut where the later begins, and dropped (its length made 0) when both begin
        together. Afterwards no two kept notes share a tick and a pitch, so this is the song's
        own order and the song's sort leaves them as they are: one sort does for both. A note
        cut where the other hand strikes its key keeps its whole length for the page. */
    void sortAndResolveOverlaps()
    {
        order = sortedNoteOrder (notes);

        // For each pitch, the index of the last note met, or -1. placeNotes refuses pitches
        // outside 0 to 127, which keeps the indexing within the array.
        std::array<int64_t, 128> previous;
        previous.fill (-1);
        for (const auto i : order)
        {
            const auto& next = notes[i];
            if (auto& p = previous[(size_t) next.pitch]; p >= 0)
            {
                auto& current = notes[(size_t) p];
                // Strictly less: a note that begins exactly where the earlier one ends does not
                // overlap it.
                if (next.tick < current.tick + current.length)
                {
                    // Only for a real cut between two hands: a right-hand note of 100 ticks struck
                    // by the left after 60 sounds for 60 and is written as 100. The key is the
                    // index in notes, so the list must not be reordered afterwards.
                    if (next.tick > current.tick && songHand (next) != songHand (current))
                        writtenLengths.try_emplace ((size_t) p, current.length);
                    // Gives 0 when both begin together, and fillSong leaves such notes out. Of two
                    // equal notes at one tick, the one later in the file is therefore the one
                    // kept.
                    current.length = next.tick - current.tick;
                }
            }
            previous[(size_t) next.pitch] = (int64_t) i;
        }
    }

    /** The song's hand of a placed note: 0 right, 1 left, 2 pedal; by pitch when not given. */
    static int32_t songHand (const LuamPlacedNote& placed)
    {
        // The written codes 1, 2, 3 become 0, 1, 2. Without a code, pitch 59 goes to the left hand
        // and pitch 60 to the right.
        return placed.hand == 1   ? 0
               : placed.hand == 2 ? 1
               : placed.hand == 3 ? 2
                                  : (placed.pitch < 60 ? 1 : 0);
    }

    // Builds the song from the lists without changing them. It reads the notes through order, so
    // sortAndResolveOverlaps() must have run.
    Song fillSong (int64_t earliestNote) const
    {
        Song song;
        song.title = title;
        song.composer = composer;

        // 120 unless a tempo stands at tick 0; of several there, the last written wins.
        song.tempo = 120.0;
        for (const auto& tempo : tempos)
            if (tempo.tick == 0)
                song.tempo = tempo.bpm;

        song.setTimeSignature (metres.front().numerator, metres.front().denominator);

        // Looks for the key in force at the first note: the latest one not after it, and the last
        // written among those at the same tick. With keys at 0 and 26880, a first note at 30000
        // takes the second and one at 20000 the first. Starting from -1 lets tick 0 qualify.
        int64_t takenTick = -1;
        for (const auto& key : keys)
        {
            if (key.tick <= earliestNote && key.tick >= takenTick)
            {
                takenTick = key.tick;
                song.keyFifths = key.fifths;
            }
        }

        // The song starts in the bar of its first note, as normalise() would have it, but the
        // whole bars are taken off here, in ticks: shifted in beats, a start such as
        // 26881 / 6720 - 4 misses the tick grid by a rounding error, and the song written
        // and read again would no longer be equal to the one read.
        // Notes come out in order; a dropped one began with a kept one.
        const int64_t firstTick = notes.empty() ? 0 : notes[order.front()].tick;
        // Bars are those of the first metre, the one the song is given. Integer division rounds
        // down: with bars of 26880, a first note at 60000 gives a shift of 53760 and starts 6240
        // ticks into the song.
        const auto barTicks = metres.front().barTicks;
        const int64_t shift = notes.empty() ? 0 : firstTick / barTicks * barTicks;

        const auto beats = [] (int64_t ticks) { return (double) ticks / (double) luamTicksPerQuarter; };
        // The shift is taken off in whole ticks before the conversion to beats; lengths go through
        // beats() directly, as they do not move.
        const auto at = [&beats, shift] (int64_t tick) { return beats (tick - shift); };

        reservePrefaulted (song.notes, notes.size());
        for (const auto i : order)
        {
            const auto& placed = notes[i];
            // Dropped by sortAndResolveOverlaps() in favour of a note of the same pitch at the
            // same tick.
            if (placed.length == 0)
                continue;
            SongNote note;
            note.start = at (placed.tick);
            note.length = beats (placed.length);
            note.pitch = placed.pitch;
            note.hand = songHand (placed);
            // Testing for an empty map first spares a lookup per note in the files where no hand
            // cuts the other.
            if (!writtenLengths.empty())
                if (const auto written = writtenLengths.find (i); written != writtenLengths.end())
                    note.writtenLength = beats (written->second);
            note.finger = placed.finger;
            note.foot = placed.foot;
            note.spelling = placed.accidental;
            song.notes.push_back (note);
        }

        song.marks.reserve (marks.size());
        for (const auto& mark : marks)
            song.marks.push_back ({ at (mark.tick), mark.text, mark.kind });

        song.instrument = instrument;
        song.preset = preset;

        song.organEvents.reserve (organEvents.size());
        for (const auto& placed : organEvents)
        {
            OrganEvent event;
            event.beat = at (placed.tick);
            event.kind = placed.kind;
            event.preset = placed.preset;
            event.manual = placed.manual;
            event.expression = placed.expression;
            event.right = placed.right;
            event.left = placed.left;
            event.pedal = placed.pedal;
            song.organEvents.push_back (event);
        }

        // Marks and organ events written before the first note's bar have negative beats by now:
        // with a shift of 53760, one at tick 0 lands at -8. They can only exist when something was
        // taken off.
        if (shift > 0)
            song.settleBeforeStart();

        return song;
    }

    // The header first; the full reading adds the tracks and metre changes, and empties the list
    // before its second parse.
    std::vector<LuamStatement> statements;
    // True when exact lines are to be taken from streamedBlock.
    bool onePass = false;
    CompactLineParser compactLines{ {}, 80, nullptr }; ///< reused from one compact line to the next
    LuamBlock compactBlock;
    LuamBlock streamedBlock;           ///< the exact lines of the notes statement being parsed
    std::optional<Fail> streamedFault; ///< the first fault in them
    // In tick order, each entry beginning on a bar line of the one before, and never empty.
    MetreList metres = defaultMetreList();
    // No value until a track has been read; later code dereferences it without a test.
    std::optional<std::string> trackName;
    juce::String title, composer, instrument, preset;
    // In file order until repeats are unrolled, and never rearranged after sorting: order and
    // writtenLengths refer to it by index.
    LuamPlacedNoteList notes;
    LuamNoteOrder order; ///< the notes' indices in the song's order, once sorted
    /** Notes cut where the other hand strikes their key: index -> length as written. */
    std::unordered_map<size_t, int64_t> writtenLengths;
    std::vector<TempoRecord> tempos;
    std::vector<KeyRecord> keys;
    std::vector<LuamPlacedMark> marks;
    std::vector<RepeatMark> repeats;
    std::vector<LuamPlacedOrganEvent> organEvents;
};

juce::String tooLargeMessage() { return i18n::translate ("Fichier Luam trop gros (16 Mo au plus)."); }
} // namespace

// The second attempt uses a new reader because the first has already filled part of its lists.
// song is assigned only once a reading has succeeded; a fault leaves as a Fail and does not touch
// it.
bool readLuam (std::string_view bytes, const juce::String& name, Song& song)
{
    if (auto read = DocumentReader (name).readInOnePass (bytes))
        song = std::move (*read);
    else
        song = DocumentReader (name).read (bytes);
    return true;
}

// Goes straight to the full reading, whatever the order of the statements. Faults leave as Fail
// here too, not as a false result.
bool readLuamInFull (std::string_view bytes, const juce::String& name, Song& song)
{
    song = DocumentReader (name).read (bytes);
    return true;
}

// The boundary where a Fail becomes a false result and a message. Other exceptions pass through,
// and song keeps its content on failure.
bool readLuamData (const char* data, size_t size, const juce::String& name, Song& song, juce::String& error)
{
    if (size > maxLuamFileBytes)
    {
        error = tooLargeMessage();
        return false;
    }

    // A null pointer is read as an empty text, which readHeader then refuses like any file without
    // statements.
    std::string_view bytes (data, data == nullptr ? 0 : size);
    // The UTF-8 byte order mark is not part of the text; left in place, it would stand in front of
    // the first statement.
    if (bytes.size() >= 3 && bytes.substr (0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix (3);

    try
    {
        return readLuam (bytes, name, song);
    }
    catch (const Fail& fail)
    {
        error = fail.message;
        return false;
    }
}

// The byte count leaves out the terminating zero, and the pointer stays valid because text
// outlives the call.
bool readLuamText (const juce::String& text, const juce::String& name, Song& song, juce::String& error)
{
    const auto utf8 = text.toRawUTF8();
    return readLuamData (utf8, text.getNumBytesAsUTF8(), name, song, error);
}

// The file name without its extension becomes the title when the header gives none.
bool readLuamFile (const juce::File& file, Song& song, juce::String& error)
{
    const auto cannotRead = [&]
    {
        error = i18n::translateWithArgs ("Impossible de lire %1", { file.getFileName() });
        return false;
    };

    // The size decides before anything is read: a huge file is never loaded, and no more than
    // one byte past the cap is read in case the file grows in between.
    const auto read = readBoundedFile (file, maxLuamFileBytes);
    // Told apart from other read faults because it has a message of its own, the same one
    // readLuamData gives.
    if (read.fault == BoundedFileRead::Fault::tooBig)
    {
        error = tooLargeMessage();
        return false;
    }
    if (!read.ok())
        return cannotRead();

    // The bytes belong to read, which lives until this call has returned.
    return readLuamData (read.bytes.data(), read.bytes.size(), file.getFileNameWithoutExtension(), song,
                         error);
}
} // namespace mv
