# File dialog, popup menu, sound system, CD audio and MIDI music of the
# engine, over the display library and SDL audio; audio CDs are read through
# libcdio, MIDI files rendered by FluidSynth.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(LIBCDIO REQUIRED IMPORTED_TARGET libcdio)

add_library(platform_sound STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ModalScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PopupMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileChooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundMixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MciDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CdImageChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CdDiscDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiSequencerDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CdAudio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiMusic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundChannels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundStreams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveFiles.cpp
)
target_include_directories(platform_sound PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_sound PUBLIC platform_display SDL2::SDL2 Threads::Threads
  PRIVATE PkgConfig::FLUIDSYNTH PkgConfig::LIBCDIO)
