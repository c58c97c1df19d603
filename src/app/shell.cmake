# MainWindow and the composition root sit on top of every other folder.
add_library(pelmora_shell STATIC
  app/application.cpp
  app/main_window.cpp)
target_include_directories(pelmora_shell PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pelmora_shell PUBLIC
  pelmora_windows pelmora_online pelmora_export pelmora_canvas pelmora_material
  pelmora_core pelmora_kit pelmora_runtime pelmora_resources)
pelmora_warnings(pelmora_shell)

add_executable(pelmora app/main.cpp)
target_link_libraries(pelmora PRIVATE pelmora_shell)
set_target_properties(pelmora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
pelmora_warnings(pelmora)
