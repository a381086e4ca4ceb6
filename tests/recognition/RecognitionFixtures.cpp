/*
 * Builds the inputs and process-wide conditions the recognition tests run under. Pages come either
 * as drawn grey images or as PDF line and rectangle operators. The fixture structs change global
 * state in their constructors (the model hooks, an environment variable or the model root) and
 * undo it in their destructors, so they must outlive the import under test. Workers may call into
 * StandInModels, hence its atomic flags and counters and its locked list of sources.
 */
#include "RecognitionFixtures.h"

#include "PageFixtures.h"
#include "StaffPages.h"
#include "recognition/model/OmrWorkers.h"
#include "recognition/model/OnnxRuntime.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace recognitiontest
{
// The first two notes fill three beats, `backup half dot` returns to the measure's start, and the
// C3 then lies under them, giving starts 0, 0 and 1.
const juce::String measureTokens =
    "measure clef:G2 staff:1 clef:F4 staff:2 key:fifths:-1 time beats:3 beat-type:4 B4 "
    "quarter E4 half backup half dot C3 half dot staff:2";

juce::Image grandStaffPage (int systems)
{
    stafftest::Drawing drawing;
    // A system takes 14 spaces of 10 plus a gap of 100, so 340 rows each leave room: three systems
    // end at 600 + 140 = 740 of 1320.
    drawing.height = 300 + 340 * std::max (systems, 1);
    drawing.staves =
        systems > 0 ? stafftest::grandStaves (systems, 120) : std::vector<stafftest::Stave>{ { 120, 10 } };
    return stafftest::draw (drawing).toImage();
}

juce::Image rgbCopy (const juce::Image& grey)
{
    juce::Image rgb (juce::Image::RGB, grey.getWidth(), grey.getHeight(), false);
    const juce::Image::BitmapData in (grey, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (rgb, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            // Indexing by x reads the right byte only while the source has one byte per pixel; the
            // target's pixel pointer accounts for its own stride.
            const auto v = in.getLinePointer (y)[x];
            auto* pixel = out.getPixelPointer (x, y);
            pixel[0] = pixel[1] = pixel[2] = v;
        }
    return rgb;
}

std::string grandStaffPdf (int pages, int systemsPerPage)
{
    // Staff spaces of 7 points, 6 spaces between the staves of a grand staff, 60 between systems.
    std::string content = "0 0 0 RG 1.2 w\n";
    for (int system = 0; system < systemsPerPage; ++system)
        for (int stave = 0; stave < 2; ++stave)
        {
            // PDF rows count upwards, so going down the page subtracts. Four systems fit: the
            // fourth ends at 780 - 600 - 70 - 28 = 82, while a fifth would start at -20.
            const double top = 780 - system * 200 - stave * 70;
            for (int line = 0; line < 5; ++line)
            {
                const auto y = juce::String (top - 7 * line, 1).toStdString();
                content += "60 " + y + " m 535 " + y + " l S\n";
            }
            for (int head = 0; head < 10; ++head)
                content += std::to_string (90 + head * 42) + " "
                           + juce::String (top - 3.5 * (head % 9), 1).toStdString() + " 6 5 re f\n";
        }
    return pagetest::pdfBytes (
        std::vector<pagetest::PdfPage> ((size_t) pages, { 595.28, 841.89, 0, content }));
}

StandInModels::StandInModels (Read r, bool printed, bool camera)
    : read (std::move (r))
    , printedInstalled (printed)
    , cameraInstalled (camera)
{
    // The hooks capture this object rather than copies, so a test can change the installed flags
    // or `onRelease` later.
    auto standIn = std::make_shared<mv::OmrModelStandIn>();
    standIn->installed = [this] (mv::OmrSource source)
    { return source == mv::OmrSource::camera ? cameraInstalled.load() : printedInstalled.load(); };
    standIn->load = [this] (mv::OmrSource source, juce::String&) -> mv::SystemReader
    {
        {
            const std::lock_guard lock (mutex);
            loaded.push_back (source);
        }
        // `calls++` numbers the reads across all loaded readers, so the index doesn't restart when
        // a second source is loaded.
        return [this] (const juce::Image&, juce::String& tokens, juce::String& error,
                       const std::function<bool()>& cancelled)
        { return read (calls++, tokens, error, cancelled); };
    };
    standIn->released = [this]
    {
        // Counted before the callback, so `onRelease` already sees the new number.
        ++releases;
        if (onRelease)
            onRelease();
    };
    mv::setOmrModelStandIn (standIn);
}

StandInModels::~StandInModels()
{
    // No worker may still read through this stand-in once it is gone.
    mv::cancelOmrWorkers();
    mv::setOmrModelStandIn (nullptr);
}

std::vector<mv::OmrSource> StandInModels::loadedSources() const
{
    const std::lock_guard lock (mutex);
    return loaded;
}

StandInModels::Read alwaysReads()
{
    return [] (int, juce::String& tokens, juce::String&, const std::function<bool()>&)
    {
        tokens = measureTokens;
        return true;
    };
}

PrivateRuntimeFolder::PrivateRuntimeFolder()
    : folder (juce::File::createTempFile ("qp-runtime"))
{
    folder.createDirectory();
    if (const char* old = std::getenv ("XDG_RUNTIME_DIR"))
    {
        // Copied because setenv may invalidate the pointer that getenv returned.
        previous = old;
        hadPrevious = true;
    }
    ::setenv ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

PrivateRuntimeFolder::~PrivateRuntimeFolder()
{
    // The flag tells a variable that was unset from one that was set but empty, which `previous`
    // alone cannot.
    if (hadPrevious)
        ::setenv ("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
    folder.deleteRecursively();
}

juce::File PrivateRuntimeFolder::imports() const { return folder.getChildFile ("Quenbrel Piano import"); }

FixtureModelRoot::FixtureModelRoot (const char* name, bool camera)
{
    const juce::File fixtures (juce::String (QP_OMR_FIXTURES));
    // Returning early leaves `folder` empty, which tells the destructor that no root was set and
    // nothing needs undoing.
    if (juce::String (QP_OMR_FIXTURES).isEmpty() || !fixtures.getChildFile (name).isDirectory())
    {
        missing = "no Python interpreter with onnx was found when the build was configured";
        return;
    }
    if (!mv::onnxRuntimeLibraryFile().existsAsFile())
    {
        missing = "ONNX Runtime is not beside the test executable (run scripts/setup.sh)";
        return;
    }
    folder = juce::File::createTempFile ("qp-models");
    fixtures.getChildFile (name).copyDirectoryTo (folder.getChildFile ("omr/zeus-grandstaff"));
    if (camera)
        fixtures.getChildFile (name).copyDirectoryTo (folder.getChildFile ("omr/zeus-camera"));
    mv::setOmrModelRoot (folder);
}

FixtureModelRoot::~FixtureModelRoot()
{
    if (folder == juce::File())
        return;
    // The cached models were loaded from this folder: the next test must load its own.
    mv::shutdownOmrWorkers();
    mv::setOmrModelRoot ({});
    folder.deleteRecursively();
}

bool pumpUntil (const std::function<bool()>& until, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (!until())
    {
        // The condition is tested before the clock, so one that already holds returns at once
        // without pumping any messages.
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace recognitiontest
