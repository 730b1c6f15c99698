; Kavelin's installer for Windows (scripts/windows.sh makes it with NSIS).
;
; It installs for the user who runs it, without administrator rights, into
; the user's own program folder, and adds a Start menu entry, "Open with
; Kavelin" for BMP files (offered beside the other programs, never made the
; default) and the uninstaller's entry in "Apps & features". The uninstaller
; removes exactly what was installed and those entries; the user's settings
; (HKEY_CURRENT_USER\Software\Norvast\Kavelin) stay. /S installs and
; uninstalls without a word.
;
;   makensis -DVERSION=1.2 -DPROGRAM_FOLDER=folder -DFILE_LIST=files.nsh
;            -DICON=kavelin.ico -DOUTPUT=kavelin-1.2-setup.exe kavelin.nsi
;
; PROGRAM_FOLDER is the program folder as cmake --install writes it;
; FILE_LIST the uninstaller's list of what it holds (a Delete line for each
; file, then an RMDir line for each folder, the deepest first).

Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS Win10
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define APP_KEY "Software\Classes\Applications\kavelin.exe"
!define PROG_ID "Kavelin.bmp"
!define PROG_ID_KEY "Software\Classes\${PROG_ID}"
!define OPEN_WITH_KEY "Software\Classes\.bmp\OpenWithProgids"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kavelin"
!define MAIN_WINDOW_CLASS "TKavelin10_MainForm"
; SHChangeNotify's "file associations changed"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "Kavelin"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Kavelin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kavelin ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "Kavelin"
VIAddVersionKey /LANG=1033 "CompanyName" "Norvast"
VIAddVersionKey /LANG=1033 "FileDescription" "Kavelin ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2009-2026 the Kavelin developers"

!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kavelin.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString RunningText ${LANG_ENGLISH} "Kavelin is running. Close its window, then choose Retry."
LangString RunningText ${LANG_RUSSIAN} "Kavelin запущен. Закройте его окно и нажмите «Повтор»."
LangString FileType ${LANG_ENGLISH} "BMP picture"
LangString FileType ${LANG_RUSSIAN} "Рисунок BMP"

; Files in use cannot be replaced or removed: a running Kavelin is closed by
; the user first (a silent run gives up, with exit status 2).
!macro WaitForClosedKavelin
  retry:
    FindWindow $0 "${MAIN_WINDOW_CLASS}"
    StrCmp $0 0 closed
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RunningText)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  closed:
!macroend

Section
  SetShellVarContext current
  !insertmacro WaitForClosedKavelin
  SetOutPath "$INSTDIR"
  File /r "${PROGRAM_FOLDER}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Kavelin.lnk" "$INSTDIR\kavelin.exe" "" "$INSTDIR\kavelin.exe" 0

  ; "Open with": the program itself, and a file type that the .bmp files
  ; offer among their programs. The default program of .bmp files is the
  ; user's choice, and stays.
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "Kavelin"
  WriteRegStr HKCU "${APP_KEY}\DefaultIcon" "" '"$INSTDIR\kavelin.exe",0'
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\kavelin.exe" "%1"'
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".bmp" ""
  WriteRegStr HKCU "${PROG_ID_KEY}" "" "$(FileType)"
  WriteRegStr HKCU "${PROG_ID_KEY}\DefaultIcon" "" '"$INSTDIR\kavelin.exe",0'
  WriteRegStr HKCU "${PROG_ID_KEY}\shell\open\command" "" '"$INSTDIR\kavelin.exe" "%1"'
  WriteRegNone HKCU "${OPEN_WITH_KEY}" "${PROG_ID}"

  ; "Apps & features"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kavelin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Norvast"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\kavelin.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Section Uninstall
  SetShellVarContext current
  !insertmacro WaitForClosedKavelin
  !include "${FILE_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Kavelin.lnk"
  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey HKCU "${PROG_ID_KEY}"
  DeleteRegValue HKCU "${OPEN_WITH_KEY}" "${PROG_ID}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
