# File dialog, popup menu, sound system, CD audio and MIDI music of the
# engine, over the display library and SDL audio.
find_package(Threads REQUIRED)

add_library(platform_sound STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ModalScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PopupMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileChooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundMixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MciDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CdAudio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiMusic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundChannels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundStreams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveFiles.cpp
)
target_include_directories(platform_sound PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_sound PUBLIC platform_display SDL2::SDL2 Threads::Threads)
