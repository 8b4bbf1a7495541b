; The setup program of the Windows programs, built by scripts/build-windows
; --gui --installer with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0.4 -DSTAGE=DIR -DICON=FILE.ico
;            -DOUTFILE=dravolt-setup-1.0.0.4.exe dravolt-setup.nsi
; STAGE holds the files of dravolt-windows.zip, which it installs as they are.
;
; It installs for the user who runs it, without administrator rights, into
; %LOCALAPPDATA%\Programs\Dravolt. That folder is the programs' working
; folder: they look up the settings file, the language file, the sound and
; XMC1300\ there, and write the settings file back there, so it must stay
; writable by the user (Program Files is not).
;
; The user's own files are never removed: the settings file once changed,
; parameter files, reports and the loader put into XMC1300\ stay in the
; folder when the programs are uninstalled, and an install over an older
; version keeps the settings file.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include WinMessages.nsh
!include Sections.nsh

!define PRODUCT "Dravolt"
!define PUBLISHER "The Dravolt developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dravolt"
!define OWN_KEY "Software\Dravolt"
!define SETTINGS "Dravoltconfig.ini"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Dravolt"
InstallDirRegKey HKCU "${OWN_KEY}" "InstallFolder"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}. GPL 3 or later."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(RunConfigurator)"
!define MUI_FINISHPAGE_RUN_FUNCTION RunConfigurator

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The pages speak the user's Windows language when it is Chinese, English
; otherwise (the first one inserted), as the programs do.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString RunConfigurator ${LANG_ENGLISH} "Start Dravolt Configurator"
LangString RunConfigurator ${LANG_SIMPCHINESE} "启动 Dravolt 驱动器配置"
LangString SecPrograms ${LANG_ENGLISH} "Dravolt programs"
LangString SecPrograms ${LANG_SIMPCHINESE} "Dravolt 程序"
LangString SecDesktop ${LANG_ENGLISH} "Desktop entry for Dravolt Configurator"
LangString SecDesktop ${LANG_SIMPCHINESE} "桌面快捷方式 (Dravolt 驱动器配置)"
LangString SecPath ${LANG_ENGLISH} "dravolt.exe on the PATH (command line)"
LangString SecPath ${LANG_SIMPCHINESE} "将 dravolt.exe 加入 PATH (命令行)"
LangString DescPrograms ${LANG_ENGLISH} "Dravolt Configurator, Relodex, Dravolt Station and dravolt.exe with their files, and their Start-menu entries."
LangString DescPrograms ${LANG_SIMPCHINESE} "Dravolt 驱动器配置、Relodex、Dravolt 生产工位和 dravolt.exe 及其文件，以及开始菜单项。"
LangString DescDesktop ${LANG_ENGLISH} "An entry for Dravolt Configurator on the desktop."
LangString DescDesktop ${LANG_SIMPCHINESE} "在桌面上放置 Dravolt 驱动器配置的快捷方式。"
LangString DescPath ${LANG_ENGLISH} "Lets a console start dravolt.exe from any folder."
LangString DescPath ${LANG_SIMPCHINESE} "可在任何文件夹的命令行中启动 dravolt.exe。"
LangString SettingsKept ${LANG_ENGLISH} "Your settings file ${SETTINGS} is kept."
LangString SettingsKept ${LANG_SIMPCHINESE} "保留了您的设置文件 ${SETTINGS}。"
LangString PathTooLong ${LANG_ENGLISH} "Your PATH is too long to be changed here: add $INSTDIR to it yourself."
LangString PathTooLong ${LANG_SIMPCHINESE} "您的 PATH 太长，无法在此修改：请自行加入 $INSTDIR。"
LangString FilesKept ${LANG_ENGLISH} "Your own files stay in $INSTDIR:"
LangString FilesKept ${LANG_SIMPCHINESE} "您自己的文件保留在 $INSTDIR 中："
LangString ConfiguratorName ${LANG_ENGLISH} "Dravolt Configurator"
LangString ConfiguratorName ${LANG_SIMPCHINESE} "Dravolt 驱动器配置"
LangString StationName ${LANG_ENGLISH} "Dravolt Station: the end-of-line board"
LangString StationName ${LANG_SIMPCHINESE} "Dravolt 生产工位：产线末端面板"

; The files of the zip. The settings file is the user's once it is there: an
; install over an older version keeps it.
Section "!$(SecPrograms)" SecPrograms
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\dravolt-configurator.exe"
  File "${STAGE}\relodex.exe"
  File "${STAGE}\dravolt-station.exe"
  File "${STAGE}\DravoltStation_zh_CN.qm"
  File "${STAGE}\fail.wav"
  File "${STAGE}\dravolt.exe"
  File "${STAGE}\DravoltConfig_ENUS.lwl"
  File "${STAGE}\Dravolt_ZHCN.lwl"
  File "${STAGE}\msg.wav"
  File "${STAGE}\README-command-line.txt"
  ${If} ${FileExists} "$INSTDIR\${SETTINGS}"
    DetailPrint "$(SettingsKept)"
  ${Else}
    File "${STAGE}\${SETTINGS}"
  ${EndIf}
  SetOutPath "$INSTDIR\XMC1300"
  File "${STAGE}\XMC1300\README.txt"

  ; The shortcuts start the programs in the install folder (the output path
  ; when each is made), where they find their files.
  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\Dravolt"
  CreateShortcut "$SMPROGRAMS\Dravolt\Dravolt Configurator.lnk" "$INSTDIR\dravolt-configurator.exe" "" \
    "$INSTDIR\dravolt-configurator.exe" 0 SW_SHOWNORMAL "" "$(ConfiguratorName)"
  CreateShortcut "$SMPROGRAMS\Dravolt\Relodex.lnk" "$INSTDIR\relodex.exe" "" "$INSTDIR\relodex.exe" 0
  CreateShortcut "$SMPROGRAMS\Dravolt\Dravolt Station.lnk" "$INSTDIR\dravolt-station.exe" "" \
    "$INSTDIR\dravolt-station.exe" 0 SW_SHOWNORMAL "" "$(StationName)"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${OWN_KEY}" "InstallFolder" "$INSTDIR"
  ; The entry of "Apps and features" (Settings) and "Programs and Features".
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dravolt-configurator.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "$(SecDesktop)" SecDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\Dravolt Configurator.lnk" "$INSTDIR\dravolt-configurator.exe" "" \
    "$INSTDIR\dravolt-configurator.exe" 0 SW_SHOWNORMAL "" "$(ConfiguratorName)"
