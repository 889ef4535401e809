# Window, display, surfaces, text, drawing primitives and input of the
# engine, over SDL2 or the headless null backend.
find_package(SDL2 REQUIRED)

add_library(platform_display STATIC
  ${CMAKE_CURRENT_LIST_DIR}/VideoBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NullBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdlBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawPrimitives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svgahi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/normhi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseInput.cpp
)
target_include_directories(platform_display PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_display PUBLIC platform SDL2::SDL2)
