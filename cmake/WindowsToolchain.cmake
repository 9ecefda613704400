# Cross build for Windows with the SDK that scripts/windows-sdk.sh builds:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake \
#         -DTQ_WINDOWS_SDK=<the folder the script prints>
# Read again by every try-compile, which sees TQ_WINDOWS_SDK through the environment.
if(TQ_WINDOWS_SDK)
    set(ENV{TQ_WINDOWS_SDK} "${TQ_WINDOWS_SDK}")
else()
    set(TQ_WINDOWS_SDK "$ENV{TQ_WINDOWS_SDK}")
endif()
if(NOT EXISTS "${TQ_WINDOWS_SDK}/lib/cmake/Qt6/qt.toolchain.cmake")
    message(FATAL_ERROR "No Windows SDK in '${TQ_WINDOWS_SDK}': run scripts/windows-sdk.sh")
endif()

# The host's Qt runs the code generators (moc, rcc, uic).
set(QT_HOST_PATH "/usr" CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/x86_64-linux-gnu/cmake" CACHE PATH "")
# pkg-config looks into the SDK only, wherever the SDK lies now.
set(ENV{PKG_CONFIG_LIBDIR} "${TQ_WINDOWS_SDK}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --define-prefix)
include("${TQ_WINDOWS_SDK}/lib/cmake/Qt6/qt.toolchain.cmake")
