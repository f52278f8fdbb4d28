// What the native and the Windows playback tests share: their movie and
// the open step that starts playback.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/Settings.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "qmvwriter/QmvWriter.h"
#include "shell/Startup.h"

namespace playbackfixture {

// A 4 x 3 8-bit movie, raw or of JPEG-2000 code streams, whose frame i is
// taken at times[i] and has every sample equal to i; frame `unreadable` has
// a one-byte payload, which can be neither read nor decoded.
inline qmvwriter::Bytes Movie(const std::vector<double>& times, int unreadable = -1, bool jpeg2000 = false) {
    std::vector<qmvwriter::Frame> records;
    for (size_t i = 0; i < times.size(); ++i) {
        const std::vector<uint16_t> samples(12, uint16_t(i));
        qmvwriter::Bytes payload = static_cast<int>(i) == unreadable ? qmvwriter::Bytes{0}
                                   : jpeg2000 ? qmvwriter::EncodeJpeg2000(samples, 4, 3, 8, {.jp2File = false})
                                              : qmvwriter::RawPayload(samples, 8);
        records.push_back({times[i], payload});
    }
    return qmvwriter::BuildMovie(qmvwriter::MakeHeader(4, 3, 8, jpeg2000 ? "JPC" : ""), records);
}

// Loads a movie as the open command does, which starts playback forward
// from frame 0.
inline void Open(MovieViewer& viewer, const std::string& path) {
    SharedMovie movie;
    ASSERT_TRUE(OpenChosenMovie(path.c_str(), ViewerSettings, movie));
    ASSERT_GT(movie->FrameCount(), 1u);
    viewer.SetupMovie(movie);
    ASSERT_EQ(viewer.Play, 1);
}

}  // namespace playbackfixture
