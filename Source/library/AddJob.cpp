#include "AddJob.h"

#include "platform/PrivateWorkFolder.h"

namespace mv
{
namespace
{
constexpr int threadMaxFiles = 20000;
constexpr juce::int64 threadMaxBytes = 67108864;

/** A new folder of 32 lower-case hexadecimal digits inside the private " ajout" folder;
    invalid when that folder is refused. */
juce::File newStagingFolder()
{
    const auto base = privateWorkFolder (" ajout");
    if (base == juce::File())
        return {};
    // 128 random bits as 32 lower-case hexadecimal digits: each job gets a folder of its own.
    return base.getChildFile (juce::Uuid().toString().toLowerCase());
}
} // namespace

DetachedAdd* DetachedAdd::instance = nullptr;

AddJob::AddJob (const Library& library, juce::Array<juce::URL> chosen)
    : juce::Thread ("Ajout de partitions")
    , userFolder (library.userFolder)
    , items (std::move (chosen))
    , libraryCopy (library)
    , stagingFolder (newStagingFolder())
{
}

AddJob::~AddJob()
{
    cancelRequested = true;
    signalThreadShouldExit();
    stopThread (-1);

    if (importFolder != juce::File())
        importFolder.deleteRecursively (false);
    if (stagingFolder != juce::File())
        stagingFolder.deleteRecursively (false);
}

void AddJob::run()
{
    AddOptions options;
    options.onProgress = [this] (int count) { examined = count; };
    options.cancelFlag = &cancelRequested;
    options.maxFiles = threadMaxFiles;
    options.maxBytes = threadMaxBytes;

    const auto collected = collectChosenItems (items, stagingFolder, &cancelRequested, false, threadMaxBytes);
    result = addScoreFiles (userFolder, collected.files, options);
    result.errors.addArray (collected.errors);
    libraryCopy.rescanUserScores (userFolder);
    done = true;
}

//==============================================================================
DetachedAdd::DetachedAdd (std::unique_ptr<AddJob> jobToKeep)
    : job (std::move (jobToKeep))
{
}

DetachedAdd::~DetachedAdd()
{
    if (instance == this)
        instance = nullptr;
    job.reset();
}

void DetachedAdd::hold (std::unique_ptr<AddJob> jobToKeep)
{
    if (jobToKeep == nullptr)
        return;
    jobToKeep->cancelRequested = true;
    delete instance; // a first detached job is cancelled and waited for before the second is kept
    instance = new DetachedAdd (std::move (jobToKeep));
}

std::unique_ptr<AddJob> DetachedAdd::take()
{
    if (instance == nullptr)
        return nullptr;
    auto job = std::move (instance->job);
    delete instance;
    return job;
}
} // namespace mv
