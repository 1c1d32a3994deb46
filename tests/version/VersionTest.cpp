// The version header is generated from the project version, and the library
// reports the same version it was built as; a host compares the two to find a
// header/library mismatch. Both are also checked against the numbers written
// in the project's CMakeLists.txt (GEOMUTIL_WRITTEN_*).
#include <GeomUtil/Version.h>

#include <gtest/gtest.h>

#include <string>

TEST(Version, HeaderMacrosSpellTheProjectVersion) {
    const std::string parts = std::to_string(GEOMUTIL_VERSION_MAJOR) + "." + std::to_string(GEOMUTIL_VERSION_MINOR) +
                              "." + std::to_string(GEOMUTIL_VERSION_PATCH);
    EXPECT_EQ(parts, GEOMUTIL_EXPECTED_VERSION);
    EXPECT_STREQ(GEOMUTIL_VERSION_STRING, GEOMUTIL_EXPECTED_VERSION);
}

TEST(Version, EncodedNumberOrdersReleases) {
    EXPECT_EQ(GEOMUTIL_VERSION, GEOMUTIL_VERSION_MAJOR * 10000 + GEOMUTIL_VERSION_MINOR * 100 + GEOMUTIL_VERSION_PATCH);
    static_assert(GEOMUTIL_VERSION_MINOR < 100 && GEOMUTIL_VERSION_PATCH < 100, "the encoding holds two digits each");
}

TEST(Version, LibraryAgreesWithHeader) {
    EXPECT_EQ(geomutil::libraryVersion(), GEOMUTIL_VERSION);
    EXPECT_STREQ(geomutil::libraryVersionString(), GEOMUTIL_VERSION_STRING);
}

// major * 10000 + minor * 100 + patch, read back digit pair by digit pair.
TEST(Version, HeaderAndLibraryCarryTheNumbersTheProjectWrites) {
    constexpr int major = GEOMUTIL_WRITTEN_MAJOR, minor = GEOMUTIL_WRITTEN_MINOR, patch = GEOMUTIL_WRITTEN_PATCH;
    const std::string written = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    EXPECT_EQ(GEOMUTIL_VERSION_MAJOR, major);
    EXPECT_EQ(GEOMUTIL_VERSION_MINOR, minor);
    EXPECT_EQ(GEOMUTIL_VERSION_PATCH, patch);
    EXPECT_EQ(GEOMUTIL_VERSION_STRING, written);
    EXPECT_EQ(geomutil::libraryVersionString(), written);
    const int library = geomutil::libraryVersion();
    EXPECT_EQ(library / 10000, major) << library;
    EXPECT_EQ(library / 100 % 100, minor) << library;
    EXPECT_EQ(library % 100, patch) << library;
}
