; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of Kwisvinder, made by scripts/build-windows.sh:
;   makensis -DVERSION=1.0.0.21 -DPRODUCT_VERSION=1.0.0 -DDIST=<folder> -DFILELIST=<nsh>
;            -DICON=<ico> -DOUTFILE=<file> installer.nsi
; where FILELIST holds a Delete line for each file of DIST and an RMDir for
; each of its folders, deepest first.
; It copies the program's folder under Program Files, makes the Start-menu
; entry, creates the stored configurations in the registry (asking for the
; server of configuration 1) and registers the uninstaller. /S installs
; without asking, with the defaults; /HOST=, /USER= and /PASSWORD= set
; configuration 1 from the command line.

Unicode true
; A 64-bit installer sees the 64-bit registry and Program Files, as the program does.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define APP "Kwisvinder"
!define KEY "Software\Morvek\Kwisvinder\Parameters\mySQL"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kwisvinder"
!define DEFAULT_NAME "Lokale server"
!define DEFAULT_HOST "localhost"
!define DEFAULT_USER "kwisvinder"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
BrandingText "${APP} ${PRODUCT_VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1043 "ProductName" "${APP}"
VIAddVersionKey /LANG=1043 "CompanyName" "Morvek"
VIAddVersionKey /LANG=1043 "FileDescription" "Installatieprogramma van Kwisvinder"
VIAddVersionKey /LANG=1043 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1043 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1043 "LegalCopyright" "Copyright © 2026 Morvek. GNU GPL versie 3 of later."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kwisvinder.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Kwisvinder nu starten"

Var ServerHost
Var ServerUser
Var ServerPassword
Var HostField
Var UserField
Var PasswordField
Var RemoveSettings
Var RemoveSettingsBox

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
Page custom ServerPage ServerPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.SettingsPage un.SettingsPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Dutch"

; A value of configuration 1 kept from an earlier installation, else the default.
!macro StoredOr out name default
  ReadRegStr ${out} HKLM "${KEY}\1" "${name}"
  ${If} ${out} == ""
    StrCpy ${out} "${default}"
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Kwisvinder werkt alleen op een 64-bits versie van Windows."
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro StoredOr $ServerHost "Host" "${DEFAULT_HOST}"
  !insertmacro StoredOr $ServerUser "User" "${DEFAULT_USER}"
  ReadRegStr $ServerPassword HKLM "${KEY}\1" "Password"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/HOST=" $R1
  ${IfNot} ${Errors}
    StrCpy $ServerHost $R1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/USER=" $R1
  ${IfNot} ${Errors}
    StrCpy $ServerUser $R1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/PASSWORD=" $R1
  ${IfNot} ${Errors}
    StrCpy $ServerPassword $R1
  ${EndIf}
FunctionEnd

Function ServerPage
  !insertmacro MUI_HEADER_TEXT "Databaseserver" "Waar staat de woordenlijst?"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "Kwisvinder zoekt de woorden in een MariaDB- of MySQL-database op een server. Vul de server in en het account waarmee Kwisvinder er mag lezen. Later kunt u dit wijzigen onder Extra, Opties."
  Pop $0
  ${NSD_CreateLabel} 0 44u 30% 12u "Server (naam of adres):"
  Pop $0
  ${NSD_CreateText} 32% 42u 68% 12u "$ServerHost"
  Pop $HostField
  ${NSD_CreateLabel} 0 62u 30% 12u "Gebruikersnaam:"
  Pop $0
  ${NSD_CreateText} 32% 60u 68% 12u "$ServerUser"
  Pop $UserField
  ${NSD_CreateLabel} 0 80u 30% 12u "Wachtwoord:"
  Pop $0
  ${NSD_CreatePassword} 32% 78u 68% 12u "$ServerPassword"
  Pop $PasswordField
  ${NSD_CreateLabel} 0 100u 100% 36u "Het wachtwoord wordt leesbaar in het register van deze computer bewaard: geef hier een account dat alleen mag lezen."
  Pop $0
  nsDialogs::Show
FunctionEnd

Function ServerPageLeave
  ${NSD_GetText} $HostField $ServerHost
  ${NSD_GetText} $UserField $ServerUser
  ${NSD_GetText} $PasswordField $ServerPassword
