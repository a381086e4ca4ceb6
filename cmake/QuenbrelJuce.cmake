# JUCE from Debian's juce-modules-source, compiled once into qp_juce.
# Everything else links qp_juce and sees the modules' headers and definitions through it.

find_package (JUCE CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)
# Debian's JUCE uses the system codecs without linking them.
pkg_check_modules (QP_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg flac vorbis vorbisenc vorbisfile ogg)
# JUCE's own Linux web client speaks plain http only; https (the help server) goes through libcurl.
pkg_check_modules (QP_CURL REQUIRED IMPORTED_TARGET libcurl)

add_library (qp_warnings INTERFACE)
target_compile_options (qp_warnings INTERFACE -Wall -Wextra)

add_library (qp_juce STATIC)

target_link_libraries (qp_juce
    PRIVATE
        juce::juce_core
        juce::juce_data_structures
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_cryptography
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::QP_CODECS
        PkgConfig::QP_CURL)

target_compile_definitions (qp_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_APPLICATION_NAME_STRING="Quenbrel Piano"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}"
    INTERFACE
        $<TARGET_PROPERTY:qp_juce,COMPILE_DEFINITIONS>)

target_include_directories (qp_juce INTERFACE $<TARGET_PROPERTY:qp_juce,INCLUDE_DIRECTORIES>)

# The windows' redraw timers are taken in hand while the program rests (see
# Source/platform/WindowRedraws.h), and every event read from the X server may wake it (see
# Source/platform/XEventWake.h): every program linking the framework hands the framework's calls
# that start and stop a timer, and its call of the embedding hook made for every event, to those
# files first. They are built into this library, so that whatever links the framework finds them.
target_sources (qp_juce PRIVATE ${CMAKE_SOURCE_DIR}/Source/platform/WindowRedraws.cpp
                                ${CMAKE_SOURCE_DIR}/Source/platform/XEventWake.cpp)
target_link_options (qp_juce INTERFACE
    "LINKER:--wrap=_ZN4juce5Timer12startTimerHzEi"
    "LINKER:--wrap=_ZN4juce5Timer10startTimerEi"
    "LINKER:--wrap=_ZN4juce5Timer9stopTimerEv"
    "LINKER:--wrap=_ZN4juce22juce_handleXEmbedEventEPNS_13ComponentPeerEPv")

# The framework's recommended Debug flags are "-g -O0", placed after CMAKE_CXX_FLAGS_DEBUG: their
# -g would override the level of debug information a build asks for (the test command asks for
# line tables only). Keep their -O0 alone.
set_property (TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS
              $<$<CONFIG:Debug>:-O0> $<$<CONFIG:Release>:-O3>)

# No LTO: it only adds link-time noise here.
set_target_properties (qp_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
