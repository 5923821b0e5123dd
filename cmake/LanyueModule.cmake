# One static library per source folder; files are picked up by glob so that
# adding a window or a service never needs a CMake edit.
function(lanyue_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.qrc)
  list(FILTER _src EXCLUDE REGEX ".*_main\\.cpp$")
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX ".*\\.cpp$")
  if(_cpp)
    add_library(lanyue_${name} STATIC ${_src})
    target_include_directories(lanyue_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(lanyue_${name} PUBLIC ${M_DEPS} ${LANYUE_QT_LIBS})
    target_precompile_headers(lanyue_${name} REUSE_FROM lanyue_pch)
  else()
    add_library(lanyue_${name} INTERFACE)
    target_include_directories(lanyue_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(lanyue_${name} INTERFACE ${M_DEPS})
  endif()
endfunction()
