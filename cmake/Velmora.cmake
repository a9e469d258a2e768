# velmora_subsystem(NAME [BASE file.cpp ...]): the static library of one
# subsystem folder, made of every .cpp in it. Subsystems reach each other
# through headers included from the top of the tree ("platform/log.h"); the
# executables link every library as one group, so the order of the folders
# does not matter at link time. The files named after BASE form a second
# library, velmora_NAME_base: the part of the subsystem that lower folders
# call, so that the rest may call those folders without a cycle.
function(velmora_subsystem name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BASE")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(libraries ${name})
  if(arg_BASE)
    list(TRANSFORM arg_BASE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(REMOVE_ITEM sources ${arg_BASE})
    list(APPEND libraries ${name}_base)
    set(${name}_base_sources ${arg_BASE})
  endif()
  set(${name}_sources ${sources})
  foreach(library ${libraries})
    add_library(velmora_${library} STATIC ${${library}_sources})
    target_include_directories(velmora_${library} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(velmora_${library} PUBLIC
      PkgConfig::SDL2 PkgConfig::ODE OpenGL::GL PNG::PNG ZLIB::ZLIB Threads::Threads m)
    set_property(GLOBAL APPEND PROPERTY VELMORA_LIBS velmora_${library})
  endforeach()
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
    add_executable(test_${folder} ${plain})
    target_link_libraries(test_${folder} PRIVATE velmora_all velmora_testing GTest::gtest GTest::gtest_main)
    gtest_discover_tests(test_${folder} PROPERTIES LABELS "unit;${folder}" DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  if(gl)
    add_executable(test_${folder}_gl ${gl})
    target_link_libraries(test_${folder}_gl PRIVATE velmora_all velmora_testing GTest::gtest GTest::gtest_main)
    gtest_discover_tests(test_${folder}_gl PROPERTIES LABELS "gl;${folder}" DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()
