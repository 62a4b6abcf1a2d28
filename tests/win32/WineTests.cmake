# The Win32 programs, cross-built with mingw-w64 beside the Linux build (one build per
# flavour: x86_64 and i686) and tested under Wine in one shared prefix. Every test is
# registered whatever the machine has, and skips (status 77) when the cross compiler or
# Wine is absent, or, for i686, Wine's 32-bit loader (Debian: wine32).
include(ExternalProject)
set(WIN32_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)

# Engine tests written for a Linux personality, which the Win32 host does not have.
set(WIN32_ENGINE_LINUX_ONLY
  LogLines.TheCollectorSavesOnRequestAndLogsAFailedSave
  ReadInstDat.EachPersonalityHonoursOnlyItsBaseDirectoryKey
  ReadInstDat.NodeLinesBuildTheTree
  Selection.CollectParamsListsTheRootThenSelectedParameterNodes
  Selection.LinuxNameCaseLeavesTheInstallationDirectoryAsTyped
  StrUtil.ChangeFileExtLooksOnlyAtTheFileNamePart
  StrUtil.CheckRelativeNameFindsNamesThatWouldLeaveTheirDirectory
  StrUtil.FileNamePartsFollowThePersonality
  StrUtil.ForceDirsCreatesWhatIsMissingAndStopsAtAFile
  StrUtil.ForceDirsUnderWin32CreatesBelowTheMappedDrive)
list(JOIN WIN32_ENGINE_LINUX_ONLY ":" WIN32_ENGINE_FILTER)

# Flavour, and the drive letters its installations go to (lower, upper, mixed case).
foreach(flavour x86_64:PQR i686:STU)
  string(REPLACE ":" ";" parts ${flavour})
  list(GET parts 0 arch)
  list(GET parts 1 letters)
  set(dir ${CMAKE_BINARY_DIR}/win-${arch})
  find_program(MINGW_${arch}_CXX ${arch}-w64-mingw32-g++-posix)
  if(MINGW_${arch}_CXX AND EXISTS /usr/src/googletest/CMakeLists.txt)
    # Optimised for size: it builds in two thirds of the time -O3 takes.
    ExternalProject_Add(win_${arch}
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${dir}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-${arch}.cmake
                 -DCMAKE_BUILD_TYPE=MinSizeRel -DINSTALLER_FIXTURES_DIR=${INSTALLER_FIXTURES_DIR}
      BUILD_COMMAND ${CMAKE_COMMAND} --build ${dir} -j2
      BUILD_ALWAYS ON
      INSTALL_COMMAND "")
  else()
    message(STATUS "No ${arch}-w64-mingw32-g++-posix or GoogleTest sources: the ${arch} Wine tests will skip")
  endif()
  set(tests ${dir}/tests/win32)
  add_test(NAME wine.${arch}.platform
           COMMAND bash ${WIN32_TESTS_DIR}/run-wine-tests ${WINE_PREFIX} ${tests}/win32_tests.exe --gtest_brief=1)
  add_test(NAME wine.${arch}.engine
           COMMAND bash ${WIN32_TESTS_DIR}/run-wine-tests ${WINE_PREFIX} ${tests}/win32_engine_tests.exe
                   --gtest_brief=1 --gtest_filter=-${WIN32_ENGINE_FILTER})
  add_test(NAME wine.${arch}.linemode
           COMMAND bash ${WIN32_TESTS_DIR}/wine_install_e2e.sh ${WINE_PREFIX} ${dir} ${CMAKE_BINARY_DIR} linemode -)
  set_tests_properties(wine.${arch}.platform wine.${arch}.engine wine.${arch}.linemode
                       PROPERTIES SKIP_RETURN_CODE 77 LABELS wine)
  # The platform tests share the links planted on F:.
  set_tests_properties(wine.${arch}.platform PROPERTIES RESOURCE_LOCK wine-drive-f)
  set(i 0)
  foreach(case lower upper mixed)
    string(SUBSTRING ${letters} ${i} 1 letter)
    math(EXPR i "${i} + 1")
    add_test(NAME wine.${arch}.install.${case}
             COMMAND bash ${WIN32_TESTS_DIR}/wine_install_e2e.sh ${WINE_PREFIX} ${dir} ${CMAKE_BINARY_DIR} ${case} ${letter})
    # They write the same shortcuts into the prefix's Start Menu.
    set_tests_properties(wine.${arch}.install.${case} PROPERTIES SKIP_RETURN_CODE 77 LABELS wine
                         RESOURCE_LOCK wine-start-menu)
  endforeach()
endforeach()
