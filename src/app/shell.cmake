# MainWindow and the composition root sit on top of every other folder.
add_executable(pelmora app/main.cpp)
target_include_directories(pelmora PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pelmora PRIVATE pelmora_core)
pelmora_warnings(pelmora)
