# Kavelin's program folder on Windows, as `cmake --install` writes it and the
# two packages hold it (scripts/windows.sh): the two programs, the Qt DLLs and
# plugins they load, Qt's Russian texts, the compiler's runtime DLLs, the
# licence texts of what is shipped, and the manuals as text. The build's own bin/ is made a folder
# that runs as well, with the offscreen plugin and QtTest for the tests.

# The plugins the window loads from the folders beside it: the platform, the
# native style, the SVG icons of the menu and the SVG pictures.
set(KavelinPlugins
  Qt6::QWindowsIntegrationPlugin platforms
  Qt6::QWindowsVistaStylePlugin styles
  Qt6::QSvgIconPlugin iconengines
  Qt6::QSvgPlugin imageformats
)

# Qt's own texts in Russian (the buttons of message boxes, the file dialogs),
# which the window loads from translations/ beside it while its interface is
# Russian. Qt for Windows comes without translations: these are Debian's of
# the same Qt, 6.4.2 (qt6-translations-l10n).
find_file(KAVELIN_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(KavelinQtTranslationsCopyright /usr/share/doc/qt6-translations-l10n/copyright)

# Where the DLLs come from: Qt's own folder, and the compiler's runtime.
get_target_property(KavelinQtCore Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT KavelinQtCore)
  get_target_property(KavelinQtCore Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(KavelinQtBin "${KavelinQtCore}" DIRECTORY)
get_filename_component(KavelinQtRoot "${KavelinQtBin}" DIRECTORY)
set(KavelinRuntimeDlls)
foreach(Dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${Dll} OUTPUT_VARIABLE Found
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${Found}" OR NOT EXISTS "${Found}")
    message(FATAL_ERROR "The compiler's runtime ${Dll} is not found (${CMAKE_CXX_COMPILER} -print-file-name)")
  endif()
  list(APPEND KavelinRuntimeDlls "${Found}")
endforeach()
set(KavelinDllFolders "${KavelinQtBin}")
foreach(Dll IN LISTS KavelinRuntimeDlls)
  get_filename_component(Folder "${Dll}" DIRECTORY)
  list(APPEND KavelinDllFolders "${Folder}")
endforeach()
list(REMOVE_DUPLICATES KavelinDllFolders)
find_program(KAVELIN_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)

# The build's bin/: the DLLs and plugins beside the programs and the tests.
set(KavelinBin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(KavelinCopies)
foreach(Library Core Gui Widgets Svg)
  list(APPEND KavelinCopies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::${Library}> ${KavelinBin})
endforeach()
if(KAVELIN_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  list(APPEND KavelinCopies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::Test> ${KavelinBin})
  list(APPEND KavelinCopies COMMAND ${CMAKE_COMMAND} -E make_directory ${KavelinBin}/platforms
       COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${KavelinBin}/platforms)
endif()
foreach(Dll IN LISTS KavelinRuntimeDlls)
  list(APPEND KavelinCopies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${Dll} ${KavelinBin})
endforeach()
list(APPEND KavelinCopies COMMAND ${CMAKE_COMMAND} -E make_directory ${KavelinBin}/translations
     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KAVELIN_QTBASE_RU} ${KavelinBin}/translations)
set(Plugins ${KavelinPlugins})
while(Plugins)
  list(POP_FRONT Plugins Plugin Folder)
  list(APPEND KavelinCopies COMMAND ${CMAKE_COMMAND} -E make_directory ${KavelinBin}/${Folder}
       COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${Plugin}> ${KavelinBin}/${Folder})
endwhile()
add_custom_target(kavelin-windows-runtime ALL ${KavelinCopies} VERBATIM)

# The manuals as text: the manual pages as groff formats them for a
# terminal, the paragraphs of Windows in place of those of freedesktop
# systems (the register windows), with CR LF line ends and a byte-order
# mark, as Notepad shows them.
find_program(KAVELIN_GROFF groff REQUIRED)
set(KavelinManuals)
foreach(Page kavelin kavelin-render)
  configure_file(${PROJECT_SOURCE_DIR}/man/${Page}.1.in ${CMAKE_BINARY_DIR}/man/${Page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${Page}.txt
    COMMAND ${CMAKE_COMMAND} -DGROFF=${KAVELIN_GROFF} -DPAGE=${CMAKE_BINARY_DIR}/man/${Page}.1
            -DTEXT=${CMAKE_BINARY_DIR}/man/${Page}.txt -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
    DEPENDS ${CMAKE_BINARY_DIR}/man/${Page}.1 ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake VERBATIM)
  list(APPEND KavelinManuals ${CMAKE_BINARY_DIR}/man/${Page}.txt)
endforeach()
add_custom_target(kavelin-manual-texts ALL DEPENDS ${KavelinManuals})

# The program folder.
install(TARGETS kavelin kavelin-render RUNTIME DESTINATION .)
set(Plugins ${KavelinPlugins})
set(KavelinInstalledPlugins)
while(Plugins)
  list(POP_FRONT Plugins Plugin Folder)
  install(PROGRAMS $<TARGET_FILE:${Plugin}> DESTINATION ${Folder})
  list(APPEND KavelinInstalledPlugins "\${CMAKE_INSTALL_PREFIX}/${Folder}/$<TARGET_FILE_NAME:${Plugin}>")
endwhile()
install(FILES ${KavelinManuals} DESTINATION .)
install(FILES ${KAVELIN_QTBASE_RU} DESTINATION translations)
install(DIRECTORY ${KavelinQtRoot}/LICENSES/ DESTINATION LICENSES/qt)
install(FILES ${KavelinQtTranslationsCopyright} DESTINATION LICENSES/qt-translations RENAME copyright.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION LICENSES/mingw-w64 RENAME copyright.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION LICENSES/gcc RENAME copyright.txt)
# The DLLs the programs and plugins import, read from their import tables:
# Qt's and the runtime's, never Windows' own.
install(CODE "
  set(OBJDUMP ${KAVELIN_OBJDUMP})
  set(FOLDERS ${KavelinDllFolders})
  set(DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
  if(CMAKE_INSTALL_DO_STRIP)
    set(STRIP ${CMAKE_STRIP})
  endif()
  set(FILES \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:kavelin>\" \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:kavelin-render>\"
            ${KavelinInstalledPlugins})
  include(${PROJECT_SOURCE_DIR}/cmake/windows_imports.cmake)
")
