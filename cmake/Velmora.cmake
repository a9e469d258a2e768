# velmora_subsystem(NAME): the library of one subsystem folder, made of
# every .cpp in it (a folder of headers only gives an interface library).
# Subsystems reach each other through headers included from the top of the
# tree ("platform/log.h"). The library links the libraries of the floors
# below its own, which the top CMakeLists.txt hands down in VELMORA_BELOW,
# and no others: a call up the floors is a link error.
function(velmora_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    add_library(velmora_${name} INTERFACE)
    target_include_directories(velmora_${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(velmora_${name} INTERFACE ${VELMORA_BELOW})
    return()
  endif()
  add_library(velmora_${name} STATIC ${sources})
  target_include_directories(velmora_${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(velmora_${name} PUBLIC ${VELMORA_BELOW}
    PkgConfig::SDL2 PkgConfig::ODE OpenGL::GL PNG::PNG ZLIB::ZLIB Threads::Threads m)
endfunction()

# velmora_tests(FOLDER DIR): one GoogleTest executable per test folder.
# Files named gl_*.cpp need a window and GL and go into a second executable
# whose tests carry the label "gl" (run them under xvfb-run).
function(velmora_tests folder dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(plain "")
  set(gl "")
  foreach(f ${all})
    get_filename_component(n ${f} NAME)
    if(n MATCHES "^gl_")
      list(APPEND gl ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  if(plain)
    add_executable(test_${folder} ${plain} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(test_${folder} PRIVATE velmora_all velmora_testing GTest::gtest)
    gtest_discover_tests(test_${folder} PROPERTIES LABELS "unit;${folder}" DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  if(gl)
    add_executable(test_${folder}_gl ${gl} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(test_${folder}_gl PRIVATE velmora_all velmora_testing GTest::gtest)
    gtest_discover_tests(test_${folder}_gl PROPERTIES LABELS "gl;${folder}" DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()
