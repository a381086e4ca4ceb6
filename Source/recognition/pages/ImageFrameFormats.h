#pragma once

/** What the image decoders of each format share: the frame and size limits, the messages,
    cancellation and the hand-over of pages. Internal to the image frame decoders. */

#include "ImageFrames.h"

namespace mv::imageframes
{
struct FrameDelivery
{
    const PageCallback& onPage;
    juce::String& error;
    const PageOptions& options;
    const CancelCallback& cancel;
    bool& recognised;

    /** False, with "Image trop longue…" and `recognised`, for more frames than `maxPages`. */
    bool acceptFrameCount (int count);

    /** False, with "Image trop grande…" and `recognised`, for more pixels than `maxPixels`;
        false without a message for a size below 1 × 1 or beyond what an image can hold. */
    bool acceptFrameSize (juce::int64 width, juce::int64 height);

    /** A decoder failure: "Image illisible (%1)" with the decoder's text, not recognised. */
    bool fail (const juce::String& decoderText);

    bool cancelled() const { return isCancelled (cancel); }

    /** Hands a finished page to the callback; an invalid page ends the file without a
        message (`recognised` stays as the message state says). */
    bool deliver (const juce::Image& page, int index, int count);
};

bool decodePngFrame (juce::InputStream&, FrameDelivery&);
bool decodeJpegFrame (juce::InputStream&, FrameDelivery&);
bool decodeGifFrame (juce::InputStream&, FrameDelivery&);
bool decodeTiffFrames (juce::InputStream&, FrameDelivery&);
bool decodeWebpFrame (juce::InputStream&, FrameDelivery&);
bool decodeHeifFrame (juce::InputStream&, FrameDelivery&);
bool decodeBmpFrame (juce::InputStream&, FrameDelivery&);

/** A whole stream read into memory from its current position, for the decoders that parse
    from memory; false when it cannot be read. */
bool readWholeStream (juce::InputStream&, juce::MemoryBlock&);
} // namespace mv::imageframes
