#include "app/capture/shared_capture.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

ReadResult frame(std::int32_t marker) {
    auto sample = std::make_shared<CameraSample>();
    sample->width = marker;
    return ReadResult{kCaptureOk, 0, sample, std::nullopt};
}

ReadResult failure(CaptureCode code) { return ReadResult{code, 0, nullptr, std::nullopt}; }

// Completions from the reader: the newest frame wins, a failure is never hidden by a
// later frame, and completions for an older request or after stopping are dropped.
TEST(ReadCompletions, NewestFrameWinsAndFailuresStay) {
    struct Case {
        const char* name;
        std::vector<ReadResult> completions;
        CaptureCode expectedStatus;
        std::int32_t expectedMarker;  // -1: no sample expected
    };
    const Case cases[] = {
        {"two frames", {frame(1), frame(2)}, kCaptureOk, 2},
        {"failure then frame", {failure(kEndOfStream), frame(2)}, kEndOfStream, -1},
        {"frame then failure", {frame(1), failure(kAccessDenied)}, kAccessDenied, -1},
        {"failure then failure", {failure(kEndOfStream), failure(kAccessDenied)}, kEndOfStream, -1},
    };
    for (const Case& c : cases) {
        SharedCapture shared;
        shared.generation = 7;
        for (const ReadResult& completion : c.completions) shared.submit(completion, 7);
        ASSERT_TRUE(shared.result) << c.name;
        EXPECT_EQ(shared.result->status, c.expectedStatus) << c.name;
        if (c.expectedMarker < 0) {
            EXPECT_EQ(shared.result->sample, nullptr) << c.name;
        } else {
            ASSERT_NE(shared.result->sample, nullptr) << c.name;
            EXPECT_EQ(shared.result->sample->width, c.expectedMarker) << c.name;
        }
    }
}

TEST(ReadCompletions, StaleOrStoppedCompletionsAreDropped) {
    SharedCapture shared;
    shared.generation = 3;
    shared.submit(frame(1), 2);
    EXPECT_FALSE(shared.result);
    shared.stopping = true;
    shared.submit(frame(1), 3);
    EXPECT_FALSE(shared.result);
}

TEST(ReadCompletions, QueueDropsTheWaitingCompletionAndSignalsOnce) {
    SharedCapture shared;
    int signals = 0;
    shared.notify = [&] { ++signals; };
    shared.submit(frame(1), 0);
    shared.queue(CaptureRequest{false, "a", std::nullopt}, false);
    shared.queue(CaptureRequest{false, "b", std::nullopt}, false);
    EXPECT_FALSE(shared.result);
    EXPECT_EQ(shared.generation, 2u);
    EXPECT_EQ(shared.pending->deviceId, "b");
    EXPECT_EQ(signals, 1);  // the second change waits for the window's snapshot
    EXPECT_EQ(shared.state.status, CaptureStatus::opening);
}

}  // namespace
}  // namespace lumetra
