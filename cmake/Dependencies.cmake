# Everything comes from Debian packages (scripts/setup installs them).
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(nlohmann_json REQUIRED)

# Debian unbundles JUCE's codecs: juce_audio_formats links the system ones.
pkg_check_modules(KORVEX_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

set(KORVEX_CONFORMANCE_DIR "${CMAKE_SOURCE_DIR}/../shared/conformance" CACHE PATH
    "Reference data the tests compare against")
