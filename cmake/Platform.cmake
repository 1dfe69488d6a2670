# SPDX-License-Identifier: GPL-3.0-or-later
# The sources and libraries that differ between systems, for every library:
# a new platform is one more branch here. File names are relative to the
# library's own folder.
#   UTIL_PLATFORM, NET_PLATFORM    util/, net/
#   UI_PLATFORM                    ui/ (the tray icon), with UI_PLATFORM_LIBRARIES
#   APP_PLATFORM                   app/ (the loader of the window's module)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(UTIL_PLATFORM
    Autostart_xdg.cpp
    CharacterSet_posix.cpp
    Launcher_xdg.cpp
    SettingsFile_posix.cpp
    ShutdownSignals_posix.cpp
    SystemInfo_posix.cpp
    Undumpable_linux.cpp)
  set(NET_PLATFORM
    Adapters_posix.cpp
    Adapters6_linux.cpp
    AddressChanges_linux.cpp
    CurlLib_posix.cpp
    TransferSockets_posix.cpp)
  # Trays: a StatusNotifierItem on the session bus and the XEmbed tray of X11.
  find_package(Qt6 REQUIRED COMPONENTS DBus)
  find_package(X11 REQUIRED)
  set(UI_PLATFORM TrayBackend_linux.cpp TraySni.cpp TrayXEmbed.cpp)
  set(UI_PLATFORM_LIBRARIES Qt6::DBus X11::xcb)
  set(APP_PLATFORM DesktopModule_linux.cpp)
elseif(UNIX)
  # util and net have their files here; the window has no tray icon and no
  # loader yet, so configuring stops.
  set(UTIL_PLATFORM
    Autostart_xdg.cpp
    CharacterSet_posix.cpp
    Launcher_xdg.cpp
    SettingsFile_posix.cpp
    ShutdownSignals_posix.cpp
    SystemInfo_posix.cpp
    Undumpable_other.cpp)
  set(NET_PLATFORM
    Adapters_posix.cpp
    Adapters6_other.cpp
    AddressChanges_other.cpp
    CurlLib_posix.cpp
    TransferSockets_posix.cpp)
  message(FATAL_ERROR
    "No tray icon and no loader for the window's module on ${CMAKE_SYSTEM_NAME} yet")
else()
  message(FATAL_ERROR "No platform files for ${CMAKE_SYSTEM_NAME} yet")
endif()
