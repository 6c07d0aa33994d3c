# The ffmpeg.exe that the release carries, and the release itself.
#
# ffmpeg.exe is built from Debian's source package by scripts/build-ffmpeg.sh
# into <build>/ffmpeg, as a step of every Windows build: the script does
# nothing when that folder already holds the build of the same source,
# patches and configure line. The 32-bit build is compiled and linked only,
# like Orvalen's.
#
#   cmake --build --preset win64 --target release-zip
# packs <build>/Orvalen-<version>-win64.zip (Orvalen.exe, OrvalenMerge.exe, ffmpeg.exe, the
# README, both licences and ffmpeg's notice) and, beside it, the exact ffmpeg
# source as Orvalen-<version>-win64-ffmpeg-source.tar.
#
# On Linux, the linux-x86_64 and linux-aarch64 presets build orvalen-merge
# statically and
#   cmake --build --preset linux-aarch64 --target release-tarball
# packs <build>/orvalen-merge-<version>-linux-<arch>.tar.gz (the program, the
# README, the page for the console programs, the manual page and the
# licence) and, beside it, the Debian package
# orvalen-merge_<version>_<amd64|arm64>.deb.
if(NOT WIN32 AND ORVALEN_STATIC_CONSOLE)
  set(release_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(deb_arch arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(deb_arch amd64)
  else()
    message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  set(ORVALEN_RELEASE_TARBALL ${CMAKE_BINARY_DIR}/orvalen-merge-${release_version}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
  set(ORVALEN_RELEASE_DEB ${CMAKE_BINARY_DIR}/orvalen-merge_${release_version}_${deb_arch}.deb)
  set(ORVALEN_DEB_ARCH ${deb_arch})
  add_custom_target(release-tarball
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/pack-linux-release.sh $<TARGET_FILE:orvalen-merge> ${CMAKE_STRIP}
            ${ORVALEN_RELEASE_TARBALL} ${ORVALEN_RELEASE_DEB} ${release_version} ${deb_arch}
    BYPRODUCTS ${ORVALEN_RELEASE_TARBALL} ${ORVALEN_RELEASE_DEB}
    COMMENT "Packing ${ORVALEN_RELEASE_TARBALL} and ${ORVALEN_RELEASE_DEB}"
    VERBATIM)
  add_dependencies(release-tarball orvalen-merge)
  return()
endif()
if(NOT WIN32 OR NOT TARGET Orvalen)
  return()
endif()

option(ORVALEN_BUILD_FFMPEG "Build the release's ffmpeg.exe from Debian's source package" ON)
if(NOT ORVALEN_BUILD_FFMPEG)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ORVALEN_FFMPEG_ARCH x86_64)
  set(release_platform win64)
else()
  set(ORVALEN_FFMPEG_ARCH i686)
  set(release_platform win32)
endif()
set(ORVALEN_FFMPEG_DIR ${CMAKE_BINARY_DIR}/ffmpeg)
add_custom_target(ffmpeg ALL
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-ffmpeg.sh ${ORVALEN_FFMPEG_ARCH} ${ORVALEN_FFMPEG_DIR}
  BYPRODUCTS ${ORVALEN_FFMPEG_DIR}/ffmpeg.exe
  COMMENT "ffmpeg.exe from source (nothing to do when built already)"
  VERBATIM)

set(release_name Orvalen-${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}-${release_platform})
set(ORVALEN_RELEASE_ZIP ${CMAKE_BINARY_DIR}/${release_name}.zip)
set(ORVALEN_RELEASE_SOURCE ${CMAKE_BINARY_DIR}/${release_name}-ffmpeg-source.tar)
add_custom_target(release-zip
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/pack-release.sh $<TARGET_FILE:Orvalen> ${ORVALEN_FFMPEG_DIR}
          ${CMAKE_STRIP} ${ORVALEN_RELEASE_ZIP} ${ORVALEN_RELEASE_SOURCE} $<TARGET_FILE:OrvalenMerge>
  BYPRODUCTS ${ORVALEN_RELEASE_ZIP} ${ORVALEN_RELEASE_SOURCE}
  COMMENT "Packing ${ORVALEN_RELEASE_ZIP} and the ffmpeg source beside it"
  VERBATIM)
add_dependencies(release-zip Orvalen OrvalenMerge ffmpeg)