FunctionEnd

; A string value written only when the key does not hold it yet: an earlier
; installation's configurations stay as their users left them.
!macro KeepOrWrite key name value
  ClearErrors
  ReadRegStr $0 HKLM "${key}" "${name}"
  ${If} ${Errors}
    WriteRegStr HKLM "${key}" "${name}" "${value}"
  ${EndIf}
!macroend

Section "Kwisvinder" Main
  SectionIn RO
  SetRegView 64
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The program's Start-menu entry, for every user.
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Kwisvinder.lnk" "$INSTDIR\kwisvinder.exe" "" "$INSTDIR\kwisvinder.exe" 0 \
    SW_SHOWNORMAL "" "Kruiswoordpuzzels oplossen"

  ; The stored configurations: the active one, five names and five subkeys.
  !insertmacro KeepOrWrite "${KEY}" "Configuratie" "1"
  !insertmacro KeepOrWrite "${KEY}" "Naam1" "${DEFAULT_NAME}"
  !insertmacro KeepOrWrite "${KEY}" "Naam2" ""
  !insertmacro KeepOrWrite "${KEY}" "Naam3" ""
  !insertmacro KeepOrWrite "${KEY}" "Naam4" ""
  !insertmacro KeepOrWrite "${KEY}" "Naam5" ""
  WriteRegStr HKLM "${KEY}\1" "Host" "$ServerHost"
  WriteRegStr HKLM "${KEY}\1" "User" "$ServerUser"
  WriteRegStr HKLM "${KEY}\1" "Password" "$ServerPassword"
  !insertmacro KeepOrWrite "${KEY}\2" "Host" ""
  !insertmacro KeepOrWrite "${KEY}\2" "User" ""
  !insertmacro KeepOrWrite "${KEY}\2" "Password" ""
  !insertmacro KeepOrWrite "${KEY}\3" "Host" ""
  !insertmacro KeepOrWrite "${KEY}\3" "User" ""
  !insertmacro KeepOrWrite "${KEY}\3" "Password" ""
  !insertmacro KeepOrWrite "${KEY}\4" "Host" ""
  !insertmacro KeepOrWrite "${KEY}\4" "User" ""
  !insertmacro KeepOrWrite "${KEY}\4" "Password" ""
  !insertmacro KeepOrWrite "${KEY}\5" "Host" ""
  !insertmacro KeepOrWrite "${KEY}\5" "User" ""
  !insertmacro KeepOrWrite "${KEY}\5" "Password" ""

  ; Windows' list of programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kwisvinder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Morvek"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kwisvinder.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  SetRegView 64
  StrCpy $RemoveSettings ${BST_UNCHECKED}
  ; /VERWIJDERINSTELLINGEN removes the stored configurations in a silent uninstall too.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/VERWIJDERINSTELLINGEN" $R1
  ${IfNot} ${Errors}
    StrCpy $RemoveSettings ${BST_CHECKED}
  ${EndIf}
FunctionEnd

Function un.SettingsPage
  !insertmacro MUI_HEADER_TEXT "Serverconfiguraties" "De opgeslagen serverconfiguraties bewaren of verwijderen"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "De vijf serverconfiguraties (server, gebruikersnaam en wachtwoord) blijven in het register staan, zodat een nieuwe installatie ze weer gebruikt."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "Ook de opgeslagen serverconfiguraties verwijderen"
  Pop $RemoveSettingsBox
  ${NSD_SetState} $RemoveSettingsBox $RemoveSettings
  nsDialogs::Show
FunctionEnd

Function un.SettingsPageLeave
  ${NSD_GetState} $RemoveSettingsBox $RemoveSettings
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\Kwisvinder.lnk"
  ; Only what was installed, file by file (the list is made from the
  ; program's folder): the folder may have been one the user chose that
  ; holds more.
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} $RemoveSettings == ${BST_CHECKED}
    DeleteRegKey HKLM "Software\Morvek\Kwisvinder"
    DeleteRegKey /ifempty HKLM "Software\Morvek"
  ${EndIf}
SectionEnd
