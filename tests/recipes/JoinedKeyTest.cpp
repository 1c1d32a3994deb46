// JoinedKey: keys joined on the stack, and on the heap past its buffer.
#include "JoinedKey.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using geomutil::internal::JoinedKey;

TEST(JoinedKey, JoinsEveryLengthAroundTheStackBuffer) {
    // Lengths on both sides of the buffer's 160 bytes, empty parts among them.
    for (const std::size_t length : {0u, 1u, 159u, 160u, 161u, 1000u}) {
        const std::string head(length / 2, 'h'), tail(length - length / 2, 't');
        const JoinedKey key{"", head, "", tail};
        EXPECT_EQ(key.view(), head + tail) << length;
    }
}

}  // namespace
