// What the native and the Windows playback tests share: their movie and
// the open step that starts playback.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "qmvwriter/QmvWriter.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

namespace playbackfixture {

// A 4 x 3 8-bit raw movie whose frame i is taken at times[i] and has every
// sample equal to i; frame `unreadable` has a one-byte payload, too short
// to be read.
inline qmvwriter::Bytes Movie(const std::vector<double>& times, int unreadable = -1) {
    std::vector<qmvwriter::Frame> records;
    for (size_t i = 0; i < times.size(); ++i) {
        qmvwriter::Bytes payload = static_cast<int>(i) == unreadable
                                       ? qmvwriter::Bytes{0}
                                       : qmvwriter::RawPayload(std::vector<uint16_t>(12, uint16_t(i)), 8);
        records.push_back({times[i], payload});
    }
    return qmvwriter::BuildMovie(qmvwriter::MakeHeader(4, 3, 8), records);
}

// Loads a movie as the open command does, which starts playback forward
// from frame 0.
inline void Open(MovieViewer& viewer, const std::string& path) {
    ASSERT_TRUE(OpenChosenMovie(path.c_str(), ViewerSettings));
    ASSERT_GT(MovieHeader.NumFrames, 1u);
    viewer.SetupMovie();
    ASSERT_EQ(viewer.Play, 1);
}

}  // namespace playbackfixture