SectionEnd

; The user's own PATH (HKCU\Environment), never the machine's. NSIS strings
; hold 1024 characters: a longer PATH would be cut when written back, so it
; is left alone and the user told.
Section /o "$(SecPath)" SecPath
  ReadRegStr $0 HKCU "Environment" "Path"
  StrLen $1 $0
  ${If} $1 > 900
    DetailPrint "$(PathTooLong)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  ClearErrors
  ${WordFind} ";$0;" ";$INSTDIR;" "E#" $2
  ${IfNot} ${Errors}
    Return  ; already there
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" "$0"
  WriteRegDWORD HKCU "${OWN_KEY}" "OnPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
SectionEnd

; The size shown in "Apps and features", in KB, of what was installed.
Section "-size"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPrograms} "$(DescPrograms)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "$(DescDesktop)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "$(DescPath)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The choices of the components page on the command line, for a silent
; install: /DESKTOP the desktop entry, /PATH dravolt.exe on the PATH.
Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOP" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/PATH" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd

Function RunConfigurator
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\dravolt-configurator.exe"'
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; $R0: 1 when the files $0 and $1 hold the same lines, else 0.
Function un.SameText
  StrCpy $R0 0
  ClearErrors
  FileOpen $2 "$0" r
  IfErrors done
  FileOpen $3 "$1" r
  IfErrors close2
  loop:
    ClearErrors
    FileRead $2 $4
    IfErrors end2
    FileRead $3 $5
    IfErrors close
    StrCmpS $4 $5 loop close
  end2:  ; the first has ended: the same when the second ends too
    ClearErrors
    FileRead $3 $5
    IfErrors 0 close
    StrCpy $R0 1
  close:
    FileClose $3
  close2:
    FileClose $2
  done:
FunctionEnd

; The programs and their files, the entries and the registry keys go; what
; the user made or changed stays, and the last page says what.
Section "Uninstall"
  Delete "$INSTDIR\dravolt-configurator.exe"
  Delete "$INSTDIR\relodex.exe"
  Delete "$INSTDIR\dravolt-station.exe"
  Delete "$INSTDIR\DravoltStation_zh_CN.qm"
  Delete "$INSTDIR\fail.wav"
  Delete "$INSTDIR\dravolt.exe"
  Delete "$INSTDIR\DravoltConfig_ENUS.lwl"
  Delete "$INSTDIR\Dravolt_ZHCN.lwl"
  Delete "$INSTDIR\msg.wav"
  Delete "$INSTDIR\README-command-line.txt"
  Delete "$INSTDIR\XMC1300\README.txt"
  RMDir "$INSTDIR\XMC1300"
  ; The settings file goes only as it was shipped: changed, it is the user's.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "/oname=shipped.ini" "${STAGE}\${SETTINGS}"
  StrCpy $0 "$INSTDIR\${SETTINGS}"
  StrCpy $1 "$PLUGINSDIR\shipped.ini"
  Call un.SameText
  ${If} $R0 == 1
    Delete "$INSTDIR\${SETTINGS}"
  ${EndIf}
  SetOutPath "$TEMP"
  Delete "$INSTDIR\uninstall.exe"

  Delete "$SMPROGRAMS\Dravolt\Dravolt Configurator.lnk"
  Delete "$SMPROGRAMS\Dravolt\Relodex.lnk"
  Delete "$SMPROGRAMS\Dravolt\Dravolt Station.lnk"
  RMDir "$SMPROGRAMS\Dravolt"
  Delete "$DESKTOP\Dravolt Configurator.lnk"

  ReadRegDWORD $0 HKCU "${OWN_KEY}" "OnPath"
  ${If} $0 == 1
    ReadRegStr $0 HKCU "Environment" "Path"
    ; Between semicolons, so that only the whole entry matches.
    ${un.WordReplace} ";$0;" ";$INSTDIR;" ";" "+" $0
    StrCpy $0 $0 "" 1
    StrCpy $0 $0 -1
    WriteRegExpandStr HKCU "Environment" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${OWN_KEY}"

  ; Whatever is left is the user's: named, and kept with its folder.
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    StrCpy $1 ""
    FindFirst $2 $3 "$INSTDIR\*.*"
    ${DoWhile} $3 != ""
      ${If} $3 != "."
      ${AndIf} $3 != ".."
        StrCpy $1 "$1$\r$\n  $3"
      ${EndIf}
      FindNext $2 $3
    ${Loop}
    FindClose $2
    DetailPrint "$(FilesKept)$1"
    MessageBox MB_OK|MB_ICONINFORMATION "$(FilesKept)$1" /SD IDOK
  ${EndIf}
SectionEnd
