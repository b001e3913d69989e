// The output buffer and the restore bytes that every way out reads: what a
// way out writes is written once, never a part a cut flush may have written
// already, and restore bytes are cut at their capacity.
#include "host/output_buffer.hpp"
#include "host/restore_bytes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace veltrane {
namespace {

TEST(OutputBuffer, TakesWhatFitsAndAWayOutWritesTheRestOnce) {
    auto buffer = std::make_unique<OutputBuffer>();
    const std::string big(outputBufferCapacity + 10, 'x');
    EXPECT_EQ(bufferOutput(*buffer, big), outputBufferCapacity);
    EXPECT_TRUE(outputBufferFull(*buffer));
    buffer->flushed = 100;
    EXPECT_EQ(unflushedOutput(*buffer).size(), outputBufferCapacity - 100);
    EXPECT_EQ(takeOutputForWayOut(*buffer).size(), outputBufferCapacity - 100);
    EXPECT_TRUE(takeOutputForWayOut(*buffer).empty());
    emptyOutput(*buffer);
    EXPECT_EQ(bufferOutput(*buffer, "abc"), 3U);
    EXPECT_EQ(unflushedOutput(*buffer), "abc");
}

TEST(OutputBuffer, AWayOutWritesNothingWhileAFlushIsUnderWayOrAfterADrop) {
    auto buffer = std::make_unique<OutputBuffer>();
    bufferOutput(*buffer, "abc");
    buffer->flushInFlight = 1;
    EXPECT_TRUE(takeOutputForWayOut(*buffer).empty());
    buffer->flushInFlight = 0;
    dropOutput(*buffer);
    EXPECT_TRUE(takeOutputForWayOut(*buffer).empty());
}

TEST(RestoreBytes, AreTakenOnceWhileTheDrawingIsTakenAndCutAtTheirCapacity) {
    auto restore = std::make_unique<RestoreBytes>();
    publishRestoreBytes(*restore, "first");
    EXPECT_TRUE(takeRestoreBytes(*restore).bytes.empty()) << "nothing is drawn yet";
    restore->drawingTaken = 1;
    restore->frameInFlight = 1;
    publishRestoreBytes(*restore, std::string(restoreBytesCapacity + 5, 'r'));
    const RestoreWrite write = takeRestoreBytes(*restore);
    EXPECT_TRUE(write.cancelFirst);
    EXPECT_EQ(write.bytes, std::string(restoreBytesCapacity, 'r'));
    EXPECT_TRUE(takeRestoreBytes(*restore).bytes.empty()) << "another way out finds it given back";
}

}  // namespace
}  // namespace veltrane
