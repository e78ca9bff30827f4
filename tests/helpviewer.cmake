# The help viewer test, included from tests/CMakeLists.txt. It reads the
# compiled help beside its own executable, in the program's output folder.
add_executable(tst_helpviewer ${CMAKE_CURRENT_LIST_DIR}/tst_helpviewer.cpp)
target_link_libraries(tst_helpviewer PRIVATE platform Qt6::Test)
target_include_directories(tst_helpviewer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform)
set_target_properties(tst_helpviewer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMIDEX_OUTPUT_DIR})
add_dependencies(tst_helpviewer lumidex_help)
add_test(NAME tst_helpviewer COMMAND tst_helpviewer)
set_tests_properties(tst_helpviewer PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
