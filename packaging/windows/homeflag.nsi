; SPDX-License-Identifier: GPL-3.0-or-later
; The setup program, made by packaging/windows/build.sh:
;   makensis -DVERSION=<x.y.z> -DSTAGE=<installed folder> -DFILES=<files.nsh>
;            -DOUTFILE=<setup.exe> homeflag.nsi
; It installs for all users into Program Files with a Start menu entry. The
; uninstaller removes the installed files one by one (never a folder the user
; chose with other things in it) and the log-on start of the user who runs
; it; the settings in the registry and the passwords stay, as on Linux.
; A 64-bit setup program for the 64-bit program: it sees the registry and
; Program Files as the program does.
Target amd64-unicode
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Homeflag"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"

Name "Homeflag ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Homeflag"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Homeflag"
VIAddVersionKey /LANG=0 "CompanyName" "Quillsoft Software"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Homeflag Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Quillsoft Software, GPL-3.0-or-later"

!define MUI_FINISHPAGE_RUN "$INSTDIR\homeflag.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the one for systems in neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Section
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Homeflag.lnk" "$INSTDIR\homeflag.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Homeflag"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quillsoft Software"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\homeflag.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Each user's log-on start lives in that user's own part of the registry;
  ; the one of the user who uninstalls goes, with Explorer's switch for it.
  DeleteRegValue HKCU "${RUN_KEY}" "Homeflag"
  DeleteRegValue HKCU "${APPROVED_KEY}" "Homeflag"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Homeflag.lnk"
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
