// The kinematic and periodic-image arrays as a host reads them from the
// installed package; shared by the C++20 and the C++17 consumer.
#pragma once

/// Declares, reads and checks the flux relative to a turning frame (an
/// "Array<double>") and the periodic image of a symmetric tensor in a
/// face zone of their own, through a parallel-for installed with a
/// minimum of 0; prints what is wrong and returns false on a wrong value.
bool readsMotionAndImageArrays();
