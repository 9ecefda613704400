# The Windows program folder and its zip: build-windows/dist made runnable on its own, and
# (target windows-zip) a fresh folder Tallowquince-<version>-win64/ with only what ships,
# packed in Tallowquince-<version>-win64.zip.
get_filename_component(_tq_sdk "${Qt6_DIR}/../../.." ABSOLUTE)
get_filename_component(_tq_compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
find_program(TQ_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
find_program(TQ_MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
# Where the MinGW runtime DLLs lie: the compiler's own library folder and the target's.
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _tq_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_tq_gcc_dir "${_tq_libstdcxx}" DIRECTORY)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE _tq_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_tq_mingw_dir "${_tq_winpthread}" DIRECTORY)

set(TQ_WINDOWS_DLL_SEARCH "${_tq_sdk}/bin" "${_tq_gcc_dir}" "${_tq_mingw_dir}")
# The plugins the program loads: the window system, the native style, the image formats it
# reads besides JPEG (which it decodes itself) and the TLS backend of the update check.
set(TQ_WINDOWS_PLUGINS
    platforms/qwindows.dll
    styles/qwindowsvistastyle.dll
    imageformats/qgif.dll imageformats/qico.dll imageformats/qwebp.dll
    tls/qschannelbackend.dll)
# The deploy script's lists travel with "|" between their items.
list(JOIN TQ_WINDOWS_DLL_SEARCH "|" _tq_search)
list(JOIN TQ_WINDOWS_PLUGINS "|" _tq_plugins)
function(tq_windows_deploy_command variable folder)
    set(${variable}
        "${CMAKE_COMMAND}" -DFOLDER=${folder} -DSDK=${_tq_sdk} -DOBJDUMP=${TQ_MINGW_OBJDUMP}
        -DSTRIP=${TQ_MINGW_STRIP} -DSEARCH=${_tq_search}
        -DSYSTEM_DLLS=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows -DPLUGINS=${_tq_plugins}
        "-DLOADED=${TQ_LIBHEIF_FILE}|${TQ_DAV1D_FILE}"
        -P "${PROJECT_SOURCE_DIR}/cmake/WindowsDeploy.cmake"
        PARENT_SCOPE)
endfunction()

tq_windows_deploy_command(_tq_deploy_dist "${TQ_DIST_DIR}")
add_custom_target(windows-deploy ALL
    COMMAND ${_tq_deploy_dist}
    COMMENT "Copying the DLLs and plugins the program loads"
    VERBATIM)
add_dependencies(windows-deploy tallowquince tq_bundled_data)

set(TQ_WINDOWS_PACKAGE "Tallowquince-${TQ_FILE_VERSION}-win64")
set(TQ_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/${TQ_WINDOWS_PACKAGE}.zip")
set(_tq_stage "${CMAKE_BINARY_DIR}/package-stage")
file(MAKE_DIRECTORY "${_tq_stage}")
tq_windows_deploy_command(_tq_deploy_stage "${_tq_stage}/${TQ_WINDOWS_PACKAGE}")
add_custom_target(windows-zip
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_tq_stage}/${TQ_WINDOWS_PACKAGE}" "${TQ_WINDOWS_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_tq_stage}/${TQ_WINDOWS_PACKAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:tallowquince>" "${TQ_DIST_DIR}/sample.jpg"
            "${_tq_stage}/${TQ_WINDOWS_PACKAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${TQ_DIST_DIR}/Skins"
            "${_tq_stage}/${TQ_WINDOWS_PACKAGE}/Skins"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${TQ_DIST_DIR}/Locales"
            "${_tq_stage}/${TQ_WINDOWS_PACKAGE}/Locales"
    COMMAND ${_tq_deploy_stage}
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${TQ_WINDOWS_ZIP}" --format=zip "${TQ_WINDOWS_PACKAGE}"
    WORKING_DIRECTORY "${_tq_stage}"
    COMMENT "Packing ${TQ_WINDOWS_PACKAGE}.zip"
    VERBATIM)
add_dependencies(windows-zip windows-deploy)
