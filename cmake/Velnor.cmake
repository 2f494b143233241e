# Precompiled headers: even <QString> alone preprocesses to about 100,000
# lines, so every unit would pay for Qt again. Three headers serve all
# targets, one per tier of what a target may include: the platform
# libraries see Qt Core and the standard library, the rest Qt Widgets
# as well, the tests GoogleTest besides. Each tier is compiled once, by a
# small target of its own with the fewest definitions of its tier, and
# reused by every other target of it: a compiler takes a precompiled
# header where the unit defines more macros than it did, as long as the
# header does not test them (QtTest would: it stays out).
set(VELNOR_PCH_core
    <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
    <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>
    <algorithm> <array> <cmath> <cstring> <functional> <map> <memory> <optional> <utility> <vector>)
set(VELNOR_PCH_widgets ${VELNOR_PCH_core}
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFrame> <QHBoxLayout> <QHeaderView>
    <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMdiArea> <QMdiSubWindow> <QPainter> <QPointer>
    <QPushButton> <QScreen> <QTableView> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)
set(VELNOR_PCH_tests ${VELNOR_PCH_widgets} <gtest/gtest.h>)
set(VELNOR_PCH_LIBS_core Qt6::Core)
set(VELNOR_PCH_LIBS_widgets Qt6::Widgets)
set(VELNOR_PCH_LIBS_tests Qt6::Widgets GTest::gtest)

# velnor_precompile(TARGET TIER): TIER is core, widgets or tests.
function(velnor_precompile target tier)
  if(NOT VELNOR_PCH)
    return()
  endif()
  set(_owner velnor_pch_${tier})
  if(NOT TARGET ${_owner})
    add_library(${_owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    set_target_properties(${_owner} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(${_owner} PRIVATE ${VELNOR_PCH_LIBS_${tier}})
    target_precompile_headers(${_owner} PRIVATE ${VELNOR_PCH_${tier}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_owner})
endfunction()

# velnor_folder_includes(TARGET SCOPE FOLDER): the target offers FOLDER (a
# path from the project root) to its units and dependants, and nothing
# else of the project: an include directory of the build folder holds the
# folder under its own path, through a link. A unit so sees its own
# folder and those of the libraries it links, the folders below it, and
# an include of a folder above it does not compile.
function(velnor_folder_includes target scope folder)
  set(_root ${PROJECT_BINARY_DIR}/folders/${target})
  get_filename_component(_parent ${_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${_root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${_root})
endfunction()

# velnor_checked_results(TARGET): a dropped result of a write, lock, flush,
# copy or rename (marked [[nodiscard]]) fails the build of the program's own
# code: every such result must be acted on.
function(velnor_checked_results target)
  target_compile_options(${target} PRIVATE -Werror=unused-result)
endfunction()

# velnor_library(NAME DEPS...): one static library of the folder's sources,
# its subfolders included (platform/db/sql belongs to the table layer).
# A folder without sources yet becomes an interface library, so that
# dependants can already name it.
function(velnor_library name)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
  set(_cpp ${_sources})
  list(FILTER _cpp INCLUDE REGEX "\\.(cpp|c)$")
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(_cpp)
    add_library(${name} STATIC ${_sources})
    velnor_folder_includes(${name} PUBLIC ${_folder})
    target_link_libraries(${name} PUBLIC ${ARGN})
    velnor_checked_results(${name})
    if(_folder MATCHES "^platform/")
      velnor_precompile(${name} core)
    else()
      velnor_precompile(${name} widgets)
    endif()
  else()
    add_library(${name} INTERFACE)
    velnor_folder_includes(${name} INTERFACE ${_folder})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# velnor_test(NAME LIBS...): one GoogleTest executable of the folder's
# sources, registered with CTest test by test.
function(velnor_test name)
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A test of a fixture kept in the file's anonymous namespace, declared
  # outside it (TEST_F, TEST_P), derives from a type only that unit knows:
  # sound while the file is the unit, not within a batch of several. Such
  # files compile alone.
  foreach(_source ${_sources})
    if(NOT _source MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS ${_source} _lines REGEX "^(namespace {|} // namespace$|TEST_[FP]\\()")
    set(_anonymous OFF)
    set(_inside OFF)
    foreach(_line ${_lines})
      if(_line STREQUAL "namespace {")
        set(_anonymous ON)
        set(_inside ON)
      elseif(_line STREQUAL "} // namespace")
        set(_inside OFF)
      elseif(_anonymous AND NOT _inside)
        set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        break()
      endif()
    endforeach()
  endforeach()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE velnor_test_support ${ARGN})
  velnor_precompile(${name} tests)
  # A fixture that drops a refused write would build on what is not there.
  velnor_checked_results(${name})
  # GoogleTest's assertions are if-else macros: one under a bare if is fine.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  target_compile_definitions(${name} PRIVATE
    VELNOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELNOR_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    VELNOR_TEST_BINARY="$<TARGET_FILE:${name}>")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Fuzz targets are built from only what they fuzz: the named sources of the
# project compiled again with the fuzzer's coverage and the address and
# undefined-behaviour sanitizers, and linked against no library of the
# project. velnor_fuzz_sources(VAR SOURCES glob... [EXCLUDE file...]) lists
# them; velnor_fuzz_objects(NAME FOLDERS f... SOURCES ... LIBS ...) compiles
# a set several targets share once; velnor_fuzz_target(NAME MAIN FOLDERS
# f... [OBJECTS lib...] [SOURCES ...] [EXCLUDE ...] LIBS ...) is one
# target. Each sees the includes of its folders only.
set(VELNOR_FUZZ_SANITIZE address,undefined)

function(velnor_fuzz_sources var)
  cmake_parse_arguments(F "" "" "SOURCES;EXCLUDE" ${ARGN})
  set(_sources)
  foreach(_glob ${F_SOURCES})
    file(GLOB _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${_glob})
    list(APPEND _sources ${_found})
  endforeach()
  foreach(_x ${F_EXCLUDE})
    list(REMOVE_ITEM _sources ${PROJECT_SOURCE_DIR}/${_x})
  endforeach()
  set(${var} ${_sources} PARENT_SCOPE)
endfunction()

function(velnor_fuzz_objects name)
  cmake_parse_arguments(F "" "" "FOLDERS;SOURCES;EXCLUDE;LIBS" ${ARGN})
  velnor_fuzz_sources(_sources SOURCES ${F_SOURCES} EXCLUDE ${F_EXCLUDE})
  add_library(${name} OBJECT ${_sources})
  foreach(_folder ${F_FOLDERS})
    velnor_folder_includes(${name} PUBLIC ${_folder})
  endforeach()
  target_compile_options(${name} PUBLIC -fsanitize=fuzzer-no-link,${VELNOR_FUZZ_SANITIZE})
  target_link_libraries(${name} PUBLIC ${F_LIBS})
endfunction()

function(velnor_fuzz_target name main)
  cmake_parse_arguments(F "" "" "FOLDERS;OBJECTS;SOURCES;EXCLUDE;LIBS" ${ARGN})
  velnor_fuzz_sources(_sources SOURCES ${F_SOURCES} EXCLUDE ${F_EXCLUDE})
  add_executable(${name} ${main} ${_sources})
  foreach(_folder ${F_FOLDERS})
    velnor_folder_includes(${name} PRIVATE ${_folder})
  endforeach()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,${VELNOR_FUZZ_SANITIZE})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,${VELNOR_FUZZ_SANITIZE})
  # Linking an object library links its objects.
  target_link_libraries(${name} PRIVATE ${F_OBJECTS} ${F_LIBS})
endfunction()
