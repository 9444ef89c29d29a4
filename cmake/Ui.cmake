# The user interface on Qt 6 and SDL2: the platform layer, the framework, the map view and panels, the program.
# The snapshot streams its rows into PNG and JPEG files.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
xc_library(platform common/platform EXCLUDE ${XC_PLATFORM_BASE_FILES}
    DEPS platform_base addons Qt6::Widgets Qt6::Gui Qt6::Core Qt6::Network PNG::PNG JPEG::JPEG)
# On an X server a small picture may go straight to the screen (see ScreenPatch.h); without the
# library the widget's paint does it.
pkg_check_modules(XCB IMPORTED_TARGET xcb)
if(XCB_FOUND)
    target_link_libraries(platform PRIVATE PkgConfig::XCB)
    target_compile_definitions(platform PRIVATE XC_PLATFORM_XCB)
endif()
# The intro film's player on Qt Multimedia, a module of its own that the video dialog loads when a
# film first plays (see common/vulm/lib/VideoPlayback.h): the media libraries, with the sound and
# codec libraries under them, are not loaded at every start of the program. It lies beside the
# program; the tests and benchmarks find it there too.
add_library(zrkvideo MODULE ${PROJECT_SOURCE_DIR}/common/vulm/video/VideoPlaybackModule.cpp)
target_link_libraries(zrkvideo PRIVATE Qt6::Widgets Qt6::Multimedia Qt6::MultimediaWidgets)
set_target_properties(zrkvideo PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
xc_library(vulm common/vulm/lib DEPS platform addons Qt6::Widgets ${CMAKE_DL_LIBS})
target_compile_definitions(vulm PRIVATE XC_VIDEO_MODULE_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(vulm zrkvideo)
# SDL is loaded when the audio output first opens (see SoundDevice.cpp): only its headers here.
xc_library(dorq common/dorq/lib EXCLUDE ${XC_DORQ_BASE_FILES} DEPS vulm dorq_base ${CMAKE_DL_LIBS})
target_include_directories(dorq PRIVATE ${SDL2_INCLUDE_DIRS})
target_compile_options(dorq PRIVATE ${SDL2_CFLAGS_OTHER})
xc_library(gr gr DEPS vulm ai)
xc_library(info info DEPS gr)
# Fontconfig (under Qt's text already) is read ahead of Qt at the start (see Zrk.cpp).
find_package(Fontconfig REQUIRED)
xc_library(zrklib zrk EXCLUDE main.cpp ${XC_ZRK_BASE_FILES}
    DEPS info dorq zrk_base Qt6::Network Fontconfig::Fontconfig)
xc_unity(platform vulm dorq gr info zrklib)

if(EXISTS ${PROJECT_SOURCE_DIR}/zrk/main.cpp)
    add_executable(zrk ${PROJECT_SOURCE_DIR}/zrk/main.cpp)
    target_link_libraries(zrk PRIVATE zrklib)
    set_target_properties(zrk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# Peer texts (player names, chat lines, reports) reach the log and message formats only as their
# arguments, never as the format itself.
foreach(xc_ui_library platform vulm dorq gr info zrklib)
    target_compile_options(${xc_ui_library} PRIVATE -Wformat -Werror=format-security)
endforeach()

# The pixel work of the drawing layer and the bitmaps runs over whole sheets of art: optimised, it
# keeps the instrumented tests within minutes.
if(SANITIZE)
    target_compile_options(platform PRIVATE -O2)
    target_compile_options(vulm PRIVATE -O2)
endif()
