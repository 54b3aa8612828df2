// For tests only: puts the left-button counter at a value that would otherwise take
// billions of frames to reach (its limits), or back to 0 between tests.
#pragma once

void setLeftButtonCounterForTest(int value);
