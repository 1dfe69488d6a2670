# SPDX-License-Identifier: GPL-3.0-or-later
# The sources and libraries that differ between systems, for every library:
# a new platform is one more branch here. File names are relative to the
# library's own folder.
#   UTIL_PLATFORM, NET_PLATFORM    util/, net/, with UTIL_PLATFORM_LIBRARIES
#                                  and NET_PLATFORM_LIBRARIES
#   UI_PLATFORM                    ui/ (the tray icon), with UI_PLATFORM_LIBRARIES
#   APP_PLATFORM                   app/ (the loader of the window's module)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # The settings in a file of their own, the secrets through QtKeychain.
  find_package(Qt6 REQUIRED COMPONENTS DBus)
  find_package(Qt6Keychain REQUIRED)
  set(UTIL_PLATFORM
    AppSettings.cpp
    Autostart_xdg.cpp
    CharacterSet_posix.cpp
    FileAppend_posix.cpp
    Launcher_xdg.cpp
    SecretStore.cpp
    SettingsFile_posix.cpp
    ShutdownSignals_posix.cpp
    SystemInfo_posix.cpp
    Undumpable_linux.cpp)
  # QtKeychain only in the module util/KeychainBackend.cpp, loaded at run time.
  set(UTIL_PLATFORM_LIBRARIES Qt6::DBus ${CMAKE_DL_LIBS})
  set(NET_PLATFORM
    Adapters_posix.cpp
    Adapters6_linux.cpp
    AddressChanges_linux.cpp
    CurlLib_posix.cpp
    TransferSockets_posix.cpp
    UploadChild_posix.cpp)
  # Trays: a StatusNotifierItem on the session bus and the XEmbed tray of X11.
  find_package(X11 REQUIRED)
  set(UI_PLATFORM Notifications_dbus.cpp TrayBackend_linux.cpp TraySni.cpp TrayXEmbed.cpp)
  set(UI_PLATFORM_LIBRARIES Qt6::DBus X11::xcb)
  set(APP_PLATFORM DesktopModule_linux.cpp)
elseif(WIN32)
  # The settings in the registry, the secrets in the Credential Manager.
  set(UTIL_PLATFORM
    AppSettings_windows.cpp
    Autostart_windows.cpp
    CharacterSet_windows.cpp
    FileAppend_windows.cpp
    Launcher_windows.cpp
    SecretStore_windows.cpp
    SettingsFile_windows.cpp
    ShutdownSignals_windows.cpp
    SystemInfo_windows.cpp
    Undumpable_other.cpp)
  set(UTIL_PLATFORM_LIBRARIES advapi32 shell32 user32)
  set(NET_PLATFORM
    AdapterList_windows.h
    Adapters_windows.cpp
    Adapters6_windows.cpp
    AddressChanges_windows.cpp
    CurlLib_windows.cpp
    TransferSockets_windows.cpp
    UploadChild_windows.cpp)
  set(NET_PLATFORM_LIBRARIES iphlpapi ws2_32)
  # Qt's own tray icon, whose balloons are the notifications; the window's
  # module is a DLL beside the programs.
  set(UI_PLATFORM Notifications_windows.cpp TrayBackend_windows.cpp TrayIcon_windows.h)
  set(UI_PLATFORM_LIBRARIES)
  set(APP_PLATFORM DesktopModule_windows.cpp)
elseif(UNIX)
  # util and net have their files here; the window has no tray icon and no
  # loader yet, so configuring stops.
  set(UTIL_PLATFORM
    AppSettings.cpp
    Autostart_xdg.cpp
    CharacterSet_posix.cpp
    FileAppend_posix.cpp
    Launcher_xdg.cpp
    SecretStore.cpp
    SettingsFile_posix.cpp
    ShutdownSignals_posix.cpp
    SystemInfo_posix.cpp
    Undumpable_other.cpp)
  set(NET_PLATFORM
    Adapters_posix.cpp
    Adapters6_other.cpp
    AddressChanges_other.cpp
    CurlLib_posix.cpp
    TransferSockets_posix.cpp
    UploadChild_posix.cpp)
  message(FATAL_ERROR
    "No tray icon and no loader for the window's module on ${CMAKE_SYSTEM_NAME} yet")
else()
  message(FATAL_ERROR "No platform files for ${CMAKE_SYSTEM_NAME} yet")
endif()
